#include "Runtime/Scripting/Tests/JsonTestClasses.h"

#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace JsonTest
{
std::vector<std::string>& CallbackLog()
{
    static std::vector<std::string> log;
    return log;
}

int32_t& CountingStyle::AfterReadCalls()
{
    static int32_t calls = 0;
    return calls;
}

void Example::ctor()
{
    title = "a\"b"_s;
    ids = Array<int32_t>::New(2);
    (*ids)[0] = 1;
    (*ids)[1] = 2;
    inner = Inner::New();
}

void Hull::OnBeforeSerialize()
{
    CallbackLog().push_back(std::string(GetClassInfo()->name) + ".OnBeforeSerialize");
}

void Hull::OnAfterDeserialize()
{
    CallbackLog().push_back(std::string(GetClassInfo()->name) + ".OnAfterDeserialize");
}

void Vessel::ctor()
{
    callsign = "KESTREL"_s;
}

void Faulty::OnBeforeSerialize()
{
    scriptrt::RaiseException("System", "InvalidOperationException", "before");
}

void Faulty::OnAfterDeserialize()
{
    scriptrt::RaiseException("System", "InvalidOperationException", "after");
}

void Grumpy::ctor()
{
    value = 7;
    scriptrt::RaiseException("System", "InvalidOperationException", "grumpy");
}
} // namespace JsonTest

SCRIPT_REFLECT(JsonTest::Inner, "JsonTest", SCRIPT_FIELD(ratio), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Example, "JsonTest", SCRIPT_FIELD(count), SCRIPT_FIELD(speed), SCRIPT_FIELD(title),
               SCRIPT_FIELD(ids), SCRIPT_FIELD(on), SCRIPT_FIELD(inner), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Position, "JsonTest", SCRIPT_FIELD(row), SCRIPT_FIELD(offset), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Berth, "JsonTest", SCRIPT_FIELD(pier), SCRIPT_FIELD(position), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Manifest, "JsonTest", SCRIPT_FIELD(number), SCRIPT_FIELD(weight), SCRIPT_FIELD(distance),
               SCRIPT_FIELD(serial), SCRIPT_FIELD(mask), SCRIPT_FIELD(trim), SCRIPT_FIELD(level), SCRIPT_FIELD(heading),
               SCRIPT_FIELD(port), SCRIPT_FIELD(crewCount), SCRIPT_FIELD(armed), SCRIPT_FIELD(code), SCRIPT_FIELD(name),
               SCRIPT_FIELD(ids), SCRIPT_FIELD(scores), SCRIPT_FIELD(inner), SCRIPT_FIELD(rank), SCRIPT_FIELD(flag),
               SCRIPT_FIELD(position), SCRIPT_FIELD(heading2), SCRIPT_FIELD(tint), SCRIPT_FIELD(area),
               SCRIPT_FIELD(rotation), SCRIPT_FIELD(transform), SCRIPT_FIELD(bounds), SCRIPT_FIELD(color),
               SCRIPT_FIELD(badge), SCRIPT_FIELD(layers), SCRIPT_FIELD(curve), SCRIPT_FIELD(gradient),
               SCRIPT_FIELD(padding), SCRIPT_FIELD(target), SCRIPT_FIELD(berth), SCRIPT_FIELD(tags),
               SCRIPT_FIELD(notes), SCRIPT_FIELD(waypoints), SCRIPT_FIELD(switches), SCRIPT_FIELD(ranks),
               SCRIPT_FIELD(inners), SCRIPT_FIELD(innerList), SCRIPT_FIELD(berths), SCRIPT_FIELD(targets),
               SCRIPT_FIELD(curves), SCRIPT_PRIVATE_FIELD(hidden),
               SCRIPT_PRIVATE_FIELD(kept, SCRIPT_ATTR(QuellinEngine::SerializeField)), SCRIPT_FIELD(wide),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Hull, "JsonTest", SCRIPT_FIELD(plates), SCRIPT_METHOD(OnBeforeSerialize),
               SCRIPT_METHOD(OnAfterDeserialize), SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Vessel, "JsonTest", SCRIPT_FIELD(callsign), SCRIPT_FIELD(spare), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(JsonTest::Faulty, "JsonTest", SCRIPT_FIELD(value), SCRIPT_METHOD(OnBeforeSerialize),
               SCRIPT_METHOD(OnAfterDeserialize), SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver));
SCRIPT_REFLECT(JsonTest::Grumpy, "JsonTest", SCRIPT_FIELD(value));
SCRIPT_REFLECT(JsonTest::AbstractCargo, "JsonTest");
SCRIPT_REFLECT(JsonTest::Beacon, "JsonTest", SCRIPT_FIELD(range));
SCRIPT_REFLECT(JsonTest::Logbook, "JsonTest", SCRIPT_FIELD(captain));
SCRIPT_REFLECT(JsonTest::Blank, "JsonTest");
SCRIPT_REFLECT(JsonTest::Signal, "JsonTest", SCRIPT_FIELD(beacon), SCRIPT_FIELD(beacons));
SCRIPT_REFLECT(JsonTest::CountingStyle, "JsonTest", SCRIPT_METHOD(InternalOnAfterDeserialize));
SCRIPT_REFLECT(JsonTest::Skin, "JsonTest", SCRIPT_FIELD(style), SCRIPT_FIELD(styles));
