#include "Runtime/Textures/Sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Runtime/Core/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(Sprite, 213, "")
IMPLEMENT_OBJECT_SERIALIZE(Sprite)

// ---- SharedSpriteRenderData ----------------------------------------------------------------------

SharedSpriteRenderData::SharedSpriteRenderData() : vertices(kMemDynamicArray), indices(kMemDynamicArray)
{
}

SharedSpriteRenderData::~SharedSpriteRenderData() = default;

SharedSpriteRenderData* NewSharedSpriteRenderData()
{
    return new (LabeledNew(sizeof(SharedSpriteRenderData), kMemSprites, alignof(SharedSpriteRenderData), __FILE__,
                           __LINE__)) SharedSpriteRenderData();
}

// ---- SpriteRenderData ----------------------------------------------------------------------------

SpriteRenderData::SpriteRenderData()
    : textureRect(0, 0, 0, 0)
    , textureRectOffset(0, 0)
    , settingsRaw(0)
    , uvTransform(1, 0, 1, 0)
    , rebuild(true)
    , m_Shared(NewSharedSpriteRenderData())
{
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSprites);
}

SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture)
    , alphaTexture(other.alphaTexture)
    , textureRect(other.textureRect)
    , textureRectOffset(other.textureRectOffset)
    , settingsRaw(other.settingsRaw)
    , uvTransform(other.uvTransform)
    , rebuild(other.rebuild)
    , m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

SpriteRenderData& SpriteRenderData::operator=(const SpriteRenderData& other)
{
    if (this == &other)
        return *this;
    if (other.m_Shared != nullptr)
        other.m_Shared->AddRef();
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSprites);
    m_Shared = other.m_Shared;
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    settingsRaw = other.settingsRaw;
    uvTransform = other.uvTransform;
    rebuild = other.rebuild;
    return *this;
}

SharedSpriteRenderData& SpriteRenderData::GetSharedData()
{
    if (m_Shared == nullptr)
        m_Shared = NewSharedSpriteRenderData();
    return *m_Shared;
}

void SpriteRenderData::Unshare()
{
    if (m_Shared == nullptr || m_Shared->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = NewSharedSpriteRenderData();
    copy->vertices.set_memory_label(m_Shared->vertices.get_memory_label());
    copy->indices.set_memory_label(m_Shared->indices.get_memory_label());
    copy->vertices.assign(m_Shared->vertices.begin(), m_Shared->vertices.end());
    copy->indices.assign(m_Shared->indices.begin(), m_Shared->indices.end());
    m_Shared->Release(kMemSprites);
    m_Shared = copy;
}

void SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!rebuild && !force)
        return;
    Texture2D* tex = texture.Resolve();
    if (tex == nullptr)
        return;
    Unshare();
    SharedSpriteRenderData& shared = GetSharedData();
    const float W = float(tex->GetDeviceWidth());
    const float H = float(tex->GetDeviceHeight());
    const float sx = uvTransform.x, ox = uvTransform.y, sy = uvTransform.z, oy = uvTransform.w;
    const Rectf& R = textureRect;
    const Vector2f& O = textureRectOffset;
    const float L = O.x + R.width + ox - rect.width * pivot.x;
    const float M = O.y + R.height + oy - rect.height * pivot.y;
    const float uMin = (L - R.width) / W, uMax = L / W;
    const float vMin = (M - R.height) / H, vMax = M / H;
    const uint32_t rotation = GetPackingRotation();
    for (SpriteVertex& v : shared.vertices)
    {
        const float x = v.pos.x, y = v.pos.y;
        const float u = (x * sx + ox) / W;
        const float w = (y * sy + oy) / H;
        switch (rotation)
        {
            case 0: v.uv = Vector2f(u, w); break;
            case 1: v.uv = Vector2f(uMin + uMax - u, w); break;
            case 2: v.uv = Vector2f(u, vMin + vMax - w); break;
            case 3: v.uv = Vector2f(uMin + uMax - u, vMin + vMax - w); break;
            case 4: v.uv = Vector2f((y * sx + ox) / W, (x * sy + oy) / H); break;
            default: break; // unknown rotations keep what the vertices hold
        }
    }
    rebuild = false;
}

// ---- SpriteUserNode ------------------------------------------------------------------------------

void SpriteUserNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    next = prev = nullptr;
}

// ---- Sprite --------------------------------------------------------------------------------------

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Rect(0, 0, 0, 0)
    , m_Offset(0, 0)
    , m_Border(0, 0, 0, 0)
    , m_Pivot(0, 0)
    , m_PixelsToUnits(100.0f)
    , m_Extrude(0)
    , m_IsPolygon(false)
{
    m_Users.next = m_Users.prev = &m_Users;
}

