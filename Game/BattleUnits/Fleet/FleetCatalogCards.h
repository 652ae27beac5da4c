#pragma once
// The fleet builder's catalog cards: each shows one weapon kind, ship type or aircraft type with
// its stats, picture and lock, and a click hands the card's list index to the builder (locked or
// not: the builder refuses a locked type with its own message).
//
//     card->Show(ShipFactory::CreateWeaponData(3), 2);   // "Heavy gun", its stats, locked until 800
//
// WeaponInfoCard: name, damage, blast radius, range, barrels and shots, the picture
// "weapons/<kind name>"; kind 3 is locked until achievement 800, kind 15 until 801.
// ShipInfoCard: name, cost, speed, hit points, turning arc, mounts, description and the picture
// "ships/<type name>"; types 4, 5 and 6 are locked until achievements 702, 701 and 700.
// AircraftInfoCard: an aircraft type's name and payload, its highlight toggle; type 4 is locked
// until achievement 802.
//
// A picture that is missing or not a texture leaves the card's picture empty with one warning;
// the rest of the card is filled all the same.
#include <cstdint>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
using scriptrt::Ref;

class WeaponInfoCard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(WeaponInfoCard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> damageText;
    Ref<QuellinEngine::UI::Text> blastRadiusText;
    Ref<QuellinEngine::UI::Text> rangeText;
    Ref<QuellinEngine::UI::Text> barrelsText;
    Ref<QuellinEngine::UI::RawImage> picture;
    Ref<QuellinEngine::UI::Text> shotsText;
    Ref<QuellinEngine::UI::Toggle> selectionToggle;
    Ref<QuellinEngine::GameObject> lockOverlay;
    int32_t cardIndex;
    Ref<WeaponData> weaponData;

    void Show(Ref<WeaponData> data, int32_t index);
    void OnClick();
    // The weapon kind's name as terms and pictures spell it ("HeavyGun"); the number beyond 15.
    static Ref<System::String> KindName(int32_t kind);
    // The achievement that opens a weapon kind, or -1 for an open one.
    static int32_t LockAchievement(int32_t kind);
};

class ShipInfoCard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipInfoCard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> costText;
    Ref<QuellinEngine::UI::Text> speedText;
    Ref<QuellinEngine::UI::Text> healthText;
    Ref<QuellinEngine::UI::Text> turningText;
    Ref<QuellinEngine::UI::Text> mountsText;
    Ref<QuellinEngine::UI::RawImage> picture;
    Ref<QuellinEngine::UI::Text> descriptionText;
    Ref<QuellinEngine::GameObject> lockOverlay;
    int32_t cardIndex;

    void Show(Ref<ShipData> data, int32_t index);
    void OnClick();
    // The achievement that opens a ship type, or -1 for an open one.
    static int32_t LockAchievement(int32_t type);
};

class AircraftInfoCard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftInfoCard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> damageText;
    Ref<QuellinEngine::UI::Toggle> selectionToggle;
    Ref<QuellinEngine::GameObject> lockOverlay;
    int32_t cardIndex;
    Ref<AircraftData> aircraftData;

    void Setup(Ref<AircraftData> data, int32_t index);
    void OnClick();
    static int32_t LockAchievement(int32_t type);
};

// The card texts' shared pieces.
struct FleetCardTexts
{
    // "<label>: <value>" with the label term translated.
    static Ref<System::String> StatLine(int32_t labelIndex, Ref<System::String> value);
    // The texture at `path`, or null with one warning when there is none or it is no texture.
    static Ref<QuellinEngine::Texture> Picture(Ref<System::String> path);
    static Ref<System::String> Translate(Ref<System::String> term);
    static bool Unlocked(int32_t achievement);
};
} // namespace Game
