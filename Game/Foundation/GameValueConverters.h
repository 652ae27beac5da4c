#pragma once
// The seven game-value converters: each writes a game value as a small JSON object and reads it
// back by position. A scalar value is {"<value key>": v}; a vector is {"<x>": x, "<y>": y(, "<z>": z)}
// (the keys come from the names contract). JsonHelper registers them with the JSON mapper the
// first time it is used; Register does it for code that uses the mapper directly.
//
//     {"v":5}          IntValue 5        (read: must be a 32-bit integer, else InvalidCastException)
//     {"v":2.0}        DoubleValue 2.0   (read: must have a fraction or exponent; 2 is refused)
//     {"v":2}          FloatValue 2      (read: any number; null gives 0; a text is parsed)
//     {"v":null}       TextValue null
//     {"x":1.0,"y":2.0}    Vector2Value      (members by position; more are skipped)
//
// A JSON null read as a bool, double or int game value raises NullReferenceException, any other
// kind of token InvalidCastException, as unboxing does; a read past the end of the input raises
// the mapper's JsonException.
#include "Kits/Packages/JsonMapper/JsonMapper.h"

namespace Game
{
using scriptrt::Ref;

#define GAME_VALUE_CONVERTER(NAME)                                                           \
    class NAME : public JsonMapping::JsonConverterBase                                       \
    {                                                                                        \
        SCRIPT_CLASS(NAME, JsonMapping::JsonConverterBase);                                  \
                                                                                             \
    public:                                                                                  \
        Ref<System::Type> get_ConvertedType() override;                                      \
        void Write(Ref<System::Object> value, Ref<JsonMapping::JsonWriter> writer) override; \
        Ref<System::Object> Read(Ref<JsonMapping::JsonReader> reader) override;              \
    }

GAME_VALUE_CONVERTER(BoolValueConverter);
GAME_VALUE_CONVERTER(DoubleValueConverter);
GAME_VALUE_CONVERTER(FloatValueConverter);
GAME_VALUE_CONVERTER(IntValueConverter);
GAME_VALUE_CONVERTER(TextValueConverter);
GAME_VALUE_CONVERTER(Vector2ValueConverter);
GAME_VALUE_CONVERTER(Vector3ValueConverter);
#undef GAME_VALUE_CONVERTER

class GameValueConverters
{
public:
    // Registers the seven converters with the mapper (once; later calls do nothing), then runs
    // the installers that libraries above the foundation added.
    static void Register();
    // A library with converters of its own adds a function that registers them, from a static
    // initialiser (it must not allocate managed objects there); it runs with the first Register.
    using Installer = void (*)();
    static void AddInstaller(Installer installer);
};
} // namespace Game
