#pragma once
// SplatTextureEntry: one splat slot of a tile: its textures, tiling and offsets.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class SplatTextureEntry : public System::Object
{
    SCRIPT_CLASS(SplatTextureEntry, System::Object);

public:
    Ref<QuellinEngine::Object> source;
    Ref<Texture2D> texture;
    Vector2 tileSize = Vector2(10, 10);
    bool enabled = true;
    Vector2 extraOffset = Vector2(0, 0);
    Vector2 tileOffset = Vector2(0, 0);
    Vector2 extraSize = Vector2(10, 10);
    float factorA = 1.0f;
    float factorB = 1.0f;
    Ref<Texture2D> secondTexture;
    Ref<Texture2D> normalMap;
    Ref<Texture2D> thirdTexture;
};
} // namespace Game::ScriptAssembly
