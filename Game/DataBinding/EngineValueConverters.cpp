#include "Game/DataBinding/EngineValueConverters.h"

#include "Game/Foundation/GameValueConverters.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Box.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using JsonMapping::JsonConverterBase;
using JsonMapping::JsonReader;
using JsonMapping::JsonWriter;
using System::Object;
using System::String;
namespace Texts = DataBindingTexts;

namespace
{
Ref<Object> NextValue(Ref<JsonReader> reader)
{
    reader->Read(); // the member name, whatever it is
    reader->Read();
    return reader->get_Value();
}

float NextFloat(Ref<JsonReader> reader)
{
    return System::Convert::ToSingle(NextValue(reader));
}

// Strict: only what the writer writes for a float, a decimal number.
float NextStrictFloat(Ref<JsonReader> reader)
{
    return float(scriptrt::Unbox<double>(NextValue(reader)));
}

void WriteFloats(Ref<JsonWriter> writer, std::initializer_list<Ref<String>> keys, std::initializer_list<float> values)
{
    writer->WriteObjectStart();
    auto key = keys.begin();
    for (float value : values)
    {
        writer->WritePropertyName(*key++);
        writer->Write(double(value));
    }
    writer->WriteObjectEnd();
}

void ShutObject(Ref<JsonReader> reader)
{
    JsonConverterBase::SkipToObjectEnd(reader);
}

const bool g_installed = (GameValueConverters::AddInstaller(&EngineValueConverters::Register), true);
} // namespace

void EngineValueConverters::Register()
{
    (void)g_installed;
    JsonMapping::JsonMapper::RegisterConverter(ColorConverter::New());
    JsonMapping::JsonMapper::RegisterConverter(QuaternionConverter::New());
    JsonMapping::JsonMapper::RegisterConverter(Vector2Converter::New());
    JsonMapping::JsonMapper::RegisterConverter(Vector3Converter::New());
    JsonMapping::JsonMapper::RegisterConverter(Vector4Converter::New());
    JsonMapping::JsonMapper::RegisterConverter(Texture2DConverter::New());
}

// ---- Colour ----

Ref<System::Type> ColorConverter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Color>();
}

void ColorConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const auto c = scriptrt::Unbox<QuellinEngine::Color>(value);
    WriteFloats(writer,
                {Texts::ColourKeyRed(), Texts::ColourKeyGreen(), Texts::ColourKeyBlue(), Texts::ColourKeyAlpha()},
                {c.r, c.g, c.b, c.a});
}

Ref<Object> ColorConverter::Read(Ref<JsonReader> reader)
{
    QuellinEngine::Color colour = QuellinEngine::Color::get_blue();
    float* components[] = {&colour.r, &colour.g, &colour.b, &colour.a};
    Ref<String> (*errors[])() = {&Texts::ColourRedError, &Texts::ColourGreenError, &Texts::ColourBlueError,
                                 &Texts::ColourAlphaError};
    try
    {
        for (int i = 0; i < 4; ++i)
        {
            Ref<Object> value = NextValue(reader);
            try
            {
                *components[i] = System::Convert::ToSingle(value);
            }
            catch (scriptrt::Catch<System::Exception>)
            {
                QuellinEngine::Debug::LogError(errors[i]());
            }
        }
        ShutObject(reader);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        QuellinEngine::Debug::LogError(String::Concat(Texts::ColourReadFailed(), e->get_Message()));
    }
    return scriptrt::Box(colour);
}

// ---- Quaternion and vectors ----

Ref<System::Type> QuaternionConverter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Quaternion>();
}

void QuaternionConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const auto q = scriptrt::Unbox<QuellinEngine::Quaternion>(value);
    WriteFloats(writer, {Texts::VectorKeyX(), Texts::VectorKeyY(), Texts::VectorKeyZ(), Texts::VectorKeyW()},
                {q.x, q.y, q.z, q.w});
}

