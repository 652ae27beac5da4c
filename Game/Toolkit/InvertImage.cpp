#include "Game/Toolkit/InvertImage.h"

#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void InvertImage::OnRenderImage(scriptrt::Ref<QuellinEngine::RenderTexture> source,
                                scriptrt::Ref<QuellinEngine::RenderTexture> destination)
{
    // Without a material the image passes through unchanged rather than leaving the target empty.
    if (material == nullptr)
        QuellinEngine::Graphics::Blit(source, destination);
    else
        QuellinEngine::Graphics::Blit(source, destination, material);
}
} // namespace Game

SCRIPT_REFLECT(Game::InvertImage, "Game", SCRIPT_FIELD(material), SCRIPT_METHOD(OnRenderImage));