Sprite::~Sprite()
{
    // Whatever is still linked only loses its link; the renderers were told at clean-up.
    while (m_Users.next != &m_Users && m_Users.next != nullptr)
        m_Users.next->Unlink();
}

void Sprite::CleanupBeforeDestroy()
{
    while (m_Users.next != &m_Users)
    {
        SpriteUserNode* node = m_Users.next;
        node->Unlink();
        if (node->forget != nullptr)
            node->forget(node->owner);
    }
    Super::CleanupBeforeDestroy();
}

void Sprite::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    // Stored geometry comes from outside: indices past the vertices, a partial triangle or a scale
    // that is not positive would have the device read beyond the chunk or draw an endless box.
    // Such a sprite keeps no geometry (its renderers draw nothing) and says why once.
    const SharedSpriteRenderData* shared = m_RD.PeekSharedData();
    const char* fault = nullptr;
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        fault = "its pixels per unit are not positive";
    else if (shared != nullptr)
    {
        if (shared->indices.size() % 3 != 0)
            fault = "its index count is not a multiple of 3";
        for (size_t i = 0; fault == nullptr && i < shared->indices.size(); ++i)
            if (shared->indices[i] >= shared->vertices.size())
                fault = "an index lies past its vertices";
    }
    if (fault != nullptr)
    {
        LogMessage(FormatString("Sprite '%s' is not drawn: %s.", GetName(), fault).c_str(), 0, "", __LINE__,
                   kLogModeError, GetInstanceID());
        m_RD.Unshare();
        m_RD.GetSharedData().vertices.clear();
        m_RD.GetSharedData().indices.clear();
    }
    m_RD.UpdateUVs(false, m_Pivot, m_Rect);
}

void Sprite::AddUser(SpriteUserNode& node)
{
    node.Unlink();
    node.next = m_Users.next;
    node.prev = &m_Users;
    m_Users.next->prev = &node;
    m_Users.next = &node;
}

size_t Sprite::GetUserCount() const
{
    size_t count = 0;
    for (const SpriteUserNode* n = m_Users.next; n != &m_Users; n = n->next)
        ++count;
    return count;
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& S = m_Rect;
    const Rectf& R = m_RD.textureRect;
    const Vector2f& O = m_RD.textureRectOffset;
    return Vector4f(O.x, O.y, S.width - (O.x + R.width), S.height - (O.y + R.height));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* tex = m_RD.texture.Resolve();
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    float tx = 0, ty = 0;
    tex->GetUnscaledTexelSize(tx, ty);
    const Rectf& R = m_RD.textureRect;
    return Vector4f(tx * R.x, ty * R.y, tx * (R.x + R.width), ty * (R.y + R.height));
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* tex = m_RD.texture.Resolve();
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    float tx = 0, ty = 0;
    tex->GetUnscaledTexelSize(tx, ty);
    const Rectf& R = m_RD.textureRect;
    const Vector2f& O = m_RD.textureRectOffset;
    const Vector4f& B = m_Border;
    const Vector4f padding = GetPadding();
    return Vector4f(tx * (R.x + B.x - O.x), ty * (R.y + B.y - O.y), tx * (R.x + R.width - (B.z - padding.z)),
                    ty * (R.y + R.height - (B.w - padding.w)));
}

AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const Rectf& S = m_Rect;
    const Vector2f& F = m_Offset;
    const float p = m_PixelsToUnits;
    // A scale that is not positive has no box (a stored one is refused when the sprite awakes).
    if (!(p > 0.0f) || !std::isfinite(p))
        return AABB(Vector3f(offset.x, offset.y, 0.0f), Vector3f(0.0f, 0.0f, 0.1f));
    float left = -S.width / p * 0.5f - F.x / p + offset.x;
    float right = S.width / p * 0.5f - F.x / p + offset.x;
    float bottom = -S.height / p * 0.5f - F.y / p + offset.y;
    float top = S.height / p * 0.5f - F.y / p + offset.y;
    if (flipX)
    {
        const float l = left;
        left = -right;
        right = -l;
    }
    if (flipY)
    {
        const float b = bottom;
        bottom = -top;
        top = -b;
    }
    const float minX = std::min(left, right), maxX = std::max(left, right);
    const float minY = std::min(bottom, top), maxY = std::max(bottom, top);
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.1f));
}

