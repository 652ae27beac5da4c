#pragma once
// The fleet set-up screen (code 6): before a battle the player picks the difficulty, the own
// faction and, by mode, the fleet points and the battle's rounds; each choice goes straight to
// the set-up flow controller. The third difficulty opens with achievement 100, factions 3 and 4
// with achievements 200 and 201; a locked choice shows its achievement in a pop-up and changes
// nothing. The faction pair offered follows the level's side (battle against the computer) or
// the campaign's side.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "ScriptAPI/Color.h"

namespace QuellinEngine::UI
{
class Dropdown;
class Graphic;
} // namespace QuellinEngine::UI

namespace Game
{
class FleetSetupPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(FleetSetupPanel, MenuScreenPanel);

public:
    static constexpr int32_t kHardGate = 100;
    static constexpr int32_t kFaction3Gate = 200;
    static constexpr int32_t kFaction4Gate = 201;

    Ref<QuellinEngine::GameObject> groupB;
    Ref<QuellinEngine::GameObject> groupC;
    Ref<QuellinEngine::GameObject> groupA1;
    Ref<QuellinEngine::GameObject> groupA2;
    Ref<QuellinEngine::UI::Dropdown> pointsDropdown;
    Ref<QuellinEngine::UI::Dropdown> matchValueDropdown;
    Ref<QuellinEngine::GameObject> pairOnePanel;
    Ref<QuellinEngine::GameObject> pairTwoPanel;
    Ref<QuellinEngine::UI::Graphic> difficultyButton0;
    Ref<QuellinEngine::UI::Graphic> difficultyButton1;
    Ref<QuellinEngine::UI::Graphic> difficultyButton2;
    Ref<QuellinEngine::UI::Graphic> factionButton1;
    Ref<QuellinEngine::UI::Graphic> factionButton3;
    Ref<QuellinEngine::UI::Graphic> factionButton2;
    Ref<QuellinEngine::UI::Graphic> factionButton4;
    QuellinEngine::Color normalColour;
    QuellinEngine::Color chosenColour;
    Ref<QuellinEngine::GameObject> difficultyLock;
    Ref<QuellinEngine::GameObject> factionLock3;
    Ref<QuellinEngine::GameObject> factionLock4;
    int32_t difficultyChoice;
    int32_t factionChoice;

    void ctor();
    void SetVisible(bool visible, int32_t code) override;
    void ChooseDifficulty0();
    void ChooseDifficulty1();
    void ChooseDifficulty2();
    void ChooseFaction1();
    void ChooseFaction2();
    void ChooseFaction3();
    void ChooseFaction4();
    void SetFaction(int32_t faction);
    void ApplyMatchValue();
    void ApplyPoints();
    void RefreshColours();
    void Back();
    void Continue();

    // The whole number a points option's text spells, 0 when it is not one.
    static int32_t ParsePoints(Ref<System::String> text);

private:
    void SetDifficulty(int32_t value);
    static Ref<System::String> OptionText(const Ref<QuellinEngine::UI::Dropdown>& dropdown);
};
} // namespace Game
