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

} // namespace Game::ScriptAssembly
