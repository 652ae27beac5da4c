#pragma once
// NoiseSettings: the fractal noise the noise tool previews or exports.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class NoiseSettings : public System::Object
{
    SCRIPT_CLASS(NoiseSettings, System::Object);

public:
    float scale = 512.0f;
    float factor = 1.0f;
    int32_t octaves = 4;
    Ref<TerrainCurve> curve;
    Vector2 offset = Vector2(0, 0);
    Vector2 offsetB = Vector2(0, 0);

    void ctor();
};
} // namespace Game::ScriptAssembly