Ref<Object> QuaternionConverter::Read(Ref<JsonReader> reader)
{
    const float x = NextFloat(reader);
    const float y = NextFloat(reader);
    const float z = NextFloat(reader);
    const float w = NextFloat(reader);
    ShutObject(reader);
    return scriptrt::Box(QuellinEngine::Quaternion(x, y, z, w));
}

Ref<System::Type> Vector2Converter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Vector2>();
}

void Vector2Converter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const auto v = scriptrt::Unbox<QuellinEngine::Vector2>(value);
    WriteFloats(writer, {Texts::VectorKeyX(), Texts::VectorKeyY()}, {v.x, v.y});
}

Ref<Object> Vector2Converter::Read(Ref<JsonReader> reader)
{
    const float x = NextFloat(reader);
    const float y = NextFloat(reader);
    ShutObject(reader);
    return scriptrt::Box(QuellinEngine::Vector2(x, y));
}

Ref<System::Type> Vector3Converter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Vector3>();
}

void Vector3Converter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const auto v = scriptrt::Unbox<QuellinEngine::Vector3>(value);
    WriteFloats(writer, {Texts::VectorKeyX(), Texts::VectorKeyY(), Texts::VectorKeyZ()}, {v.x, v.y, v.z});
}

Ref<Object> Vector3Converter::Read(Ref<JsonReader> reader)
{
    const float x = NextFloat(reader);
    const float y = NextFloat(reader);
    const float z = NextFloat(reader);
    ShutObject(reader);
    return scriptrt::Box(QuellinEngine::Vector3(x, y, z));
}

Ref<System::Type> Vector4Converter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Vector4>();
}

void Vector4Converter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    const auto v = scriptrt::Unbox<QuellinEngine::Vector4>(value);
    WriteFloats(writer, {Texts::VectorKeyX(), Texts::VectorKeyY(), Texts::VectorKeyZ(), Texts::VectorKeyW()},
                {v.x, v.y, v.z, v.w});
}

Ref<Object> Vector4Converter::Read(Ref<JsonReader> reader)
{
    const float x = NextStrictFloat(reader);
    const float y = NextStrictFloat(reader);
    const float z = NextStrictFloat(reader);
    const float w = NextStrictFloat(reader);
    ShutObject(reader);
    return scriptrt::Box(QuellinEngine::Vector4(x, y, z, w));
}

// ---- Texture ----

Ref<System::Type> Texture2DConverter::get_ConvertedType()
{
    return scriptrt::typeof<QuellinEngine::Texture2D>();
}

void Texture2DConverter::Write(Ref<Object> value, Ref<JsonWriter> writer)
{
    auto texture = scriptrt::Cast<QuellinEngine::Texture2D>(value);
    writer->WriteObjectStart();
    writer->WritePropertyName(Texts::VectorKeyW());
    writer->Write(texture->get_width());
    writer->WritePropertyName(Texts::TextureKeyHeight());
    writer->Write(texture->get_height());
    writer->WritePropertyName(Texts::ColourKeyBlue());
    writer->Write(System::Convert::ToBase64String(texture->EncodeToPNG()));
    writer->WriteObjectEnd();
}

Ref<Object> Texture2DConverter::Read(Ref<JsonReader> reader)
{
    const int32_t width = scriptrt::Unbox<int32_t>(NextValue(reader));
    const int32_t height = scriptrt::Unbox<int32_t>(NextValue(reader));
    Ref<Object> image = NextValue(reader);
    Ref<String> text = image == nullptr ? nullptr : scriptrt::Cast<String>(image);
    ShutObject(reader);
    auto texture = QuellinEngine::Texture2D::New(width, height);
    if (text != nullptr)
        texture->LoadImage(System::Convert::FromBase64String(text));
    return Ref<Object>(texture);
}
} // namespace Game

SCRIPT_REFLECT(Game::ColorConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write), SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::QuaternionConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Vector2Converter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Vector3Converter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Vector4Converter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
SCRIPT_REFLECT(Game::Texture2DConverter, "Game", SCRIPT_PROPERTY(ConvertedType), SCRIPT_METHOD(Write),
               SCRIPT_METHOD(Read));
