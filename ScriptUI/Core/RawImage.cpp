#include "ScriptUI/Core/RawImage.h"

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Texture.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
bool Alive(const Ref<Texture>& texture)
{
    return texture.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(texture.get());
}
} // namespace

void RawImage::ctor()
{
    m_UVRect = Rect(0, 0, 1, 1);
    ClippableGraphic::ctor();
    set_legacyMeshPath(false);
}

void RawImage::set_texture(Ref<Texture> value)
{
    if (QuellinEngine::Object::op_Equality(m_Texture, value))
        return;
    m_Texture = value;
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect.m_XMin == value.m_XMin && m_UVRect.m_YMin == value.m_YMin && m_UVRect.m_Width == value.m_Width &&
        m_UVRect.m_Height == value.m_Height)
        return;
    m_UVRect = value;
    MarkGeometryDirty();
}

Ref<Texture> RawImage::get_textureForRendering()
{
    if (Alive(m_Texture))
        return m_Texture;
    Ref<Material> material = get_material();
    if (material.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(material.get()))
    {
        Ref<Texture> main = material->get_mainTexture();
        if (Alive(main))
            return main;
    }
    return Graphic::get_textureForRendering();
}

void RawImage::SnapToNativeSize()
{
    Ref<Texture> tex = get_textureForRendering();
    if (!Alive(tex))
        return;
    const int32_t w = Mathf::RoundToInt(float(tex->get_width()) * m_UVRect.m_Width);
    const int32_t h = Mathf::RoundToInt(float(tex->get_height()) * m_UVRect.m_Height);
    Ref<RectTransform> rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(w), float(h)));
}

void RawImage::OnPopulateMesh(Ref<VertexHelper> vh)
{
    Ref<Texture> tex = get_textureForRendering();
    vh->Reset();
    if (!Alive(tex))
        return;
    const Rect r = GetPixelSnappedRect();
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    const Vector2 texel = tex->get_texelSize();
    const float scaleX = float(tex->get_width()) * texel.x;
    const float scaleY = float(tex->get_height()) * texel.y;
    const Color32 color32(get_color());
    const float u0 = m_UVRect.get_xMin() * scaleX, u1 = m_UVRect.get_xMax() * scaleX;
    const float v0 = m_UVRect.get_yMin() * scaleY, v1 = m_UVRect.get_yMax() * scaleY;
    vh->AppendVertex(Vector3(x0, y0, 0), color32, Vector2(u0, v0));
    vh->AppendVertex(Vector3(x0, y1, 0), color32, Vector2(u0, v1));
    vh->AppendVertex(Vector3(x1, y1, 0), color32, Vector2(u1, v1));
    vh->AppendVertex(Vector3(x1, y0, 0), color32, Vector2(u1, v0));
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::RawImage, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_Texture, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "m_Tex"_s)),
               SCRIPT_PRIVATE_FIELD(m_UVRect, SCRIPT_ATTR(QuellinEngine::SerializeField)), SCRIPT_PROPERTY(texture),
               SCRIPT_PROPERTY(uvRect), SCRIPT_PROPERTY(textureForRendering), SCRIPT_METHOD(SnapToNativeSize),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Raw Image"_s, 12));
