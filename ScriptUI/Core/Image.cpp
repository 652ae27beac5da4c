#include "ScriptUI/Core/Image.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/QuellinException.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Sprites/DataUtility.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/ValueLimitsAttribute.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using System::String;

namespace
{
template<class T>
bool Alive(const Ref<T>& object)
{
    return object.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(object.get());
}

Vector4 Scaled(Vector4 v, float by)
{
    return Vector4(v.x / by, v.y / by, v.z / by, v.w / by);
}
} // namespace

Image::Statics& Image::S()
{
    static Statics statics;
    if (statics.s_VertScratch.object() == nullptr)
    {
        statics.s_VertScratch = scriptrt::Array<Vector2>::New(4);
        statics.s_UVScratch = scriptrt::Array<Vector2>::New(4);
        statics.s_Xy = scriptrt::Array<Vector3>::New(4);
        statics.s_Uv = scriptrt::Array<Vector3>::New(4);
    }
    return statics;
}

void Image::ctor()
{
    m_Type = ImageType::Simple;
    m_PreserveAspect = false;
    m_FillCenter = true;
    m_FillMethod = ImageFillMethod::Radial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
    m_FillOrigin = 0;
    m_AlphaHitTestMinimumThreshold = 0;
    ClippableGraphic::ctor();
    set_legacyMeshPath(false);
}

Ref<Sprite> Image::get_activeSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

void Image::set_sprite(Ref<Sprite> value)
{
    if (PropertySetters::SetReferenceIfChanged(m_Sprite, value))
        MarkAllDirty();
}

void Image::set_overrideSprite(Ref<Sprite> value)
{
    if (PropertySetters::SetReferenceIfChanged(m_OverrideSprite, value))
        MarkAllDirty();
}

void Image::set_type(ImageType value)
{
    if (PropertySetters::SetValueIfChanged(m_Type, value))
        MarkGeometryDirty();
}

void Image::set_keepSpriteAspect(bool value)
{
    if (PropertySetters::SetValueIfChanged(m_PreserveAspect, value))
        MarkGeometryDirty();
}

void Image::set_drawCenter(bool value)
{
    if (PropertySetters::SetValueIfChanged(m_FillCenter, value))
        MarkGeometryDirty();
}

void Image::set_fillShape(ImageFillMethod value)
{
    if (!PropertySetters::SetValueIfChanged(m_FillMethod, value))
        return;
    MarkGeometryDirty();
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    if (PropertySetters::SetValueIfChanged(m_FillAmount, Mathf::Clamp01(value)))
        MarkGeometryDirty();
}

void Image::set_clockwiseFill(bool value)
{
    if (PropertySetters::SetValueIfChanged(m_FillClockwise, value))
        MarkGeometryDirty();
}

void Image::set_fillStart(int32_t value)
{
    if (PropertySetters::SetValueIfChanged(m_FillOrigin, value))
        MarkGeometryDirty();
}

Ref<Material> Image::get_defaultETC1Material()
{
    Statics& s = S();
    if (!Alive(s.s_ETC1DefaultUI))
        s.s_ETC1DefaultUI = Canvas::GetETC1SupportedCanvasMaterial();
    return s.s_ETC1DefaultUI;
}

Ref<Texture> Image::get_textureForRendering()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (Alive(sprite))
    {
        Ref<Texture2D> texture = sprite->get_texture();
        if (Alive(texture))
            return texture;
    }
    Ref<Material> material = get_material();
    if (Alive(material))
    {
        Ref<Texture> main = material->get_mainTexture();
        if (Alive(main))
            return main;
    }
    return Graphic::get_whiteTexture();
}

bool Image::get_hasSliceBorder()
{
    Ref<Sprite> sprite = get_activeSprite();
    return Alive(sprite) && sprite->get_border().get_sqrMagnitude() > 0;
}

