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
    Color GetPixel(int32_t x, int32_t y)
    {
        if (x >= width)
            x = width - 1;
        if (y >= height)
            y = height - 1;
        if (x < 0)
            x = 0;
        const int32_t row = y < 0 ? 0 : y * width;
        return pixels->data()[x + row];
    }
};
} // namespace Game::ScriptAssembly