namespace
{
// The boundary of a triangle list: the edges used by one triangle only, chained end to start.
void OutlineFromMesh(const SharedSpriteRenderData& data, dynamic_array<Vector2f>& path)
{
    struct Edge
    {
        uint16_t from, to;
    };
    const size_t triangles = data.indices.size() / 3;
    dynamic_array<Edge> edges(kMemTempAlloc);
    std::unordered_map<uint32_t, uint32_t> counts; // unordered pair -> uses
    dynamic_array<uint32_t> order(kMemTempAlloc);
    for (size_t t = 0; t < triangles; ++t)
    {
        const uint16_t i[3] = {data.indices[t * 3], data.indices[t * 3 + 1], data.indices[t * 3 + 2]};
        for (int e = 0; e < 3; ++e)
        {
            const uint16_t a = i[e], b = i[(e + 1) % 3];
            const uint32_t key = (uint32_t(std::min(a, b)) << 16) | std::max(a, b);
            auto found = counts.find(key);
            if (found == counts.end())
            {
                counts.emplace(key, 1u);
                edges.push_back({a, b}); // the first occurrence keeps its direction
            }
            else
                ++found->second;
        }
    }
    dynamic_array<Edge> boundary(kMemTempAlloc);
    for (const Edge& e : edges)
    {
        const uint32_t key = (uint32_t(std::min(e.from, e.to)) << 16) | std::max(e.from, e.to);
        if (counts[key] == 1)
            boundary.push_back(e);
    }
    for (size_t k = 1; k < boundary.size(); ++k)
        for (size_t j = k; j < boundary.size(); ++j)
            if (boundary[j].from == boundary[k - 1].to)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
    path.clear();
    for (const Edge& e : boundary)
        if (e.from < data.vertices.size())
            path.push_back(Vector2f(data.vertices[e.from].pos.x, data.vertices[e.from].pos.y));
}
} // namespace

bool Sprite::GenerateOutline(int alphaTolerance, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                             int extrude, float detail)
{
    paths.clear();
    if (m_IsPolygon)
    {
        SharedSpriteRenderData& shared = m_RD.GetSharedData();
        shared.AddRef();
        dynamic_array<Vector2f>& path = paths.emplace_back(kMemDynamicArray);
        OutlineFromMesh(shared, path);
        shared.Release(kMemSprites);
        return true;
    }
    const uint32_t useExtrude = extrude < 0 ? m_Extrude : uint32_t(extrude);
    GenerateOutlineFromTexture(m_RD.texture.Resolve(), m_Rect, m_Offset, alphaTolerance, holeDetection, useExtrude,
                               detail, paths);
    if (m_PixelsToUnits != 0.0f)
        for (dynamic_array<Vector2f>& path : paths)
            for (Vector2f& point : path)
                point = Vector2f(point.x / m_PixelsToUnits, point.y / m_PixelsToUnits);
    return !paths.empty();
}

void GenerateOutlineFromTexture(Texture2D* texture, const Rectf& S, const Vector2f& F, int alphaThreshold,
                                bool holeDetection, uint32_t extrude, float detail,
                                dynamic_array<dynamic_array<Vector2f>>& paths)
{
    paths.clear();
    if (texture == nullptr)
        return;
    if (!std::isfinite(S.x) || !std::isfinite(S.y) || !std::isfinite(S.width) || !std::isfinite(S.height))
        return;
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const double fx0 = std::floor(double(S.x)), fy0 = std::floor(double(S.y));
    const double fx1 = std::ceil(double(S.x) + S.width), fy1 = std::ceil(double(S.y) + S.height);
    // One pixel of overhang is tolerated (and clamped); anything further is refused.
    if (fx0 < 0 || fy0 < 0 || fx1 > double(width) + 1 || fy1 > double(height) + 1)
        return;
    const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
    const int32_t x1 = std::min(int32_t(fx1), width), y1 = std::min(int32_t(fy1), height);
    const int32_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    const float ex = float(w) / 2.0f + F.x - (S.x - float(x0));
    const float ey = float(h) / 2.0f + F.y - (S.y - float(y0));
    dynamic_array<ColorRGBA32> all(kMemTempAlloc);
    all.resize_uninitialized(size_t(width) * size_t(height));
    const bool readable = texture->IsReadable() && texture->GetPixels32(0, all.data(), int32_t(all.size()));
    dynamic_array<uint8_t> box(kMemTempAlloc);
    if (readable)
    {
        box.resize_uninitialized(size_t(w) * size_t(h) * 4);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(&box[size_t(row) * size_t(w) * 4], &all[size_t(y0 + row) * size_t(width) + size_t(x0)],
                        size_t(w) * 4);
    }
    // Unreadable pixels: the tracer logs the outline error and gives no path.
    GenerateSpriteOutlinePaths(readable ? box.data() : nullptr, w, h, alphaThreshold, holeDetection,
                               int(std::min<uint32_t>(extrude, 32)), detail, Vector2f(ex, ey), 1.0f, paths);
}

