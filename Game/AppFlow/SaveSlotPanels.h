#pragma once
// The menus of the saves:
// - SavedGameEntry: one slot of a list: a campaign save (with the campaign battle of the same
//   slot) or a resumable battle against the computer; the empty look for an empty save or a
//   finished battle; a tap goes to the set-up flow controller.
// - SaveSlotListPanel: the campaign slots (screen 4 to start a campaign, 5 to continue one, one
//   panel with two titles), an entry per save slot, rebuilt on every show.
// - SetupListPanel: the resumable battles against the computer (screen 13), an entry per slot.
// - SaveSlotMenu: the slot choice as a modal menu view (ShowAndWait); closing it without a pick
//   leaves ChosenSlot empty, which a flow reads as cancelled. Its bound list's entries are
//   SaveSlotChoice objects.
//
//     navigator->ShowScreen(13, true);   // five entries, "Round 4" "Open Sea - 2 minutes ago" ...
//     entry->Tap();                      // OnlineFlowController::SelectVersusSlot(setup)
//
// A resumable battle whose scene is no level of the level table shows the scene's name (one
// warning); a faction without an icon hides the entry's icon (an image without a sprite
// would draw a white square).
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Sprite;
class Transform;
namespace UI
{
class Text;
class Image;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
class SavedGameEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SavedGameEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> emptyObject;
    Ref<QuellinEngine::GameObject> filledObject;
    Ref<QuellinEngine::UI::Text> roundText;
    Ref<QuellinEngine::UI::Text> detailText;
    Ref<QuellinEngine::UI::Image> icon;
    Ref<scriptrt::Array<Ref<QuellinEngine::Sprite>>> factionIcons; // by faction 0-4
    Ref<SaveGameRecord> record;
    Ref<GameSetupModel> setup;

    void Bind(Ref<SaveGameRecord> save, Ref<GameSetupModel> battle);
    // A campaign entry: SelectSaveSlot(record, setup); a battle entry: SelectVersusSlot(setup).
    void Tap();

    // The detail line of a resumable battle: the level's name (or the scene's when the level
    // table has none) and how long ago it was saved.
    static Ref<System::String> BattleDetail(Ref<GameSetupModel> battle);

private:
    void SetFilled(bool filled);
    void SetIcon(int32_t faction);
};

// Builds one entry per record under `container` from `prefab`; the created objects in order.
class SaveEntryList : public System::Object
{
    SCRIPT_CLASS(SaveEntryList, System::Object);

public:
    using Objects = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
    static Ref<SavedGameEntry> Add(Ref<Objects> entries, Ref<QuellinEngine::GameObject> prefab,
                                   Ref<QuellinEngine::Transform> container);
    static void Clear(Ref<Objects> entries);
};

class SaveSlotListPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(SaveSlotListPanel, MenuScreenPanel);

public:
    Ref<QuellinEngine::GameObject> entryTemplate;
    Ref<QuellinEngine::Transform> entryContainer;
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<SaveEntryList::Objects> entries;

    void ctor();
    void SetVisible(bool visible, int32_t code) override;
    void Populate();
    void Back();
};

class SetupListPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(SetupListPanel, MenuScreenPanel);

public:
    Ref<QuellinEngine::GameObject> entryPrefab;
    Ref<QuellinEngine::Transform> entryContainer;
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<SaveEntryList::Objects> entries;

    void ctor();
    void SetVisible(bool visible, int32_t code) override;
    void Show(bool on);
    void Back();
};

// An entry of a bound slot list in a SaveSlotMenu: its binding context holds the slot's record.
// At start it shows the record through the entry's SavedGameEntry; a tap hands the record to the
// SaveSlotMenu above it.
class SaveSlotChoice : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SaveSlotChoice, QuellinEngine::CodeBehaviour);

public:
    void Start();
    void Choose();
    // The record the entry's context holds; null when it holds none or something else.
    Ref<SaveGameRecord> Record();
};

class SaveSlotMenu : public MenuViewBase
{
    SCRIPT_CLASS(SaveSlotMenu, MenuViewBase);

public:
    using SaveList = System::Collections::Generic::List<Ref<SaveGameRecord>>;

    Ref<ISaveSlotService> SlotService;   // injected
    Ref<IBattleSaveService> BattleSaves; // injected
    Ref<IBattleSaveService::SlotList> SetupSlots;
    Ref<SaveGameRecord> ChosenSlot;
    Ref<GameSetupModel> ChosenSetup;

    bool get_IsLoadMode() { return isLoadMode; }
    void set_IsLoadMode(bool value);
    Ref<SaveList> get_Slots() { return slots; }
    void set_Slots(Ref<SaveList> value);

    void OnShow() override;
    void RefreshSlots();
    void ChooseSlot(Ref<SaveGameRecord> slot);

private:
    bool isLoadMode;
    Ref<SaveList> slots;
};
} // namespace Game
