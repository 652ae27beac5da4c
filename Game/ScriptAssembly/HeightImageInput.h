#pragma once
// HeightImageInput: the height-image source of a filter or mask: indices into the generator's shared
// raw images, their world size per pixel, and how the reading turns and mirrors them.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class HeightImageInput : public System::Object
{
    SCRIPT_CLASS(HeightImageInput, System::Object);

public:
    bool enabled = true;
    Ref<List<int32_t>> imageIndices;
    Ref<List<bool>> imageFlags;
    Text caption;
    int32_t imageCount = 1;
    int32_t secondCount = 4;
    int32_t sizeMode = 0;
    Ref<TileFileName> fileName;
    bool flagB = true;
    Vector2 pixelSize = Vector2(1, 1);
    Vector2 scale = Vector2(1, 1);
    bool flagC = true;
    int32_t currentImage;
    bool flipX;
    bool rowsBottomUp;
    bool reverseOrder;
    bool mirrorRows;
    bool clampToImage;
    bool fixedImage;
    Vector2 offset;
    bool rotated;
    float rotationAngle;
    float result;

    void ctor();
    // Appends (-1, false) or removes the last entries until there are `imageCount`.
    void SetImageCount();
    void UpdatePixelSize(Ref<TerrainTile> tile, Ref<List<Ref<FilePathRecord>>> images, int32_t k, Rect rect);
};
} // namespace Game::ScriptAssembly
