#include "Game/BattleUnits/ShipTransfer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Foundation/JsonHelper.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;
using System::Collections::Generic::List;

namespace
{
Ref<scriptrt::Array<int32_t>> Copy(Ref<scriptrt::Array<int32_t>> source)
{
    if (source == nullptr)
        return nullptr;
    auto copy = scriptrt::Array<int32_t>::New(source->get_Length());
    for (int32_t i = 0; i < source->get_Length(); ++i)
        (*copy)[i] = (*source)[i];
    return copy;
}

// The texts of the elements of a top-level JSON array, found by bracket depth outside strings.
// `complete` is false when the text is no array or ends inside it.
std::vector<std::u16string> SplitArray(std::u16string_view text, bool& complete)
{
    std::vector<std::u16string> elements;
    complete = false;
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t'))
        ++i;
    if (i == text.size() || text[i] != u'[')
        return elements;
    ++i;
    int depth = 0;
    bool inString = false, escaped = false;
    size_t start = i;
    for (; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"')
            inString = true;
        else if (c == u'{' || c == u'[')
            ++depth;
        else if (c == u'}' || c == u']')
        {
            if (depth == 0) // the closing bracket of the array
            {
                std::u16string last(text.substr(start, i - start));
                if (last.find_first_not_of(u" \n\r\t") != std::u16string::npos)
                    elements.push_back(last);
                complete = true;
                return elements;
            }
            --depth;
        }
        else if (c == u',' && depth == 0)
        {
            elements.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return elements;
}

// While a whole fleet is read, the first problem is kept instead of logged.
struct ProblemSink
{
    bool collecting = false;
    Ref<String> first;
};
ProblemSink& Sink()
{
    static ProblemSink sink;
    return sink;
}
void Problem(Ref<String> text)
{
    if (!Sink().collecting)
        Debug::LogError(text);
    else if (Sink().first == nullptr)
        Sink().first = text;
}

void Reject(Ref<String> shipName, int32_t index, Ref<String> reason)
{
    Ref<String> who = shipName != nullptr ? String::Concat("Received ship \""_s, shipName, "\""_s)
                                          : String::Concat("Received ship "_s, scriptrt::ToStringOf(int64_t(index)));
    Problem(String::Concat(who, " is left out: "_s, reason));
}

int32_t LengthOf(Ref<scriptrt::Array<int32_t>> a)
{
    return a == nullptr ? 0 : int32_t(a->get_Length());
}
} // namespace

void ShipTransfer::AssignStartSlots(ShipList fleet, int32_t maxShips)
{
    const int32_t slots = maxShips < 0 ? 0 : maxShips;
    auto order = scriptrt::Array<int32_t>::New(slots);
    for (int32_t i = 0; i < slots; ++i)
        (*order)[i] = i;
    for (int32_t i = 0; i < fleet->get_Count(); ++i)
    {
        if (i >= slots)
        {
            Debug::LogError(String::Concat(fleet->get_Item(i)->name, " gets no start position: the fleet has more "
                                                                     "ships than there are positions."_s));
            fleet->get_Item(i)->startSlot = -1;
            continue;
        }
        const int32_t j = QuellinEngine::Random::Range(i, slots);
        std::swap((*order)[i], (*order)[j]);
        fleet->get_Item(i)->startSlot = (*order)[i];
    }
}

Ref<String> ShipTransfer::WriteFleet(ShipList fleet, bool withAircraft)
{
    auto records = scriptrt::Array<Ref<ShipTransferRecord>>::New(fleet->get_Count());
    for (int32_t i = 0; i < fleet->get_Count(); ++i)
    {
        Ref<ShipData> ship = fleet->get_Item(i);
        Ref<ShipTransferRecord> r = ShipTransferRecord::New();
        r->typeId = ship->typeId;
        r->name = ship->name;
        r->weaponTypes = Copy(ship->weaponTypes);
        if (withAircraft)
            r->aircraftTypes =
                ship->aircraftTypes != nullptr ? Copy(ship->aircraftTypes) : scriptrt::Array<int32_t>::New(0);
        if (ship->extra != nullptr)
        {
            r->captainName = ship->extra->name;
            r->captainLevel = int32_t(ship->extra->cost);
            if (ship->extra->items != nullptr)
                r->captainPowerUps = ship->extra->items->ToArray();
        }
        if (r->captainPowerUps == nullptr)
            r->captainPowerUps = scriptrt::Array<int32_t>::New(0);
        r->startSlot = ship->startSlot;
        (*records)[i] = r;
    }
    return JsonHelper::ToJson(records);
}

// Ship `index` of a received fleet rebuilt from its record, or null (one rejection) when the
// record does not fit its type or repeats a start slot.
static Ref<ShipData> BuildShip(Ref<ShipTransferRecord> r, int32_t index, int32_t owner, bool withAircraft,
                               std::vector<int32_t>& slotsTaken, // scriptrt-lint: allow (ints)
                               const Ref<ShipFactory>& factory)
{
    if (r == nullptr)
    {
        Reject(nullptr, index, "it is no record."_s);
        return nullptr;
    }
    if (r->typeId < ShipFactory::kFirstShipType || r->typeId > ShipFactory::kLastShipType)
    {
        Reject(r->name, index,
               String::Concat("ship type "_s, scriptrt::ToStringOf(int64_t(r->typeId)), " does not exist."_s));
        return nullptr;
    }
    Ref<ShipData> ship = factory->CreateShipData(r->typeId, false, 1);
    if (LengthOf(r->weaponTypes) > LengthOf(ship->weaponTypes))
    {
        Reject(r->name, index, "it has more weapons than its type has mounts."_s);
        return nullptr;
    }
    if (withAircraft && LengthOf(r->aircraftTypes) > LengthOf(ship->aircraftTypes))
    {
        Reject(r->name, index, "it has more aircraft than its type has mounts."_s);
        return nullptr;
    }
    if (r->startSlot < 0 || std::find(slotsTaken.begin(), slotsTaken.end(), r->startSlot) != slotsTaken.end())
    {
        Reject(r->name, index, "its start position is negative or taken."_s);
        return nullptr;
    }
    slotsTaken.push_back(r->startSlot);
    ship->name = r->name;
    ship->owner = owner;
    for (int32_t i = 0; i < LengthOf(r->weaponTypes); ++i)
        (*ship->weaponTypes)[i] = (*r->weaponTypes)[i];
    if (withAircraft && r->aircraftTypes != nullptr)
        for (int32_t i = 0; i < LengthOf(r->aircraftTypes); ++i)
            (*ship->aircraftTypes)[i] = (*r->aircraftTypes)[i];
    ship->extra->cost = r->captainLevel;
    ship->extra->name = r->captainName;
    ship->extra->items = List<int32_t>::New();
    for (int32_t i = 0; i < LengthOf(r->captainPowerUps); ++i)
        ship->extra->items->Add((*r->captainPowerUps)[i]);
    ship->startSlot = r->startSlot;
    return ship;
}

ShipTransfer::ShipList ShipTransfer::ReadFleet(Ref<String> text, int32_t owner, bool withAircraft)
{
    ShipList fleet = List<Ref<ShipData>>::New();
    if (text == nullptr)
    {
        Problem("The received fleet is empty text."_s);
        return fleet;
    }
    bool complete = false;
    std::vector<std::u16string> elements = SplitArray(text->View(), complete);
    if (!complete)
        Problem(elements.empty() ? "The received fleet is no JSON array."_s
                                 : "The received fleet text ends early; its last ship is left out."_s);
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    std::vector<int32_t> slotsTaken;
    for (size_t e = 0; e < elements.size(); ++e)
    {
        const int32_t index = int32_t(e);
        Ref<ShipTransferRecord> r;
        try
        {
            r = JsonHelper::FromJson<ShipTransferRecord>(String::FromUTF16(elements[e]));
        }
        catch (scriptrt::Catch<System::Exception> failure)
        {
            Reject(nullptr, index, String::Concat("it cannot be read: "_s, failure->get_Message()));
            continue;
        }
        if (Ref<ShipData> ship = BuildShip(r, index, owner, withAircraft, slotsTaken, factory))
            fleet->Add(ship);
    }
    return fleet;
}

ShipTransfer::ShipList ShipTransfer::ReadWholeFleet(Ref<String> text, int32_t owner, bool withAircraft)
{
    if (text == nullptr)
    {
        Debug::LogError("The received fleet is refused: it is empty text."_s);
        return nullptr;
    }
    // One reading of the whole list: a text that is no complete array of records is refused as it is.
    Ref<scriptrt::Array<Ref<ShipTransferRecord>>> records;
    try
    {
        records = scriptrt::Cast<scriptrt::Array<Ref<ShipTransferRecord>>>(
            JsonHelper::FromJson(text, scriptrt::typeof<scriptrt::Array<Ref<ShipTransferRecord>>>()));
    }
    catch (scriptrt::Catch<System::Exception> failure)
    {
        Debug::LogError(String::Concat("The received fleet is refused: it cannot be read: "_s, failure->get_Message()));
        return nullptr;
    }
    if (records == nullptr)
    {
        Debug::LogError("The received fleet is refused: it is no JSON array."_s);
        return nullptr;
    }
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    ShipList fleet = List<Ref<ShipData>>::New();
    std::vector<int32_t> slotsTaken;
    Sink().collecting = true;
    Sink().first = nullptr;
    for (int32_t i = 0; i < records->get_Length() && Sink().first == nullptr; ++i)
    {
        Ref<ShipData> ship;
        try
        {
            ship = BuildShip((*records)[i], i, owner, withAircraft, slotsTaken, factory);
        }
        catch (...)
        {
            Sink().collecting = false;
            throw;
        }
        if (ship != nullptr)
            fleet->Add(ship);
    }
    Sink().collecting = false;
    Ref<String> problem = Sink().first;
    Sink().first = nullptr;
    if (problem == nullptr)
        return fleet;
    Debug::LogError(String::Concat("The received fleet is refused: "_s, problem));
    return nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::ShipTransferRecord, "Game", SCRIPT_FIELD(typeId), SCRIPT_FIELD(name), SCRIPT_FIELD(weaponTypes),
               SCRIPT_FIELD(aircraftTypes), SCRIPT_FIELD(captainName), SCRIPT_FIELD(captainLevel),
               SCRIPT_FIELD(captainPowerUps), SCRIPT_FIELD(startSlot), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::ShipTransfer, "Game", SCRIPT_METHOD(AssignStartSlots), SCRIPT_METHOD(WriteFleet),
               SCRIPT_METHOD(ReadFleet), SCRIPT_METHOD(ReadWholeFleet));
