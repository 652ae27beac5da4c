#pragma once
// The saved campaigns: five save slots, each one SaveGameRecord stored as a JSON text in its own
// player preference ("SaveSlot0" .. "SaveSlot4", names from the names contract).
//
//     Ref<SaveGameRecord> save = slots->get_Slots()->get_Item(2);   // chosen by the menu
//     AppBootstrap::get_Instance()->currentSave = save;
//     save->FillFromGame();                  // at every campaign turn
//     SaveGameHelper::InvokeSaveService();   // the slot service's SaveAll
//     ...
//     save->ApplyToGame();                   // continuing: the central state from the record
//
// SaveSlotService loads the slots when it wakes. An unreadable slot text never stops the load:
// that slot comes back empty and its text is kept in the slot's backup entry. Before the per-slot
// entries existed all slots were one JSON array under the legacy entry; a load that finds no slot
// text converts it once (the per-slot entries are written, the legacy text moves to the legacy
// backup entry and the legacy entry goes), so ended games never come back from it. A legacy text
// that is not an array of records is kept in the backup and the slots start empty.
//
// A player's held power-ups are scene behaviours no save can carry: the records write the list
// empty (a resumed battle gets them back from its own snapshot). Main thread only.
#include <cstdint>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/TerritoryData.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/String.h"

namespace Game
{
class AppBootstrap;

class SaveGameRecord : public System::Object
{
    SCRIPT_CLASS(SaveGameRecord, System::Object);

public:
    int32_t slotIndex;
    System::DateTime savedAt; // UTC
    int32_t firstPlayerFaction;
    int32_t difficulty;
    int32_t campaignMapIndex;
    int32_t turnNumber;
    bool isEmpty;
    int32_t currentPlayerIndex;
    int32_t stepCounter;
    float version;
    Ref<scriptrt::Array<Ref<PlayerRecord>>> players;
    Ref<scriptrt::Array<Ref<TerritoryData>>> territories;
    Ref<scriptrt::Array<Ref<ShipData>>> allShips;

    void ctor() {}

    // An empty record of slot `index`.
    static Ref<SaveGameRecord> Empty(int32_t index);

    int32_t get_DisplayTurn() { return turnNumber + 1; }
    // The central state into the record (now, not empty).
    void FillFromGame();
    // The record into the central state; a record of another version is migrated and its ships
    // are built anew from the current ship data.
    void ApplyToGame();
    // How long ago the record was saved, e.g. "2 minutes ago".
    Ref<System::String> GetTimeSinceSaved();
    // The text for a span of time since saving (the rounding and texts of GetTimeSinceSaved).
    static Ref<System::String> TimeSinceText(System::TimeSpan span);
};

// The static shortcuts to the save-slot service (through the service container).
class SaveGameHelper : public System::Object
{
    SCRIPT_CLASS(SaveGameHelper, System::Object);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    // SaveAll / Load of the registered slot service; false (one warning) without one.
    static bool InvokeSaveService();
    static bool InvokeLoadService();

    // The central state's current save and resumable battle (the central state holds them as
    // plain objects: its library lies below the records').
    static Ref<SaveGameRecord> CurrentSave();
    // Storable copies of the players: every member kept, the held power-ups empty.
    static Ref<scriptrt::Array<Ref<PlayerRecord>>> StorablePlayers(Ref<List<Ref<PlayerRecord>>> players);

    // The preference keys.
    static Ref<System::String> SlotKey(int32_t index);
    static Ref<System::String> SlotBackupKey(int32_t index);
    static Ref<System::String> LegacyKey();
    static Ref<System::String> LegacyBackupKey();
};

// What the menus and the campaign reach of the save slots, in this order.
class ISaveSlotService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ISaveSlotService);

public:
    virtual Ref<System::Collections::Generic::List<Ref<SaveGameRecord>>> get_Slots() = 0;
    virtual void SaveAll() = 0;
    virtual void Load() = 0;
    virtual void ClearLegacySave() = 0;
    virtual void DeleteSlot(int32_t index) = 0;
};

class SaveSlotService : public BoundBehaviour, public ISaveSlotService
{
    SCRIPT_CLASS(SaveSlotService, BoundBehaviour);

public:
    static constexpr int32_t kSlotCount = 5;
    using SlotList = System::Collections::Generic::List<Ref<SaveGameRecord>>;

    int32_t slotCount;
    Ref<SlotList> slots;

    void ctor();
    void Awake();

    Ref<SlotList> get_Slots() override { return slots; }
    // Every slot into its entry (its index rewritten to its position), then one preference save.
    void SaveAll() override;
    // The slots from the preferences; always at least slotCount records.
    void Load() override;
    // Forgets the slots, deletes the legacy entry, saves and loads again.
    void ClearLegacySave() override;
    // Deletes the slot's entry and saves; the record in `slots` stays as it is.
    void DeleteSlot(int32_t index) override;

private:
    void FillUp();
    void ConvertLegacy(Ref<System::String> legacy);
};
} // namespace Game