void MarkAllSpritesForRebuild()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Sprite>(), sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().rebuild = true;
}

// ---- Creation ------------------------------------------------------------------------------------

namespace
{
void LogCreationError(const Texture2D& texture, const std::string& text)
{
    LogMessage(FormatString("Could not create a sprite of texture '%s': %s", texture.GetName(), text.c_str()).c_str(),
               0, "", __LINE__, kLogModeError, texture.GetInstanceID());
}

bool RectInsideTexture(const Rectf& r, const Texture2D& texture)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= float(texture.GetDataWidth()) &&
           r.y + r.height <= float(texture.GetDataHeight());
}

void FillQuad(SharedSpriteRenderData& data, float left, float bottom, float right, float top)
{
    data.vertices.clear();
    data.indices.clear();
    const Vector2f corners[4] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (const Vector2f& c : corners)
        data.vertices.push_back(SpriteVertex{Vector3f(c.x, c.y, 0.0f), Vector2f(0, 0)});
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        data.indices.push_back(i);
}
} // namespace

bool InitializeSprite(Sprite& sprite, Texture2D& texture, const SpriteCreationSettings& s)
{
    if (!RectInsideTexture(s.rect, texture))
    {
        LogCreationError(texture, FormatString("the rectangle (%g, %g, %g, %g) does not lie inside the %d x %d texture",
                                               s.rect.x, s.rect.y, s.rect.width, s.rect.height, texture.GetDataWidth(),
                                               texture.GetDataHeight()));
        return false;
    }
    if (!(s.pixelsPerUnit > 0.0f) || !std::isfinite(s.pixelsPerUnit))
    {
        LogCreationError(texture, FormatString("pixels per unit must be positive (%g)", s.pixelsPerUnit));
        return false;
    }
    const Rectf& r = s.rect;
    const float p = s.pixelsPerUnit;
    const Vector2f pivotPixels(r.width * s.pivot.x, r.height * s.pivot.y);
    dynamic_array<Vector2f> traced(kMemTempAlloc);
    dynamic_array<uint16_t> tracedIndices(kMemTempAlloc);
    if (s.meshType == kSpriteMeshTight)
    {
        if (!texture.IsReadable())
        {
            LogCreationError(texture, "a tight mesh needs the texture's pixels, and it is not readable");
            return false;
        }
        const int32_t x0 = int32_t(std::floor(r.x)), y0 = int32_t(std::floor(r.y));
        const int32_t w = int32_t(std::ceil(r.x + r.width)) - x0, h = int32_t(std::ceil(r.y + r.height)) - y0;
        dynamic_array<ColorRGBA32> all(kMemTempAlloc);
        all.resize_uninitialized(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()));
        if (!texture.GetPixels32(0, all.data(), int32_t(all.size())))
        {
            LogCreationError(texture, "its pixels could not be read");
            return false;
        }
        dynamic_array<uint8_t> box(kMemTempAlloc);
        box.resize_uninitialized(size_t(w) * size_t(h) * 4);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(&box[size_t(row) * size_t(w) * 4],
                        &all[size_t(y0 + row) * size_t(texture.GetDataWidth()) + size_t(x0)], size_t(w) * 4);
        SpriteOutlineGenerator generator;
        const int32_t extrude = int32_t(std::clamp<uint32_t>(s.extrude, 1, 32));
        GenerateSpriteOutline(generator, box.data(), w, h, s.alphaThreshold, true, extrude, 1, 0.75f, 1.0f);
        if (!TriangulateSpriteOutline(generator.paths, traced, tracedIndices, false))
        {
            traced.clear();
            tracedIndices.clear();
        }
        // The traced outline lies on the box's pixel corners; keep it inside the rectangle.
        for (Vector2f& v : traced)
            v = Vector2f(std::clamp(v.x + float(x0) - r.x, 0.0f, r.width),
                         std::clamp(v.y + float(y0) - r.y, 0.0f, r.height));
    }

    sprite.SetRect(r);
    sprite.SetPivot(s.pivot);
    sprite.SetOffset(Vector2f((s.pivot.x - 0.5f) * r.width, (s.pivot.y - 0.5f) * r.height));
    sprite.SetBorder(s.border);
    sprite.SetPixelsToUnits(p);
    sprite.SetExtrude(s.extrude);
    sprite.SetIsPolygon(false);
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.texture = PPtr<Texture2D>(texture.GetInstanceID());
    rd.alphaTexture = PPtr<Texture2D>();
    rd.textureRect = r;
    rd.textureRectOffset = Vector2f(0, 0);
    rd.settingsRaw = s.meshType == kSpriteMeshFullRect || traced.empty() ? kSpriteMeshTypeFullRectBit : 0u;
    // Positions are units relative to the pivot; texture pixels are position * p + pivot pixel.
    rd.uvTransform = Vector4f(p, r.x + pivotPixels.x, p, r.y + pivotPixels.y);
    rd.Unshare();
    SharedSpriteRenderData& data = rd.GetSharedData();
    if (traced.empty())
        FillQuad(data, -pivotPixels.x / p, -pivotPixels.y / p, (r.width - pivotPixels.x) / p,
                 (r.height - pivotPixels.y) / p);
    else
    {
        data.vertices.clear();
        for (const Vector2f& v : traced)
            data.vertices.push_back(
                SpriteVertex{Vector3f((v.x - pivotPixels.x) / p, (v.y - pivotPixels.y) / p, 0.0f), Vector2f(0, 0)});
        data.indices.assign(tracedIndices.begin(), tracedIndices.end());
    }
    rd.UpdateUVs(true, sprite.GetPivot(), sprite.GetRect());
    return true;
}

