#pragma once
// Sprite (class 213): a rectangle cut out of a Texture2D (possibly moved, mirrored or turned in a
// packed atlas) with the geometry to draw it: vertices relative to the pivot in world units, a
// triangle list, the pixels-per-unit scale, a nine-slice border and an optional texture that holds
// the alpha. The geometry lives in a counted SharedSpriteRenderData that copies of the sprite and
// render nodes share; writers unshare it first. Vertex UVs are never stored: they are computed
// from the positions when the sprite awakes (and again after textures were reloaded).
//
//     SpriteCreationSettings settings;
//     settings.rect = Rectf(0, 0, 32, 32);
//     settings.meshType = kSpriteMeshTight;           // traced from the texture's alpha
//     Sprite* sprite = CreateSprite(*texture, settings, "ship");
//     AABB box = sprite->GetBounds(Vector2f(0, 0), false, false);
//
// Renderers that draw a sprite sit in its user list; destroying the sprite tells each to forget
// it. Main thread only, except the shared render data's reference count.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Polygon2D.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Serialize/TransferBase.h"

class Texture2D;

struct SpriteVertex
{
    Vector3f pos; // world units, relative to the pivot
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 12; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", 0x200000);
        // The older layout stored the texture coordinates too; they hold until the sprite awakes.
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv");
    }
};

// The geometry render nodes capture: allocated with the "Sprites" label, reference count 1.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();
    ~SharedSpriteRenderData() override;

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
};
SharedSpriteRenderData* NewSharedSpriteRenderData();

// Packing word bits.
enum : uint32_t
{
    kSpritePackedBit = 1,
    kSpritePackingModeRectangleBit = 2,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xF,
    // The mesh type the sprite was made with (not read by drawing): set for full-rectangle meshes.
    kSpriteMeshTypeFullRectBit = 1u << 6,
};

struct SpriteRenderData
{
    SpriteRenderData();
    ~SpriteRenderData();
    // Copies share the geometry block (one more reference); the first write unshares it.
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData& other);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw;
    Vector4f uvTransform; // x scale, x offset, y scale, y offset
    bool rebuild;         // not stored: UVs are due

    // The geometry block, made empty when there is none.
    SharedSpriteRenderData& GetSharedData();
    const SharedSpriteRenderData* PeekSharedData() const { return m_Shared; }
    // Copy-on-write: afterwards this sprite holds the only reference.
    void Unshare();
    // Recomputes the vertex UVs when due (or forced) and the texture resolves; clears the flag.
    void UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    uint32_t GetPackingRotation() const
    {
        return (settingsRaw >> kSpritePackingRotationShift) & kSpritePackingRotationMask;
    }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedSpriteRenderData* m_Shared;
};

// A renderer's link in a sprite's user list: a circular list with the sprite's sentinel.
struct SpriteUserNode
{
    SpriteUserNode* next = nullptr;
    SpriteUserNode* prev = nullptr;
    void* owner = nullptr;
    void (*forget)(void* owner) = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// How a sprite is made: mesh type full rectangle (a quad) or tight (traced from the alpha).
enum SpriteMeshType : int32_t
{
    kSpriteMeshFullRect = 0,
    kSpriteMeshTight = 1,
};

struct SpriteCreationSettings
{
    Rectf rect;                            // pixels of the texture
    Vector2f pivot = Vector2f(0.5f, 0.5f); // relative to the rectangle
    float pixelsPerUnit = 100.0f;
    uint32_t extrude = 1;
    SpriteMeshType meshType = kSpriteMeshTight;
    Vector4f border = Vector4f(0, 0, 0, 0); // left, bottom, right, top
    int32_t alphaThreshold = 0;             // tight meshes: pixels whose alpha exceeds it are solid
};

class Sprite : public NamedObject, public SpriteOutlineSource
{
    QUELLIN_OBJECT_CLASS(Sprite, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Sprite(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    bool IsPacked() const { return (m_RD.settingsRaw & kSpritePackedBit) != 0; }
    // Packed tightly: the texture rectangle does not describe the sprite's pixels.
    bool IsTightlyPacked() const { return (m_RD.settingsRaw & 3u) == 1u; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    // Setters for creation and tests; they do not recompute anything.
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    void SetExtrude(uint32_t extrude) { m_Extrude = extrude; }
    void SetIsPolygon(bool polygon) { m_IsPolygon = polygon; }

    // Left, bottom, right, top padding in pixels.
    Vector4f GetPadding() const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // Left + right and bottom + top border.
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // The sprite's box in units; z extent 0.1.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;

    // Outline in units relative to the pivot: from the mesh for polygon sprites, else traced from
    // the texture's alpha. extrude < 0 takes the sprite's own.
    bool GenerateOutline(int alphaTolerance, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                         int extrude, float detail) override;

    // The user list (sprite renderers that draw this sprite).
    void AddUser(SpriteUserNode& node);
    size_t GetUserCount() const;

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    Vector2f m_Pivot;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    uint32_t m_Extrude;
    bool m_IsPolygon;
    SpriteUserNode m_Users; // sentinel
};

// Traces the alpha of the texture inside rect (plus the one-pixel tolerance), shifted to the
// pivot (pixels); nothing for an unresolved texture, a refused box or unreadable pixels.
void GenerateOutlineFromTexture(Texture2D* texture, const Rectf& rect, const Vector2f& offset, int alphaThreshold,
                                bool holeDetection, uint32_t extrude, float detail,
                                dynamic_array<dynamic_array<Vector2f>>& paths);

// Sets the rebuild flag of every live sprite (after textures were reloaded).
void MarkAllSpritesForRebuild();

// Makes a sprite of the texture: a quad for full-rectangle meshes, the triangulated outline of the
// alpha for tight ones (a quad when nothing is solid). Null, with one logged error, for a
// rectangle outside the texture, a pixels-per-unit value that is not positive, or a tight mesh of
// a texture whose pixels cannot be read.
Sprite* CreateSprite(Texture2D& texture, const SpriteCreationSettings& settings, const char* name);
// The same, filling an existing sprite; false (sprite unchanged) on the refusals above.
bool InitializeSprite(Sprite& sprite, Texture2D& texture, const SpriteCreationSettings& settings);
// A sprite packed into an atlas as a rectangle, unturned: `settings.rect` is the sprite's
// rectangle in its source image (pixels of that image), `textureRect` where its pixels lie in
// `atlas`, `textureRectOffset` that place's corner inside the rectangle (the transparent margins
// cut off on the left and bottom). The mesh is a quad over the packed pixels; the mesh type and
// extrude of the settings are not used. Null, with one logged error, for a texture rectangle
// outside the atlas or larger than the sprite's, or a pixels-per-unit value that is not positive.
Sprite* CreatePackedSprite(Texture2D& atlas, const SpriteCreationSettings& settings, const Rectf& textureRect,
                           const Vector2f& textureRectOffset, const char* name);

void RegisterClass_Sprite();

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    if (!transfer.IsRemapPPtrTransfer())
    {
        Unshare();
        SharedSpriteRenderData& shared = GetSharedData();
        transfer.Transfer(shared.vertices, "vertices");
        transfer.Transfer(shared.indices, "indices");
        transfer.Align();
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", 0x200000);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", 0x200000);
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    transfer.Transfer(m_Border, "m_Border", 0x200000);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot", 0x200000);
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}
