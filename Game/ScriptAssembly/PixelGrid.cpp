#include "Game/ScriptAssembly/PixelGrid.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::PixelGrid, "Game.ScriptAssembly", SCRIPT_FIELD(height), SCRIPT_FIELD(width),
               SCRIPT_FIELD(pixels), SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::Texture2D>)),
               SCRIPT_METHOD(GetPixel));

namespace Game::ScriptAssembly
{
void PixelGrid::ctor(Ref<Texture2D> texture)
{
    height = texture->get_height();
    width = texture->get_width();
    pixels = texture->GetPixels();
}

Color PixelGrid::GetPixel(int32_t x, int32_t y)
{
    if (x >= width)
        x = width - 1;
    if (y >= height)
        y = height - 1;
    if (x < 0)
        x = 0;
    const int32_t row = y < 0 ? 0 : y * width;
    return (*pixels)[x + row];
}
} // namespace Game::ScriptAssembly
