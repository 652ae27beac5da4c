#include "Game/BattleFlow/SaveGameRecord.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::PlayerPrefs;
using System::String;
namespace Saves = GameNames::State::Saves;
template<class T>
using List = System::Collections::Generic::List<T>;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

Ref<String> Keyed(std::u16string_view prefix, int32_t index)
{
    return String::Concat(String::FromUTF16(prefix), Number(index));
}

// Rounded to the nearest whole number, halves to the even neighbour, in single precision.
int64_t RoundedEven(double value)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float rounded = std::nearbyint(float(value));
    std::fesetround(saved);
    return int64_t(rounded);
}

template<class T>
Ref<scriptrt::Array<Ref<T>>> ArrayCopy(const Ref<List<Ref<T>>>& list)
{
    return list == nullptr ? nullptr : list->ToArray();
}

template<class T>
Ref<scriptrt::Array<Ref<T>>> ArrayCopy(const Ref<scriptrt::Array<Ref<T>>>& array)
{
    if (array == nullptr)
        return nullptr;
    auto copy = scriptrt::Array<Ref<T>>::New(array->get_Length());
    for (int32_t i = 0; i < array->get_Length(); ++i)
        (*copy)[i] = (*array)[i];
    return copy;
}

template<class T>
Ref<List<Ref<T>>> ListCopy(const Ref<scriptrt::Array<Ref<T>>>& array)
{
    Ref<List<Ref<T>>> list = List<Ref<T>>::New();
    if (array != nullptr)
        for (const Ref<T>& item : *array)
            list->Add(item);
    return list;
}
} // namespace

// ---- [SaveGameRecord] ----

Ref<SaveGameRecord> SaveGameRecord::Empty(int32_t index)
{
    Ref<SaveGameRecord> record = SaveGameRecord::New();
    record->slotIndex = index;
    record->isEmpty = true;
    return record;
}

void SaveGameRecord::FillFromGame()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    savedAt = System::DateTime::get_UtcNow();
    isEmpty = false;
    turnNumber = state->turnNumber;
    difficulty = state->difficulty;
    players = SaveGameHelper::StorablePlayers(state->players);
    territories = ArrayCopy(state->territories);
    allShips = ArrayCopy(state->allShips);
    firstPlayerFaction =
        players != nullptr && players->get_Length() > 0 && (*players)[0] != nullptr ? (*players)[0]->faction : 0;
    currentPlayerIndex = state->currentPlayerIndex;
    stepCounter = state->stepCounter;
    campaignMapIndex = state->campaignMapIndex;
    version = state->version;
}

void SaveGameRecord::ApplyToGame()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->difficulty = difficulty;
    state->turnNumber = turnNumber;
    state->players = ListCopy(players);
    state->territories = territories;
    state->allShips = ListCopy(allShips);
    state->currentPlayerIndex = currentPlayerIndex;
    state->stepCounter = stepCounter - 1 > 0 ? stepCounter - 1 : 0;
    state->campaignMapIndex = campaignMapIndex;
    state->campaignSide = state->CampaignSideFor(campaignMapIndex);
    if (version == state->version)
        return;
    // Records of older versions: before 1.13 the maps were numbered otherwise (all start on the
    // first), before 1.14 the side was not derived from the map.
    if (version < 1.13f)
        state->campaignMapIndex = 0;
    if (version < 1.14f)
        state->campaignSide = state->CampaignSideFor(state->campaignMapIndex);
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    for (int32_t i = 0; i < state->allShips->get_Count(); ++i)
        if (Ref<ShipData> old = state->allShips->get_Item(i))
            state->allShips->set_Item(i, factory->RebuildShipData(old));
}

Ref<String> SaveGameRecord::GetTimeSinceSaved()
{
    return TimeSinceText(System::DateTime::get_UtcNow() - savedAt);
}

Ref<String> SaveGameRecord::TimeSinceText(System::TimeSpan span)
{
    if (span.get_TotalDays() > 1)
        return String::Concat(Number(RoundedEven(span.get_TotalDays())), String::FromUTF16(Saves::DaysSuffix));
    if (span.get_TotalHours() > 1)
        return String::Concat(Number(RoundedEven(span.get_TotalHours())), String::FromUTF16(Saves::HoursSuffix));
    if (span.get_TotalMinutes() > 1)
        return String::Concat(Number(RoundedEven(span.get_TotalMinutes())), String::FromUTF16(Saves::MinutesSuffix));
    return String::FromUTF16(span.get_TotalMinutes() == 1 ? Saves::OneMinute : Saves::JustNow);
}

