#pragma once
// The JSON mapper's converters for engine value types: colour, quaternion, the two-, three- and
// four-component vectors and 2D textures. Each writes one number member per component (a texture:
// width, height and its PNG image as base64 text) and reads the members back by position, skipping
// any that follow. They join the game-value converters on the JSON helper's first use.
//
//     {"r":1.0,"g":0.5,"b":0.0,"a":1.0}      Color       (a bad component: logged, its start value kept)
//     {"x":1.0,"y":2.0,"z":3.0,"w":4.0}      Vector4     (each value must be a decimal number)
//     {"w":2,"h":2,"b":"iVBORw0..."}         Texture2D   (width and height must be integers)
#include "Kits/Packages/JsonMapper/JsonMapper.h"

namespace Game
{
using scriptrt::Ref;

#define ENGINE_VALUE_CONVERTER(NAME)                                                         \
    class NAME : public JsonMapping::JsonConverterBase                                       \
    {                                                                                        \
        SCRIPT_CLASS(NAME, JsonMapping::JsonConverterBase);                                  \
                                                                                             \
    public:                                                                                  \
        Ref<System::Type> get_ConvertedType() override;                                      \
        void Write(Ref<System::Object> value, Ref<JsonMapping::JsonWriter> writer) override; \
        Ref<System::Object> Read(Ref<JsonMapping::JsonReader> reader) override;              \
    }

ENGINE_VALUE_CONVERTER(ColorConverter);
ENGINE_VALUE_CONVERTER(QuaternionConverter);
ENGINE_VALUE_CONVERTER(Vector2Converter);
ENGINE_VALUE_CONVERTER(Vector3Converter);
ENGINE_VALUE_CONVERTER(Vector4Converter);
ENGINE_VALUE_CONVERTER(Texture2DConverter);
#undef ENGINE_VALUE_CONVERTER

class EngineValueConverters
{
public:
    // Registers the six with the mapper; the JSON helper's first use does it.
    static void Register();
};
} // namespace Game
