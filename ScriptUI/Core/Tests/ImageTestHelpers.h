#pragma once
// Shared fixture of the image tests: sprites cut from small script-made textures, and the vertices
// a mesh builder leaves in a vertex helper.
#include <functional>
#include <vector>

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"

namespace UITests
{
// Vertices read back from a vertex helper, in order.
using VertexList = std::vector<QuellinEngine::UIVertex>;

struct SpriteArt
{
    int32_t textureWidth = 16;
    int32_t textureHeight = 16;
    QuellinEngine::Rect rect = QuellinEngine::Rect(0, 0, 16, 16);
    QuellinEngine::Vector4 border = QuellinEngine::Vector4(0, 0, 0, 0);
    float pixelsPerUnit = 100;
    int32_t wrapMode = 1; // clamp
    bool packed = false;
    bool readable = true;
    // The pixel at (x, y) of the texture; opaque white when empty.
    std::function<QuellinEngine::Color32(int32_t, int32_t)> pixel;
};

class ImageWorldTest : public GraphicWorldTest
{
protected:
    void TearDown() override;
    Ref<QuellinEngine::Sprite> MakeSprite(const SpriteArt& art);
    // Makes the sprite's alpha live in `alpha` (a second texture).
    static void SetAlphaSplitTexture(const Ref<QuellinEngine::Sprite>& sprite,
                                     const Ref<QuellinEngine::Texture2D>& alpha);
    static int32_t NativeTextureID(const Ref<QuellinEngine::Texture>& texture);
    static int32_t RendererAlphaTextureID(const Ref<QuellinEngine::CanvasRenderer>& renderer);

    VertexList Vertices(const Ref<QuellinEngine::UI::VertexHelper>& vh);

    std::vector<int32_t> m_Made; // instance ids of the engine objects the test made, destroyed after it
};
} // namespace UITests