float Image::get_pixelsPerUnit()
{
    float spritePixelsPerUnit = 100;
    Ref<Sprite> sprite = get_activeSprite();
    if (Alive(sprite))
        spritePixelsPerUnit = sprite->get_pixelsPerUnit();
    float referencePixelsPerUnit = 100;
    Ref<Canvas> canvas = get_owningCanvas();
    if (Alive(canvas))
        referencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

Ref<Material> Image::get_material()
{
    if (Alive(m_Material))
        return m_Material;
    Ref<Sprite> sprite = get_activeSprite();
    if (Alive(sprite) && Alive(sprite->get_associatedAlphaSplitTexture()))
        return get_defaultETC1Material();
    return get_fallbackMaterial();
}

void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == ImageFillMethod::Horizontal || m_FillMethod == ImageFillMethod::Vertical;
    if (m_FillOrigin < 0 || (m_FillOrigin > 1 && linear) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp(m_FillAmount, 0.0f, 1.0f);
}

void Image::SnapToNativeSize()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!Alive(sprite))
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect spriteRect = sprite->get_rect();
    Ref<RectTransform> rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(spriteRect.m_Width / ppu, spriteRect.m_Height / ppu));
    MarkAllDirty();
}

void Image::OnPopulateMesh(Ref<VertexHelper> vh)
{
    if (!Alive(get_activeSprite()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type)
    {
        case ImageType::Simple: BuildSimpleMesh(vh, m_PreserveAspect); break;
        case ImageType::Sliced: BuildSlicedMesh(vh); break;
        case ImageType::Tiled: BuildTiledMesh(vh); break;
        case ImageType::Filled: BuildFilledMesh(vh, m_PreserveAspect); break;
        default: break;
    }
}

void Image::UploadMaterial()
{
    Graphic::UploadMaterial();
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!IsActive() || !Alive(renderer))
        return;
    Ref<Sprite> sprite = get_activeSprite();
    if (!Alive(sprite))
    {
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    Ref<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
    if (Alive(alpha))
        renderer->SetAlphaTexture(alpha);
}

float Image::get_preferredWidth()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!Alive(sprite))
        return 0;
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().m_Width / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!Alive(sprite))
        return 0;
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().m_Height / get_pixelsPerUnit();
}

Vector4 Image::FitBordersToRect(Vector4 border, Rect rect)
{
    const float sizes[2] = {rect.m_Width, rect.m_Height};
    float* lows[2] = {&border.x, &border.y};
    float* highs[2] = {&border.z, &border.w};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float sum = *lows[axis] + *highs[axis];
        if (sum != 0 && sizes[axis] < sum)
        {
            const float scale = sizes[axis] / sum;
            *lows[axis] *= scale;
            *highs[axis] *= scale;
        }
    }
    return border;
}

bool Image::AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    if (threshold <= 0)
        return true;
    if (threshold > 1)
        return false;
    Ref<Sprite> sprite = get_activeSprite();
    if (!Alive(sprite))
        return true;
    Vector2 local;
    Ref<RectTransform> rectTransform = get_rectTransform();
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, local))
        return false;
    const Rect rect = GetPixelSnappedRect();
    const Vector2 pivot = rectTransform->get_pivot();
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapPointToSprite(local, rect);
    try
    {
        const Rect spriteRect = sprite->get_textureRect();
        Ref<Texture2D> texture = sprite->get_texture();
        const float nx = local.x / spriteRect.m_Width;
        const float ny = local.y / spriteRect.m_Height;
        const float u = Mathf::Lerp(spriteRect.m_XMin, spriteRect.get_xMax(), nx) / float(texture->get_width());
        const float v = Mathf::Lerp(spriteRect.m_YMin, spriteRect.get_yMax(), ny) / float(texture->get_height());
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (scriptrt::Catch<QuellinException> e)
    {
        Debug::LogError(String::Concat("Image alpha hit test could not read the sprite's texture ("_s, e->get_Message(),
                                       "); the hit is accepted."_s),
                        Ref<QuellinEngine::Object>(this));
        return true;
    }
}

