#pragma once
// DetailPrototypeSettings: the defaults of a terrain detail prototype, copied into the engine's
// detail prototype: the prototype object or its texture, sizes, noise spread, colours and render
// mode.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class DetailPrototypeSettings : public System::Object
{
    SCRIPT_CLASS(DetailPrototypeSettings, System::Object);

public:
    Ref<QuellinEngine::Object> prototype;
    Ref<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 0.1f;
    // How far wind bends the detail; the engine's detail prototype default.
    float bendFactor = 0.1f;
    Color healthyColor = Color(1, 1, 1, 1);
    Color dryColor = Color(0.8f, 0.76f, 0.53f, 1);
    int32_t renderMode = 2;
    bool usePrototypeMesh = false;
};
} // namespace Game::ScriptAssembly