// ---- [SaveGameHelper] ----

bool SaveGameHelper::InvokeSaveService()
{
    Ref<ISaveSlotService> service = ServiceContainer::Resolve<ISaveSlotService>();
    if (service == nullptr)
    {
        Debug::LogWarning("No save-slot service is registered: the slots are not saved"_s);
        return false;
    }
    service->SaveAll();
    return true;
}

bool SaveGameHelper::InvokeLoadService()
{
    Ref<ISaveSlotService> service = ServiceContainer::Resolve<ISaveSlotService>();
    if (service == nullptr)
    {
        Debug::LogWarning("No save-slot service is registered: the slots are not loaded"_s);
        return false;
    }
    service->Load();
    return true;
}

Ref<SaveGameRecord> SaveGameHelper::CurrentSave()
{
    return scriptrt::Cast<SaveGameRecord>(AppBootstrap::get_Instance()->currentSave);
}

Ref<scriptrt::Array<Ref<PlayerRecord>>> SaveGameHelper::StorablePlayers(Ref<List<Ref<PlayerRecord>>> players)
{
    if (players == nullptr)
        return nullptr;
    auto copies = scriptrt::Array<Ref<PlayerRecord>>::New(players->get_Count());
    for (int32_t i = 0; i < players->get_Count(); ++i)
    {
        Ref<PlayerRecord> player = players->get_Item(i);
        if (player == nullptr)
            continue;
        Ref<PlayerRecord> copy = PlayerRecord::New();
        JsonHelper::CopyMembers(copy, player);
        copy->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        (*copies)[i] = copy;
    }
    return copies;
}

Ref<String> SaveGameHelper::SlotKey(int32_t index)
{
    return Keyed(Saves::SlotKeyPrefix, index);
}

Ref<String> SaveGameHelper::SlotBackupKey(int32_t index)
{
    return Keyed(Saves::SlotBackupPrefix, index);
}

Ref<String> SaveGameHelper::LegacyKey()
{
    return String::FromUTF16(Saves::LegacyKey);
}

Ref<String> SaveGameHelper::LegacyBackupKey()
{
    return String::FromUTF16(Saves::SlotBackupPrefix);
}

// ---- [SaveSlotService] ----

void SaveSlotService::ctor()
{
    slotCount = kSlotCount;
    slots = SlotList::New();
}

void SaveSlotService::Awake()
{
    BoundBehaviour::Awake();
    Load();
}

void SaveSlotService::Load()
{
    Ref<List<Ref<String>>> texts = List<Ref<String>>::New();
    bool anyText = false;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        Ref<String> text = PlayerPrefs::GetString(SaveGameHelper::SlotKey(i), String::Empty());
        texts->Add(text);
        anyText = anyText || !String::IsNullOrEmpty(text);
    }
    if (anyText)
    {
        slots->Clear();
        for (int32_t i = 0; i < slotCount; ++i)
        {
            Ref<String> text = texts->get_Item(i);
            if (String::IsNullOrEmpty(text))
            {
                slots->Add(SaveGameRecord::Empty(i));
                Debug::Log(String::Concat("Save slot "_s, Number(i), " is empty"_s));
                continue;
            }
            try
            {
                Ref<SaveGameRecord> record = JsonHelper::FromJson<SaveGameRecord>(text);
                if (record == nullptr)
                    scriptrt::Throw(System::InvalidOperationException::New("the text holds no save record"_s));
                slots->Add(record);
                Debug::Log(String::Concat("Save slot "_s, Number(i), " loaded"_s));
            }
            catch (scriptrt::Catch<System::Exception> e)
            {
                slots->Add(SaveGameRecord::Empty(i));
                // Written without a preference save: the next save keeps it.
                PlayerPrefs::SetString(SaveGameHelper::SlotBackupKey(i), text);
                Debug::LogWarning(
                    String::Concat("Save slot "_s, Number(i), " could not be read: "_s, e->get_Message()));
            }
        }
        return;
    }
    Ref<String> legacy = PlayerPrefs::GetString(SaveGameHelper::LegacyKey(), String::Empty());
    if (String::IsNullOrEmpty(legacy))
    {
        slots->Clear();
        FillUp();
        return;
    }
    ConvertLegacy(legacy);
}

