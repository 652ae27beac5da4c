#include "ScriptUI/Core/Tests/ImageTestHelpers.h"

#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/VertexHelper.h"

namespace UITests
{
namespace Q = QuellinEngine;

void ImageWorldTest::TearDown()
{
    for (int32_t id : m_Made)
        if (::Object* native = ::Object::IDToPointer(id))
            ::Object::Destroy(native);
    m_Made.clear();
    GraphicWorldTest::TearDown();
}

Ref<Q::Sprite> ImageWorldTest::MakeSprite(const SpriteArt& art)
{
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(art.textureWidth, art.textureHeight);
    Ref<scriptrt::Array<Q::Color32>> pixels = scriptrt::Array<Q::Color32>::New(art.textureWidth * art.textureHeight);
    for (int32_t y = 0; y < art.textureHeight; ++y)
        for (int32_t x = 0; x < art.textureWidth; ++x)
            (*pixels)[y * art.textureWidth + x] = art.pixel ? art.pixel(x, y) : Q::Color32(255, 255, 255, 255);
    texture->SetPixels32(pixels);
    texture->Apply(false, !art.readable);
    texture->set_wrapMode(art.wrapMode);
    auto* nativeTexture = static_cast<::Texture2D*>(texture->GetCachedPtr());
    SpriteCreationSettings settings;
    settings.rect = Rectf(art.rect.m_XMin, art.rect.m_YMin, art.rect.m_Width, art.rect.m_Height);
    settings.pixelsPerUnit = art.pixelsPerUnit;
    settings.meshType = kSpriteMeshFullRect;
    settings.border = Vector4f(art.border.x, art.border.y, art.border.z, art.border.w);
    ::Sprite* native = CreateSprite(*nativeTexture, settings, "art");
    if (art.packed)
        native->GetRenderData().settingsRaw |= kSpritePackedBit | kSpritePackingModeRectangleBit;
    m_Made.push_back(native->GetInstanceID());
    m_Made.push_back(nativeTexture->GetInstanceID());
    return scriptrt::Cast<Q::Sprite>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
}

void ImageWorldTest::SetAlphaSplitTexture(const Ref<Q::Sprite>& sprite, const Ref<QuellinEngine::Texture2D>& alpha)
{
    auto* native = static_cast<::Sprite*>(sprite->GetCachedPtr());
    native->GetRenderData().alphaTexture = static_cast<::Texture2D*>(alpha->GetCachedPtr());
}

int32_t ImageWorldTest::NativeTextureID(const Ref<Q::Texture>& texture)
{
    return int32_t(static_cast<::Texture*>(texture->GetCachedPtr())->GetTextureID());
}

int32_t ImageWorldTest::RendererAlphaTextureID(const Ref<Q::CanvasRenderer>& renderer)
{
    return static_cast<::UI::CanvasRenderer*>(renderer->GetCachedPtr())->GetAlphaTextureID();
}

VertexList ImageWorldTest::Vertices(const Ref<Q::UI::VertexHelper>& vh)
{
    std::vector<Q::UIVertex> out(size_t(vh->get_vertexCount()));
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
        vh->ReadVertex(out[size_t(i)], i);
    return out;
}
} // namespace UITests
