#pragma once
// PixelGrid: a texture's pixels (mip level 0) copied once, looked up with coordinates clamped to
// the image, so that block-based image code may read past the edges. Rows are in the texture's
// order (row 0 at the bottom).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class PixelGrid : public System::Object
{
    SCRIPT_CLASS(PixelGrid, System::Object);

public:
    int32_t height;
    int32_t width;
    Ref<Array<Color>> pixels;

    void ctor(Ref<Texture2D> texture);
    Color GetPixel(int32_t x, int32_t y);
};
} // namespace Game::ScriptAssembly
