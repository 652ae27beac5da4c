#include "Game/Foundation/GameValueConverters.h"

#include "Game/Foundation/GameValues.h"
#include "Generated/JsonKeys.h"
#include "scriptrt/Box.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using JsonMapping::JsonConverterBase;
using JsonMapping::JsonReader;
using JsonMapping::JsonWriter;
using System::Object;

namespace
{
// The value of the next member: reads its name (whatever it is), then its value.
Ref<Object> NextMemberValue(Ref<JsonReader> reader)
{
    reader->Read();
    reader->Read();
    return reader->get_Value();
}

float NextComponent(Ref<JsonReader> reader)
{
    return System::Convert::ToSingle(NextMemberValue(reader));
}

void WriteScalar(Ref<JsonWriter> writer, const auto& write)
{
    writer->WriteObjectStart();
    writer->WritePropertyName(JsonKeys::Value());
    write();
    writer->WriteObjectEnd();
}

void WriteComponents(Ref<JsonWriter> writer, std::initializer_list<float> components)
{
    const Ref<System::String> keys[] = {JsonKeys::X(), JsonKeys::Y(), JsonKeys::Z()};
    writer->WriteObjectStart();
    int i = 0;
    for (float c : components)
    {
        writer->WritePropertyName(keys[i++]);
        writer->Write(double(c));
    }
    writer->WriteObjectEnd();
}

template<class V>
Ref<Object> Done(Ref<JsonReader> reader, const V& value)
{
    JsonConverterBase::SkipToObjectEnd(reader);
    return scriptrt::Box(value);
}
} // namespace

Ref<System::Type> BoolValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<BoolValue>();
}
void BoolValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    WriteScalar(writer, [&] { writer->Write(scriptrt::Unbox<BoolValue>(value).value); });
}
Ref<Object> BoolValueConverter::Read(Ref<JsonReader> reader)
{
    const bool v = scriptrt::Unbox<bool>(NextMemberValue(reader));
    return Done(reader, BoolValue(v));
}

Ref<System::Type> DoubleValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<DoubleValue>();
}
void DoubleValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    WriteScalar(writer, [&] { writer->Write(scriptrt::Unbox<DoubleValue>(value).value); });
}
Ref<Object> DoubleValueConverter::Read(Ref<JsonReader> reader)
{
    const double v = scriptrt::Unbox<double>(NextMemberValue(reader));
    return Done(reader, DoubleValue(v));
}

Ref<System::Type> FloatValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<FloatValue>();
}
void FloatValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    WriteScalar(writer, [&] { writer->Write(double(scriptrt::Unbox<FloatValue>(value).value)); });
}
Ref<Object> FloatValueConverter::Read(Ref<JsonReader> reader)
{
    const float v = NextComponent(reader);
    return Done(reader, FloatValue(v));
}

Ref<System::Type> IntValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<IntValue>();
}
void IntValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    WriteScalar(writer, [&] { writer->Write(scriptrt::Unbox<IntValue>(value).value); });
}
Ref<Object> IntValueConverter::Read(Ref<JsonReader> reader)
{
    const int32_t v = scriptrt::Unbox<int32_t>(NextMemberValue(reader));
    return Done(reader, IntValue(v));
}

Ref<System::Type> TextValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<TextValue>();
}
void TextValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    WriteScalar(writer, [&] { writer->Write(scriptrt::Unbox<TextValue>(value).value); });
}
Ref<Object> TextValueConverter::Read(Ref<JsonReader> reader)
{
    Ref<System::String> v = scriptrt::Cast<System::String>(NextMemberValue(reader));
    return Done(reader, TextValue(v));
}

Ref<System::Type> Vector2ValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<Vector2Value>();
}
void Vector2ValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const QuellinEngine::Vector2 v = scriptrt::Unbox<Vector2Value>(value).value;
    WriteComponents(writer, {v.x, v.y});
}
Ref<Object> Vector2ValueConverter::Read(Ref<JsonReader> reader)
{
    const float x = NextComponent(reader);
    const float y = NextComponent(reader);
    return Done(reader, Vector2Value(QuellinEngine::Vector2{x, y}));
}

Ref<System::Type> Vector3ValueConverter::get_ConvertedType()
{
    return scriptrt::typeof<Vector3Value>();
}
void Vector3ValueConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const QuellinEngine::Vector3 v = scriptrt::Unbox<Vector3Value>(value).value;
    WriteComponents(writer, {v.x, v.y, v.z});
}
Ref<Object> Vector3ValueConverter::Read(Ref<JsonReader> reader)
{
    const float x = NextComponent(reader);
    const float y = NextComponent(reader);
    const float z = NextComponent(reader);
    return Done(reader, Vector3Value(QuellinEngine::Vector3{x, y, z}));
}

namespace
{
// Filled before main by static initialisers, read once by the first Register.
constexpr int kMaxInstallers = 8;
constinit GameValueConverters::Installer g_installers[kMaxInstallers] = {};
constinit int g_installerCount = 0;
} // namespace

void GameValueConverters::AddInstaller(Installer installer)
{
    if (g_installerCount < kMaxInstallers)
        g_installers[g_installerCount++] = installer;
}

void GameValueConverters::Register()
{
    static const bool registered = [] {
        JsonMapping::JsonMapper::RegisterConverter(BoolValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(DoubleValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(FloatValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(IntValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(TextValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(Vector2ValueConverter::New());
        JsonMapping::JsonMapper::RegisterConverter(Vector3ValueConverter::New());
        for (int i = 0; i < g_installerCount; ++i)
            g_installers[i]();
        return true;
    }();
    (void)registered;
}
} // namespace Game

SCRIPT_REFLECT(Game::BoolValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::DoubleValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::FloatValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::IntValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::TextValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Vector2ValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Vector3ValueConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