Vector2 Image::MapPointToSprite(Vector2 local, Rect rect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
        return Vector2(local.x * spriteRect.m_Width / rect.m_Width, local.y * spriteRect.m_Height / rect.m_Height);
    if (m_Type != ImageType::Sliced && m_Type != ImageType::Tiled)
        return local;
    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = FitBordersToRect(Scaled(border, get_pixelsPerUnit()), rect);
    float point[2] = {local.x, local.y};
    const float rectSize[2] = {rect.m_Width, rect.m_Height};
    const float spriteSize[2] = {spriteRect.m_Width, spriteRect.m_Height};
    const float nearAdjusted[2] = {adjusted.x, adjusted.y};
    const float farAdjusted[2] = {adjusted.z, adjusted.w};
    const float lowPixels[2] = {border.x, border.y};
    const float highPixels[2] = {border.z, border.w};
    for (int i = 0; i < 2; ++i)
    {
        if (point[i] <= nearAdjusted[i])
            continue;
        if (rectSize[i] - point[i] <= farAdjusted[i])
        {
            point[i] -= rectSize[i] - spriteSize[i];
            continue;
        }
        if (m_Type == ImageType::Sliced)
        {
            const float t = Mathf::InverseLerp(nearAdjusted[i], rectSize[i] - farAdjusted[i], point[i]);
            point[i] = Mathf::Lerp(lowPixels[i], spriteSize[i] - highPixels[i], t);
        }
        else
        {
            point[i] =
                Mathf::Repeat(point[i] - nearAdjusted[i], spriteSize[i] - lowPixels[i] - highPixels[i]) + lowPixels[i];
        }
    }
    return Vector2(point[0], point[1]);
}

// ---- Mesh builders ----

Vector4 Image::ComputeDrawRect(bool preserveAspect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.m_Width, spriteRect.m_Height);
    Rect r = GetPixelSnappedRect();
    const float w = float(Mathf::RoundToInt(size.x));
    const float h = float(Mathf::RoundToInt(size.y));
    const Vector4 f(padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h);
    if (preserveAspect && size.get_sqrMagnitude() > 0)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.m_Width / r.m_Height;
        const Vector2 pivot = get_rectTransform()->get_pivot();
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.m_Height;
            r.m_Height = r.m_Width * (1.0f / spriteRatio);
            r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.m_Width;
            r.m_Width = r.m_Height * spriteRatio;
            r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
        }
    }
    return Vector4(r.m_XMin + r.m_Width * f.x, r.m_YMin + r.m_Height * f.y, r.m_XMin + r.m_Width * f.z,
                   r.m_YMin + r.m_Height * f.w);
}

void Image::BuildSimpleMesh(Ref<VertexHelper> vh, bool preserveAspect)
{
    const Vector4 v = ComputeDrawRect(preserveAspect);
    const Vector4 uv = Sprites::DataUtility::GetOuterUV(get_activeSprite());
    const Color32 color32(get_color());
    vh->Reset();
    vh->AppendVertex(Vector3(v.x, v.y, 0), color32, Vector2(uv.x, uv.y));
    vh->AppendVertex(Vector3(v.x, v.w, 0), color32, Vector2(uv.x, uv.w));
    vh->AppendVertex(Vector3(v.z, v.w, 0), color32, Vector2(uv.z, uv.w));
    vh->AppendVertex(Vector3(v.z, v.y, 0), color32, Vector2(uv.z, uv.y));
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}

void Image::BuildSlicedMesh(Ref<VertexHelper> vh)
{
    if (!get_hasSliceBorder())
    {
        BuildSimpleMesh(vh, false);
        return;
    }
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const float ppu = get_pixelsPerUnit();
    const Vector4 padding = Scaled(Sprites::DataUtility::GetPadding(sprite), ppu);
    const Rect rect = GetPixelSnappedRect();
    const Vector4 a = FitBordersToRect(Scaled(sprite->get_border(), ppu), rect);

    Statics& s = S();
    scriptrt::Array<Vector2>& p = *s.s_VertScratch;
    scriptrt::Array<Vector2>& u = *s.s_UVScratch;
    p[0] = Vector2(padding.x, padding.y);
    p[1] = Vector2(a.x, a.y);
    p[2] = Vector2(rect.m_Width - a.z, rect.m_Height - a.w);
    p[3] = Vector2(rect.m_Width - padding.z, rect.m_Height - padding.w);
    for (int32_t i = 0; i < 4; ++i)
    {
        p[i].x += rect.m_XMin;
        p[i].y += rect.m_YMin;
    }
    u[0] = Vector2(outer.x, outer.y);
    u[1] = Vector2(inner.x, inner.y);
    u[2] = Vector2(inner.z, inner.w);
    u[3] = Vector2(outer.z, outer.w);

    const Color32 color32(get_color());
    vh->Reset();
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AddQuad(vh, Vector2(p[x].x, p[y].y), Vector2(p[x + 1].x, p[y + 1].y), color32, Vector2(u[x].x, u[y].y),
                    Vector2(u[x + 1].x, u[y + 1].y));
        }
    }
}

