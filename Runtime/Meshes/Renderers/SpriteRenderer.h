#pragma once
// SpriteRenderer (class 212, renderer type 3): draws one Sprite with a tint colour and optional
// mirroring on x and y. It caches the resolved sprite and sits in the sprite's user list, keeps the
// sprite's textures in its own property sheet ("_MainTex", "_MainTex_TexelSize", "_AlphaTex"),
// switches "ETC1_EXTERNAL_ALPHA" on its materials when the sprite has a separate alpha texture,
// and reports the sprite's box as its local bounds. Sprite geometry has no device buffers: every
// draw streams it through the device's dynamic vertex buffer, one sprite per draw or many sprites
// moved to world space by geometry jobs and drawn with one call.
//
//     SpriteRenderer* r = go->AddComponent<SpriteRenderer>();
//     r->SetSprite(sprite->GetInstanceID());
//     r->SetColor(ColorRGBAf(1, 0.5f, 0.5f, 1));
//     r->SetFlipX(true);
//
// The flatten handlers for renderer type 3 are installed with the class. Main thread only, except
// the job handler (reads only) and the batch geometry jobs (write their part of one chunk).

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Textures/Sprites/Sprite.h"

class PageAllocatorCursor;
class RenderNodeQueue;
struct RenderNode;

// The kind data of a sprite render node (from the queue's page allocator; no destructor).
struct SpriteRenderNodeData
{
    SharedSpriteRenderData* shared; // one reference, or null for a sprite without geometry
    uint8_t flipX;
    uint8_t flipY;
    ColorRGBAf color;
};

class SpriteRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(SpriteRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void UpdateLocalAABB() override;
    void UpdateTransformData() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    // The defaults of a component added at run time: one slot with the sprites' default material.
    void SmartReset();

    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetSprite() const { return m_Sprite.Resolve(); }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void SetSprite(int32_t spriteInstanceID);
    void UpdateCachedSprite();
    void ForgetSprite() { m_CachedSprite = nullptr; }
    // The cached sprite's geometry with one more reference; null without geometry.
    SharedSpriteRenderData* AcquireSpriteRenderData() const;
    void SetupMaterialProperties();

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    void SetFlipX(bool flip);
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipY(bool flip);

    bool IsTransformOrBoundsDirty() const { return m_TransformDirty != 0 || m_BoundsDirty != 0; }
    // Fills the kind fields of a node whose basic data is written; false when no page was had.
    bool FinishRenderNode(RenderNode& node, PageAllocatorCursor& cursor);

    static void InitializeClass();

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
    bool m_FlipX;
    bool m_FlipY;
    Sprite* m_CachedSprite;
    SpriteUserNode m_UserNode;
};

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
}

void RegisterClass_SpriteRenderer();

// ---- Drawing -------------------------------------------------------------------------------------

// The vertex layouts sprites are drawn with, by the channels the pass reads: position, colour and
// uv0 (13), plus normal (15), plus tangent (141), plus both (143).
uint32_t GetSpriteChannelMask(uint32_t passChannels);
// What a rect transform added beside a sprite renderer takes from its sprite (the shape of
// RectTransform's sprite query, installed by the engine start-up): -1 without a sprite renderer,
// 0 when its sprite does not resolve, 1 with the sprite's pixel rect, pixels per unit and the
// minimum corner of its local bounds.
int32_t QuerySpriteLayoutForRectTransform(GameObject& gameObject, float& rectWidth, float& rectHeight,
                                          float& pixelsPerUnit, Vector2f& boundsMin);
uint32_t GetSpriteVertexStride(uint32_t channelMask);
// Writes the vertices (positions through the matrix, colour, uv, a normal of (0, 0, -1) and a
// tangent of (1, 0, 0, -1) as the mask asks) and the indices plus indexOffset; advances both
// pointers.
void FillSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channelMask, const Matrix4x4f& matrix,
                        const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, ColorRGBA32 color, uint32_t indexOffset);
// The draw colour: r, g and b through the sRGB-to-linear curve in linear colour space.
ColorRGBA32 SpriteDrawColor(const ColorRGBAf& color, bool linear);

// How many of the sprites (by their index counts, in order) the next batch takes: it closes
// before a sprite that would bring its index total above 31999 (its first sprite is always
// taken) and after the sprite that opens its 128th group of 64.
uint32_t CountSpritesInBatch(const uint32_t* indexCounts, uint32_t count);

// Node callbacks; `items` of the batched draw is an array of `count` RenderNodeBatchItem (the
// sub-mesh is ignored: a sprite has one).
void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t subMesh);
void DrawSpriteRenderNodesBatched(const RenderNodeQueue& queue, const void* items, uint32_t count, void* passState);
void ReleaseSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
