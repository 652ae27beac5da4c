#pragma once
// QuellinEngine.UI.RawImage ("UI/Raw Image"): any texture (not a sprite) shown as one quad over
// the element's rect, through a UV window, tinted with the graphic's colour; portraits, render
// textures and downloaded pictures. Without a texture it draws the material's main texture, else
// white.
//
//     Ref<RawImage> portrait = gameObject->AddComponent<RawImage>();
//     portrait->set_texture(picture);
//     portrait->set_uvRect(Rect(0.25f, 0, 0.5f, 1));   // the middle half across
//     portrait->SnapToNativeSize();                      // the shown texels' size
#include "ScriptAPI/Rect.h"
#include "ScriptUI/Core/ClippableGraphic.h"

namespace QuellinEngine::UI
{
class RawImage : public ClippableGraphic
{
    SCRIPT_CLASS(RawImage, ClippableGraphic);

public:
    void ctor();

    Ref<Texture> get_texture() { return m_Texture; }
    void set_texture(Ref<Texture> value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);

    Ref<Texture> get_textureForRendering() override;
    void SnapToNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using ClippableGraphic::OnPopulateMesh;

private:
    friend struct scriptrt::Reflect<RawImage>;
    Ref<Texture> m_Texture;
    Rect m_UVRect;
};
} // namespace QuellinEngine::UI