namespace
{
// The reduced tile count of the vertex cap: a whole number, never below one.
int64_t ReducedCount(double target)
{
    if (!(target >= 1))
        return 1;
    return int64_t(std::floor(target));
}

int64_t CeilCount(float length, float tile)
{
    return int64_t(std::ceil(double(length) / double(tile)));
}
} // namespace

void Image::BuildTiledMesh(Ref<VertexHelper> vh)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const Vector4 border = sprite->get_border();
    const Rect spriteRect = sprite->get_rect();
    const Rect rect = GetPixelSnappedRect();
    const float ppu = get_pixelsPerUnit();

    float tileWidth = (spriteRect.m_Width - border.x - border.z) / ppu;
    float tileHeight = (spriteRect.m_Height - border.y - border.w) / ppu;
    const Vector4 a = FitBordersToRect(Scaled(border, ppu), rect);
    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    const float xMin = a.x, yMin = a.y, xMax = rect.m_Width - a.z, yMax = rect.m_Height - a.w;
    vh->Reset();
    if (!(tileWidth > 0))
        tileWidth = xMax - xMin;
    if (!(tileHeight > 0))
        tileHeight = yMax - yMin;
    // A centre of no size (or a NaN anywhere) has no tiles, and nothing is divided by it.
    const bool centreUsable = xMax - xMin > 0 && yMax - yMin > 0 && tileWidth > 0 && tileHeight > 0;
    const bool hasBorder = border.get_sqrMagnitude() > 0;
    const Color32 color32(get_color());
    const Vector2 origin(rect.m_XMin, rect.m_YMin);

    Ref<Texture2D> texture = sprite->get_texture();
    if (!hasBorder && !sprite->get_packed() && Alive(texture) && texture->get_wrapMode() == 0)
    {
        if (m_FillCenter && centreUsable)
        {
            const float sx = (xMax - xMin) / tileWidth, sy = (yMax - yMin) / tileHeight;
            AddQuad(vh, Vector2(xMin + origin.x, yMin + origin.y), Vector2(xMax + origin.x, yMax + origin.y), color32,
                    Vector2(uvMin.x * sx, uvMin.y * sy), Vector2(uvMax.x * sx, uvMax.y * sy));
        }
        return;
    }

    if (!m_FillCenter && !hasBorder)
        return;
    int64_t nW = 0, nH = 0;
    if (centreUsable)
    {
        nW = CeilCount(xMax - xMin, tileWidth);
        nH = CeilCount(yMax - yMin, tileHeight);
    }
    const auto tooMany = [&] {
        Debug::LogError(
            String::Concat("Too many tiled sprite tiles on Image \""_s, get_name(),
                           "\". The tile size will be increased so that the mesh stays under 65000 vertices."_s),
            Ref<QuellinEngine::Object>(this));
    };
    if (centreUsable)
    {
        // The reduced counts keep the grid's proportion (columns over rows).
        if (m_FillCenter)
        {
            const int64_t tiles = hasBorder ? (nW + 2) * (nH + 2) : nW * nH;
            if (tiles * 4 > kMaxTiledVertices)
            {
                tooMany();
                const double ratio = hasBorder ? double(nW + 2) / double(nH + 2) : double(nW) / double(nH);
                double targetW = std::sqrt(double(kMaxTiledVertices / 4) * ratio);
                double targetH = targetW / ratio;
                if (hasBorder)
                {
                    targetW -= 2;
                    targetH -= 2;
                }
                nW = ReducedCount(targetW);
                nH = ReducedCount(targetH);
                tileWidth = (xMax - xMin) / float(nW);
                tileHeight = (yMax - yMin) / float(nH);
            }
        }
        else if ((nW + nH + 2) * 2 * 4 > kMaxTiledVertices)
        {
            tooMany();
            const double ratio = double(nW) / double(nH);
            const double targetH = double(kMaxTiledVertices / 4 - 4) / (2 * (1 + ratio));
            const double targetW = targetH * ratio;
            nW = ReducedCount(targetW);
            nH = ReducedCount(targetH);
            tileWidth = (xMax - xMin) / float(nW);
            tileHeight = (yMax - yMin) / float(nH);
        }
    }

    if (m_FillCenter)
    {
        float clippedV = uvMax.y;
        for (int64_t j = 0; j < nH; ++j)
        {
            const float y1 = yMin + float(j) * tileHeight;
            float y2 = yMin + float(j + 1) * tileHeight;
            if (y2 > yMax)
            {
                clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            float clippedU = uvMax.x;
            for (int64_t i = 0; i < nW; ++i)
            {
                const float x1 = xMin + float(i) * tileWidth;
                float x2 = xMin + float(i + 1) * tileWidth;
                if (x2 > xMax)
                {
                    clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuad(vh, Vector2(x1 + origin.x, y1 + origin.y), Vector2(x2 + origin.x, y2 + origin.y), color32,
                        uvMin, Vector2(clippedU, clippedV));
            }
        }
    }
    if (hasBorder)
        BuildTiledBorders(vh, rect, outer, uvMin, uvMax, Vector4(xMin, yMin, xMax, yMax), tileWidth, tileHeight,
                          int32_t(nW), int32_t(nH), color32);
}

void Image::BuildTiledBorders(Ref<VertexHelper> vh, const Rect& rect, const Vector4& outer, const Vector2& uvMin,
                              const Vector2& uvMax, const Vector4& centre, float tileWidth, float tileHeight,
                              int32_t nW, int32_t nH, Color32 color)
{
    const float xMin = centre.x, yMin = centre.y, xMax = centre.z, yMax = centre.w;
    const float ox = rect.m_XMin, oy = rect.m_YMin, w = rect.m_Width, h = rect.m_Height;
    const auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv1, Vector2 uv2) {
        AddQuad(vh, Vector2(x1 + ox, y1 + oy), Vector2(x2 + ox, y2 + oy), color, uv1, uv2);
    };
    float clippedV = uvMax.y;
    for (int32_t j = 0; j < nH; ++j)
    {
        const float y1 = yMin + float(j) * tileHeight;
        float y2 = yMin + float(j + 1) * tileHeight;
        if (y2 > yMax)
        {
            clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        quad(0, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clippedV));
        quad(xMax, y1, w, y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clippedV));
    }
    float clippedU = uvMax.x;
    for (int32_t i = 0; i < nW; ++i)
    {
        const float x1 = xMin + float(i) * tileWidth;
        float x2 = xMin + float(i + 1) * tileWidth;
        if (x2 > xMax)
        {
            clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        quad(x1, 0, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clippedU, uvMin.y));
        quad(x1, yMax, x2, h, Vector2(uvMin.x, uvMax.y), Vector2(clippedU, outer.w));
    }
    quad(0, 0, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    quad(xMax, 0, w, yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    quad(0, yMax, xMin, h, Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    quad(xMax, yMax, w, h, Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

void Image::BuildFilledMesh(Ref<VertexHelper> vh, bool preserveAspect)
{
    vh->Reset();
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = ComputeDrawRect(preserveAspect);
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(get_activeSprite());
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (m_FillMethod == ImageFillMethod::Horizontal)
    {
        const float fill = (tx1 - tx0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * m_FillAmount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * m_FillAmount;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillMethod == ImageFillMethod::Vertical)
    {
        const float fill = (ty1 - ty0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * m_FillAmount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * m_FillAmount;
            ty1 = ty0 + fill;
        }
    }

    Statics& s = S();
    Ref<scriptrt::Array<Vector3>> xyRef = s.s_Xy;
    Ref<scriptrt::Array<Vector3>> uvRef = s.s_Uv;
    scriptrt::Array<Vector3>& xy = *xyRef;
    scriptrt::Array<Vector3>& uv = *uvRef;
    xy[0] = Vector3(v.x, v.y, 0);
    xy[1] = Vector3(v.x, v.w, 0);
    xy[2] = Vector3(v.z, v.w, 0);
    xy[3] = Vector3(v.z, v.y, 0);
    uv[0] = Vector3(tx0, ty0, 0);
    uv[1] = Vector3(tx0, ty1, 0);
    uv[2] = Vector3(tx1, ty1, 0);
    uv[3] = Vector3(tx1, ty0, 0);
    const Color32 color32(get_color());

    // Sets the quad to the part (fx0..fx1, fy0..fy1) of the draw rect and of the UVs.
    const auto setPart = [&](float fx0, float fx1, float fy0, float fy1) {
        xy[0].x = xy[1].x = Mathf::Lerp(v.x, v.z, fx0);
        xy[2].x = xy[3].x = Mathf::Lerp(v.x, v.z, fx1);
        xy[0].y = xy[3].y = Mathf::Lerp(v.y, v.w, fy0);
        xy[1].y = xy[2].y = Mathf::Lerp(v.y, v.w, fy1);
        uv[0].x = uv[1].x = Mathf::Lerp(tx0, tx1, fx0);
        uv[2].x = uv[3].x = Mathf::Lerp(tx0, tx1, fx1);
        uv[0].y = uv[3].y = Mathf::Lerp(ty0, ty1, fy0);
        uv[1].y = uv[2].y = Mathf::Lerp(ty0, ty1, fy1);
    };

    const bool radial = m_FillMethod == ImageFillMethod::Radial90 || m_FillMethod == ImageFillMethod::Radial180 ||
                        m_FillMethod == ImageFillMethod::Radial360;
    if (m_FillAmount < 1 && int32_t(m_FillMethod) > int32_t(ImageFillMethod::Radial360))
        return;
    if (m_FillAmount < 1 && radial)
    {
        if (m_FillMethod == ImageFillMethod::Radial90)
        {
            if (CutRadialQuad(xyRef, uvRef, m_FillAmount, m_FillClockwise, m_FillOrigin))
                AddQuad(vh, xyRef, color32, uvRef);
            return;
        }
        if (m_FillMethod == ImageFillMethod::Radial180)
        {
            for (int32_t side = 0; side < 2; ++side)
            {
                const int32_t even = m_FillOrigin > 1 ? 1 : 0;
                float fx0, fx1, fy0, fy1;
                if (m_FillOrigin == 0 || m_FillOrigin == 2)
                {
                    fy0 = 0;
                    fy1 = 1;
                    fx0 = side == even ? 0 : 0.5f;
                    fx1 = side == even ? 0.5f : 1;
                }
                else
                {
                    fx0 = 0;
                    fx1 = 1;
                    fy0 = side == even ? 0.5f : 0;
                    fy1 = side == even ? 1 : 0.5f;
                }
                setPart(fx0, fx1, fy0, fy1);
                const float value =
                    m_FillClockwise ? m_FillAmount * 2 - float(side) : m_FillAmount * 2 - float(1 - side);
                if (CutRadialQuad(xyRef, uvRef, Mathf::Clamp01(value), m_FillClockwise,
                                  ((side + m_FillOrigin + 3) % 4 + 4) % 4))
                    AddQuad(vh, xyRef, color32, uvRef);
            }
            return;
        }
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0 : 0.5f, fx1 = corner < 2 ? 0.5f : 1;
            const float fy0 = (corner == 0 || corner == 3) ? 0 : 0.5f, fy1 = (corner == 0 || corner == 3) ? 0.5f : 1;
            setPart(fx0, fx1, fy0, fy1);
            const int32_t k = ((corner + m_FillOrigin) % 4 + 4) % 4;
            const float value = m_FillClockwise ? m_FillAmount * 4 - float(k) : m_FillAmount * 4 - float(3 - k);
            if (CutRadialQuad(xyRef, uvRef, Mathf::Clamp01(value), m_FillClockwise, (corner + 2) % 4))
                AddQuad(vh, xyRef, color32, uvRef);
        }
        return;
    }
    AddQuad(vh, xyRef, color32, uvRef);
}

void Image::AddQuad(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    const int32_t start = vh->get_vertexCount();
    vh->AppendVertex(Vector3(posMin.x, posMin.y, 0), color, Vector2(uvMin.x, uvMin.y));
    vh->AppendVertex(Vector3(posMin.x, posMax.y, 0), color, Vector2(uvMin.x, uvMax.y));
    vh->AppendVertex(Vector3(posMax.x, posMax.y, 0), color, Vector2(uvMax.x, uvMax.y));
    vh->AppendVertex(Vector3(posMax.x, posMin.y, 0), color, Vector2(uvMax.x, uvMin.y));
    vh->AppendTriangle(start, start + 1, start + 2);
    vh->AppendTriangle(start + 2, start + 3, start);
}

void Image::AddQuad(Ref<VertexHelper> vh, Ref<scriptrt::Array<Vector3>> quadPositions, Color32 color,
                    Ref<scriptrt::Array<Vector3>> quadUVs)
{
    const int32_t start = vh->get_vertexCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AppendVertex((*quadPositions)[i], color, Vector2((*quadUVs)[i].x, (*quadUVs)[i].y));
    vh->AppendTriangle(start, start + 1, start + 2);
    vh->AppendTriangle(start + 2, start + 3, start);
}

bool Image::CutRadialQuad(Ref<scriptrt::Array<Vector3>> xy, Ref<scriptrt::Array<Vector3>> uv, float fill, bool invert,
                          int32_t corner)
{
    if (fill < 0.001f)
        return false;
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    if (invert)
        angle = 1 - angle;
    angle *= 1.5707964f; // 90 degrees
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    CutRadialArray(xy, cos, sin, invert, corner);
    CutRadialArray(uv, cos, sin, invert, corner);
    return true;
}

void Image::CutRadialArray(Ref<scriptrt::Array<Vector3>> xyRef, float cos, float sin, bool invert, int32_t corner)
{
    scriptrt::Array<Vector3>& p = *xyRef;
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1;
            if (invert)
            {
                p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
                p[i2].x = p[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            cos = 1;
            sin = 1;
        }
        if (!invert)
            p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
        else
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
        return;
    }
    if (cos > sin)
    {
        sin /= cos;
        cos = 1;
        if (!invert)
        {
            p[i1].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
            p[i2].y = p[i1].y;
        }
    }
    else if (sin > cos)
    {
        cos /= sin;
        sin = 1;
        if (invert)
        {
            p[i2].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        cos = 1;
        sin = 1;
    }
    if (invert)
        p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, sin);
    else
        p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, cos);
}
} // namespace QuellinEngine::UI

#define UI_IMAGE_FIELD(name) SCRIPT_PRIVATE_FIELD(name, SCRIPT_ATTR(QuellinEngine::SerializeField))
SCRIPT_REFLECT(
    QuellinEngine::UI::Image, "QuellinEngine.UI",
    SCRIPT_PRIVATE_FIELD(m_Sprite, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_Frame"_s)),
    SCRIPT_PRIVATE_FIELD(m_OverrideSprite), UI_IMAGE_FIELD(m_Type), UI_IMAGE_FIELD(m_PreserveAspect),
    UI_IMAGE_FIELD(m_FillCenter), UI_IMAGE_FIELD(m_FillMethod),
    SCRIPT_PRIVATE_FIELD(m_FillAmount, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::ValueLimitsAttribute, 0.0f, 1.0f)),
    UI_IMAGE_FIELD(m_FillClockwise), UI_IMAGE_FIELD(m_FillOrigin), SCRIPT_PRIVATE_FIELD(m_AlphaHitTestMinimumThreshold),
    SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::ILayoutSource), SCRIPT_IMPLEMENTS(QuellinEngine::IRaycastLocationFilter),
    SCRIPT_PROPERTY(sprite), SCRIPT_PROPERTY(overrideSprite), SCRIPT_PROPERTY(type), SCRIPT_PROPERTY(keepSpriteAspect),
    SCRIPT_PROPERTY(drawCenter), SCRIPT_PROPERTY(fillShape), SCRIPT_PROPERTY(fillAmount),
    SCRIPT_PROPERTY(clockwiseFill), SCRIPT_PROPERTY(fillStart), SCRIPT_PROPERTY(alphaHitTestMinimumThreshold),
    SCRIPT_PROPERTY(eventAlphaThreshold), SCRIPT_PROPERTY(defaultETC1Material), SCRIPT_PROPERTY(textureForRendering),
    SCRIPT_PROPERTY(hasSliceBorder), SCRIPT_PROPERTY(pixelsPerUnit), SCRIPT_PROPERTY(material),
    SCRIPT_PROPERTY(minWidth), SCRIPT_PROPERTY(preferredWidth), SCRIPT_PROPERTY(flexibleWidth),
    SCRIPT_PROPERTY(minHeight), SCRIPT_PROPERTY(preferredHeight), SCRIPT_PROPERTY(flexibleHeight),
    SCRIPT_PROPERTY(priority), SCRIPT_METHOD(OnBeforeSerialize), SCRIPT_METHOD(OnAfterDeserialize),
    SCRIPT_METHOD(SnapToNativeSize), SCRIPT_METHOD(UploadMaterial), SCRIPT_METHOD(MeasureHorizontal),
    SCRIPT_METHOD(MeasureVertical), SCRIPT_METHOD(AcceptsRaycastAt), SCRIPT_METHOD(FitBordersToRect),
    SCRIPT_METHOD(MapPointToSprite), SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Image"_s, 11));