Sprite* CreatePackedSprite(Texture2D& atlas, const SpriteCreationSettings& s, const Rectf& textureRect,
                           const Vector2f& textureRectOffset, const char* name)
{
    const Rectf& r = s.rect;
    const Rectf& t = textureRect;
    const Vector2f& o = textureRectOffset;
    if (!RectInsideTexture(t, atlas) || !(o.x >= 0.0f) || !(o.y >= 0.0f) || o.x + t.width > r.width ||
        o.y + t.height > r.height)
    {
        LogCreationError(atlas, FormatString("the packed rectangle (%g, %g, %g, %g) at (%g, %g) does not fit the "
                                             "%g x %g sprite inside the %d x %d atlas",
                                             t.x, t.y, t.width, t.height, o.x, o.y, r.width, r.height,
                                             atlas.GetDataWidth(), atlas.GetDataHeight()));
        return nullptr;
    }
    if (!(s.pixelsPerUnit > 0.0f) || !std::isfinite(s.pixelsPerUnit))
    {
        LogCreationError(atlas, FormatString("pixels per unit must be positive (%g)", s.pixelsPerUnit));
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    const float p = s.pixelsPerUnit;
    const Vector2f pivotPixels(r.width * s.pivot.x, r.height * s.pivot.y);
    sprite->SetRect(r);
    sprite->SetPivot(s.pivot);
    sprite->SetOffset(Vector2f((s.pivot.x - 0.5f) * r.width, (s.pivot.y - 0.5f) * r.height));
    sprite->SetBorder(s.border);
    sprite->SetPixelsToUnits(p);
    sprite->SetExtrude(s.extrude);
    sprite->SetIsPolygon(false);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = PPtr<Texture2D>(atlas.GetInstanceID());
    rd.alphaTexture = PPtr<Texture2D>();
    rd.textureRect = t;
    rd.textureRectOffset = o;
    rd.settingsRaw = kSpritePackedBit | kSpritePackingModeRectangleBit | kSpriteMeshTypeFullRectBit;
    // A point of the rectangle (pixels from its corner) lies at that point - offset + the texture
    // rectangle's corner in the atlas.
    rd.uvTransform = Vector4f(p, t.x - o.x + pivotPixels.x, p, t.y - o.y + pivotPixels.y);
    rd.Unshare();
    FillQuad(rd.GetSharedData(), (o.x - pivotPixels.x) / p, (o.y - pivotPixels.y) / p,
             (o.x + t.width - pivotPixels.x) / p, (o.y + t.height - pivotPixels.y) / p);
    rd.UpdateUVs(true, sprite->GetPivot(), sprite->GetRect());
    if (name != nullptr)
        sprite->SetName(name);
    sprite->AwakeAfterLoad(kAwakeFromLoadDefault);
    return sprite;
}

Sprite* CreateSprite(Texture2D& texture, const SpriteCreationSettings& settings, const char* name)
{
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    if (!InitializeSprite(*sprite, texture, settings))
    {
        Object::Destroy(sprite);
        return nullptr;
    }
    if (name != nullptr)
        sprite->SetName(name);
    sprite->AwakeAfterLoad(kAwakeFromLoadDefault);
    return sprite;
}
