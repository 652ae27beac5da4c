#include "Kits/Packages/JsonMapper/Tests/MapperFixtures.h"

#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace JsonTests
{
Ref<System::Type> MoneyConverter::get_ConvertedType()
{
    return scriptrt::typeof<Money>();
}

void MoneyConverter::Write(Ref<System::Object> value, Ref<JsonMapping::JsonWriter> writer)
{
    writer->WriteObjectStart();
    writer->WritePropertyName("cents"_s);
    writer->Write(scriptrt::Unbox<Money>(value).cents);
    writer->WriteObjectEnd();
}

Ref<System::Object> MoneyConverter::Read(Ref<JsonMapping::JsonReader> reader)
{
    reader->Read(); // the member name, whatever it is
    reader->Read();
    Money m{reader->IntValue()};
    reader->Read();
    SkipToObjectEnd(reader);
    return scriptrt::Box(m);
}

std::string Raised(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return std::string(scriptrt::ClassGetFullName(e->GetClassInfo())) + ": " + e->get_Message()->ToUTF8();
    }
    return "";
}
} // namespace JsonTests

SCRIPT_REFLECT(JsonTests::Spot, "JsonTests", SCRIPT_FIELD(x), SCRIPT_FIELD(y));
SCRIPT_REFLECT(JsonTests::Money, "JsonTests", SCRIPT_FIELD(cents));
SCRIPT_REFLECT(JsonTests::Crew, "JsonTests", SCRIPT_FIELD(name), SCRIPT_FIELD(age));
SCRIPT_REFLECT(JsonTests::Derived, "JsonTests", SCRIPT_FIELD(pay));
SCRIPT_REFLECT(JsonTests::Node, "JsonTests", SCRIPT_FIELD(next));
SCRIPT_REFLECT(JsonTests::Record, "JsonTests", SCRIPT_FIELD(count), SCRIPT_FIELD(big), SCRIPT_FIELD(small),
               SCRIPT_FIELD(ratio), SCRIPT_FIELD(scale), SCRIPT_FIELD(flag), SCRIPT_FIELD(letter), SCRIPT_FIELD(title),
               SCRIPT_FIELD(rank), SCRIPT_FIELD(stamp), SCRIPT_FIELD(maybe), SCRIPT_FIELD(spot), SCRIPT_FIELD(price),
               SCRIPT_FIELD(captain), SCRIPT_FIELD(crew), SCRIPT_FIELD(weights), SCRIPT_FIELD(scores),
               SCRIPT_FIELD(tags), SCRIPT_FIELD(tallies), SCRIPT_FIELD(posts), SCRIPT_FIELD(anything),
               SCRIPT_FIELD(secret, SCRIPT_ATTR(JsonMapping::JsonIgnoreAttribute)), SCRIPT_PRIVATE_FIELD(level),
               SCRIPT_PROPERTY(Level), SCRIPT_PROPERTY(Shown));
SCRIPT_REFLECT(JsonTests::MoneyConverter, "JsonTests", SCRIPT_PROPERTY(ConvertedType));