void SaveSlotService::ConvertLegacy(Ref<String> legacy)
{
    Ref<scriptrt::Array<Ref<SaveGameRecord>>> records;
    try
    {
        records = scriptrt::Cast<scriptrt::Array<Ref<SaveGameRecord>>>(
            JsonHelper::FromJson(legacy, scriptrt::typeof<scriptrt::Array<Ref<SaveGameRecord>>>()));
        if (records == nullptr)
            scriptrt::Throw(System::InvalidOperationException::New("the text holds no list of save records"_s));
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        // The older layout before the list of records is not read: the text is kept for a look
        // by hand and the slots start empty.
        Debug::LogError("The legacy save could not be converted; it is kept in the backup entry"_s);
        Debug::LogError(e->get_Message());
        PlayerPrefs::SetString(SaveGameHelper::LegacyBackupKey(), legacy);
        ClearLegacySave();
        return;
    }
    slots = SlotList::New();
    for (const Ref<SaveGameRecord>& record : *records)
        slots->Add(record != nullptr ? record : SaveGameRecord::Empty(slots->get_Count()));
    Debug::Log(String::Concat("Legacy save converted: "_s, Number(records->get_Length()), " records"_s));
    SaveAll();
    // Once the slots hold the games, the legacy entry must not bring back games ended since.
    PlayerPrefs::SetString(SaveGameHelper::LegacyBackupKey(), legacy);
    PlayerPrefs::DeleteKey(SaveGameHelper::LegacyKey());
    PlayerPrefs::Save();
    FillUp();
}

void SaveSlotService::FillUp()
{
    while (slots->get_Count() < slotCount)
        slots->Add(SaveGameRecord::Empty(slots->get_Count()));
}

void SaveSlotService::SaveAll()
{
    for (int32_t i = 0; i < slots->get_Count(); ++i)
    {
        Ref<SaveGameRecord> record = slots->get_Item(i);
        if (record == nullptr)
            continue;
        record->slotIndex = i;
        PlayerPrefs::SetString(SaveGameHelper::SlotKey(i), JsonHelper::ToJson(record));
    }
    PlayerPrefs::Save();
}

void SaveSlotService::DeleteSlot(int32_t index)
{
    PlayerPrefs::DeleteKey(SaveGameHelper::SlotKey(index));
    PlayerPrefs::Save();
}

void SaveSlotService::ClearLegacySave()
{
    slots->Clear();
    PlayerPrefs::DeleteKey(SaveGameHelper::LegacyKey());
    PlayerPrefs::Save();
    Load();
}
} // namespace Game

SCRIPT_REFLECT(Game::SaveGameRecord, "Game", SCRIPT_FIELD(slotIndex), SCRIPT_FIELD(savedAt),
               SCRIPT_FIELD(firstPlayerFaction), SCRIPT_FIELD(difficulty), SCRIPT_FIELD(campaignMapIndex),
               SCRIPT_FIELD(turnNumber), SCRIPT_FIELD(isEmpty), SCRIPT_FIELD(currentPlayerIndex),
               SCRIPT_FIELD(stepCounter), SCRIPT_FIELD(version), SCRIPT_FIELD(players), SCRIPT_FIELD(territories),
               SCRIPT_FIELD(allShips), SCRIPT_SERIALIZABLE, SCRIPT_PROPERTY(DisplayTurn), SCRIPT_METHOD(FillFromGame),
               SCRIPT_METHOD(ApplyToGame), SCRIPT_METHOD(GetTimeSinceSaved));
SCRIPT_REFLECT(Game::SaveGameHelper, "Game", SCRIPT_METHOD(InvokeSaveService), SCRIPT_METHOD(InvokeLoadService));
SCRIPT_REFLECT(Game::ISaveSlotService, "Game");
SCRIPT_REFLECT(Game::SaveSlotService, "Game", SCRIPT_FIELD(slotCount), SCRIPT_FIELD(slots, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(Game::ISaveSlotService), SCRIPT_METHOD(Awake), SCRIPT_PROPERTY(Slots),
               SCRIPT_METHOD(SaveAll), SCRIPT_METHOD(Load), SCRIPT_METHOD(ClearLegacySave), SCRIPT_METHOD(DeleteSlot));
