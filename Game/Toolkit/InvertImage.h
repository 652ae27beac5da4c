#pragma once
// InvertImage: an image filter on its camera that draws the camera's image through a material whose
// shader inverts colours (1 - c in r, g and b), by Graphics.Blit. Render scenes use it to show a
// script's filter in the camera's final image.
//
//     Scene source: {"script": "Game.InvertImage", "fields": {"material": "@asset:materials/Invert"}}
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine
{
class Material;
class RenderTexture;
} // namespace QuellinEngine

namespace Game
{
class InvertImage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InvertImage, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Material> material;

    void OnRenderImage(scriptrt::Ref<QuellinEngine::RenderTexture> source,
                       scriptrt::Ref<QuellinEngine::RenderTexture> destination);
};
} // namespace Game
