// Fuzzes the game's JSON front end: any bytes (UTF-8, invalid sequences and byte-order marks
// included) read with JsonHelper.FromJson into a captain record or into a record that holds every
// game-value kind, nested records (through which a text can nest as deep as it likes), lists,
// arrays and dictionaries. A read either gives a record or raises the mapper's JsonException or,
// inside a game value, the class library's cast, null or number error, as the converters
// specify; any other outcome is a fault. A record that was read is written again, and that text
// must read back into a record that writes the same text.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Game/Foundation/GameValues.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Records/ShipExtraData.h"
#include "scriptrt/Class.h"
#include "scriptrt/Collections.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace FuzzJsonHelper
{
using scriptrt::Ref;
using System::String;

class Model : public System::Object
{
    SCRIPT_CLASS(Model, System::Object);

public:
    Game::BoolValue b;
    Game::DoubleValue d;
    Game::FloatValue f;
    Game::IntValue i;
    Game::TextValue t;
    Game::Vector2Value v2;
    Game::Vector3Value v3;
    int64_t count;
    double ratio;
    Ref<String> name;
    Ref<Model> next;
    Ref<System::Collections::Generic::List<Ref<Model>>> children;
    Ref<scriptrt::Array<float>> weights;
    Ref<System::Collections::Generic::Dictionary<Ref<String>, Ref<Game::ShipExtraData>>> captains;
    Ref<System::Object> loose;
};
} // namespace FuzzJsonHelper

SCRIPT_REFLECT(FuzzJsonHelper::Model, "FuzzJsonHelper", SCRIPT_FIELD(b), SCRIPT_FIELD(d), SCRIPT_FIELD(f),
               SCRIPT_FIELD(i), SCRIPT_FIELD(t), SCRIPT_FIELD(v2), SCRIPT_FIELD(v3), SCRIPT_FIELD(count),
               SCRIPT_FIELD(ratio), SCRIPT_FIELD(name), SCRIPT_FIELD(next), SCRIPT_FIELD(children),
               SCRIPT_FIELD(weights), SCRIPT_FIELD(captains), SCRIPT_FIELD(loose));

namespace
{
using scriptrt::Ref;
using System::String;

bool Expected(const System::Object* e)
{
    static const char* const kinds[] = {"JsonMapping.JsonException", "System.InvalidCastException",
                                        "System.NullReferenceException", "System.FormatException",
                                        "System.OverflowException"};
    const char* name = scriptrt::ClassGetFullName(e->GetClassInfo());
    for (const char* kind : kinds)
        if (std::strcmp(name, kind) == 0)
            return true;
    return false;
}

Ref<System::Object> Read(Ref<String> text, Ref<System::Type> type)
{
    try
    {
        return Game::JsonHelper::FromJson(text, type);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        if (!Expected(e->q_object()))
            std::abort(); // an error the front end does not raise
    }
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_INIT();
    return scriptrt::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Ref<System::Type> type =
        (data[0] & 1) ? scriptrt::typeof<FuzzJsonHelper::Model>() : scriptrt::typeof<Game::ShipExtraData>();
    Ref<String> text = String::FromUTF8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    Ref<System::Object> record = Read(text, type);
    if (record == nullptr)
        return 0;

    Ref<String> first;
    try
    {
        first = Game::JsonHelper::ToJson(record);
    }
    catch (scriptrt::Catch<JsonMapping::JsonException>)
    {
        return 0; // a float read from a huge number is infinite, which JSON cannot hold
    }
    Ref<System::Object> copy = Game::JsonHelper::FromJson(first, type); // any error here is a fault
    if (!(Game::JsonHelper::ToJson(copy) == first))
        std::abort(); // a value that does not survive its own round trip

    static unsigned runs = 0;
    if (++runs % 256 == 0)
        scriptrt::GCCollect();
    return 0;
}
