#pragma once
// OnlineRoomView: menu screen 11, the room in which the two players of an online match see each
// other, choose the level, the fleet points and their factions, and start the battle. It is the
// match manager's room view (IRoomView, registered while it lives): the manager rebuilds its rows
// from the backend client's roster when room events arrive and moves its controls when the other
// side changes an option.
//
//     navigator->ShowScreen(11, false);     // SetVisible -> Show(true): matchFlag true again
//     view->RefreshPlayers();               // one RoomPlayerEntry per roster record
//     view->SetPlayerFaction(index, 3);     // the flag of that player's row
//
// The drop-downs are matched by containment: SelectPointsValue(100) picks the first entry whose
// text contains "100" (so "1000" when it comes first). A faction from the peer outside 1-4 is
// ignored with one error. Main thread only.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Online/BackendRecords.h"
#include "Game/Online/RoomServices.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Behaviour;
class Transform;
namespace UI
{
class Text;
class Image;
class RawImage;
class Button;
class Selectable;
class Dropdown;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
class MapRow;

// One player's row in the room: name, faction flag, rank badge, a line of detail and the action
// button (which sends the player's identifier to the match); the own row has no action button.
class RoomPlayerEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RoomPlayerEntry, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kFirstFaction = 1;
    static constexpr int32_t kLastFaction = 4;

    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Image> flagImage;
    Ref<QuellinEngine::UI::RawImage> badgeImage;
    Ref<QuellinEngine::UI::Text> detailText;
    Ref<QuellinEngine::UI::Button> actionButton;
    Ref<OnlinePlayerInfo> player;
    int32_t faction; // the faction whose flag shows; -1 before one

    void ctor() { faction = -1; }
    void Setup(Ref<OnlinePlayerInfo> record, bool isOwn);
    // The faction's flag from the icon library (its index error when there is no such flag).
    void SetFlag(int32_t value);
    void OnAction();
    // The second line of a player: level and points.
    static Ref<System::String> DetailOf(Ref<OnlinePlayerInfo> record);
};

class OnlineRoomView : public MenuScreenPanel, public IRoomView
{
    SCRIPT_CLASS(OnlineRoomView, MenuScreenPanel);

public:
    using Entries = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
    static constexpr int32_t kScreen = 11;

    // ---- Scene references ----
    Ref<QuellinEngine::GameObject> panel;
    Ref<QuellinEngine::GameObject> playerEntryPrefab;
    Ref<QuellinEngine::UI::Selectable> startButton;
    Ref<QuellinEngine::UI::Dropdown> levelDropdown;
    Ref<QuellinEngine::GameObject> hostOnlyObjectA;
    Ref<QuellinEngine::GameObject> hostOnlyObjectB;
    Ref<QuellinEngine::UI::Dropdown> pointsDropdown;
    Ref<QuellinEngine::UI::Selectable> optionSelectable;
    Ref<QuellinEngine::UI::Selectable> stateSelectable;
    Ref<QuellinEngine::UI::Selectable> extraSelectable;
    Ref<QuellinEngine::Behaviour> flagControlA;
    Ref<QuellinEngine::Behaviour> flagControlB;
    Ref<QuellinEngine::UI::RawImage> levelImage;
    Ref<QuellinEngine::UI::Text> levelTitle;
    Ref<QuellinEngine::Transform> entryParent;

    // ---- State ----
    bool matchFlag;
    Ref<Entries> entries;
    bool isConnected;

    void ctor();
    void Awake();
    void OnDestroy();

    // ---- The navigator's side ----
    void SetVisible(bool visible, int32_t code) override;
    bool IsVisible();
    void Show(bool visible);

    // ---- The match manager's and the flow controller's side ----
    void RefreshPlayers();
    void SetPlayerFaction(int32_t playerId, int32_t faction);
    void SelectLevelValue(int32_t value);
    void SelectPointsValue(int32_t value);
    void SetMatchFlag(bool value);
    void UpdateStartButton();
    void UpdateInteractivity();
    // IRoomView
    void RebuildRows() override { RefreshPlayers(); }
    void ClearRows() override;
    void RefreshStartButton() override { UpdateStartButton(); }
    void SetRoomFlag(bool on) override { SetMatchFlag(on); }
    void SetRowSide(int32_t index, int32_t side) override { SetPlayerFaction(index, side); }
    void ShowHostControls() override { UpdateInteractivity(); }
    void ShowMatchOption(int32_t option) override { SelectPointsValue(option); }
    void ShowMatchValue(int32_t value) override { SelectLevelValue(value); }
    void ShowLevel(Ref<MapRow> level) override;

    // ---- The view's controls ----
    void OnLevelChanged();
    void OnPointsChanged();
    void OnMatchFlagButton();
    void OnFactionButton(int32_t button); // buttons 0-3 choose the factions 1, 2, 4 and 3
    void OnStartButton();
    void OnBackButton();
    void OnHelpButton();

    // The first entry whose text contains the decimal text of `value`; -1 without one.
    static int32_t FindByContainment(Ref<QuellinEngine::UI::Dropdown> dropdown, int32_t value);
    // The number the decimal digits of `text` make (0 without any, the largest value beyond it).
    static int32_t DigitsOf(Ref<System::String> text);
    static int32_t FactionOfButton(int32_t button);

private:
    static Ref<System::String> CurrentText(Ref<QuellinEngine::UI::Dropdown> dropdown);
    void ApplyLevelDropdown();
};
} // namespace Game
