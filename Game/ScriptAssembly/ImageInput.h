#pragma once
// ImageInput: an image source of a filter, mask or output: its textures, colour ranges, how its
// texels map to world positions and what the last read gave.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ImageInput : public System::Object
{
    SCRIPT_CLASS(ImageInput, System::Object);

public:
    Ref<ColorRangeSet> colorRanges;
    int32_t currentTexture = 0;
    Ref<List<Ref<Texture2D>>> textures;
    Ref<Texture2D> texture;
    Color tint = Color(1, 1, 1, 1);
    bool colorMode = false;
    bool keepAlpha = true;
    bool flipX = false;
    bool flipZ = false;
    bool blackOutside = false;
    int32_t textureCount = 1;
    int32_t countB = 4;
    bool fixedTexture = false;
    int32_t sizeMode = 0;
    bool useChoiceValues = false;
    bool fixedTextureB = false;
    bool flagB = true;
    Vector2 pixelSize = Vector2(1, 1);
    Vector2 scale = Vector2(1, 1);
    Vector2 offset = Vector2(0, 0);
    bool colorToLayer = true;
    bool rotated = false;
    float rotationAngle = 0.0f;
    bool hasValue = false;
    float value = 0.0f;
    float rangePosition = 0.0f;
    bool colorKeyed = false;
    float blockRadius = 1.0f;
    Ref<TileFileName> fileName;
    int32_t selectionMode;
    Ref<List<int32_t>> chosenEntries;

    void ctor();
    // Appends 1 x 1 textures or removes the last ones until there are `textureCount`.
    void SetTextureCount();
    // The world size of one texel of texture `index`, by `sizeMode`: one tile, the tile grid or `rect`.
    void UpdatePixelSize(Ref<TerrainTile> owner, int32_t index, Rect rect);
};
} // namespace Game::ScriptAssembly
