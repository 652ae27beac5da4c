#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Memory/PageAllocatorCursor.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS_FULL(SpriteRenderer, 212, "", false, &SpriteRenderer::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

namespace
{
enum : uint32_t
{
    kSpriteRendererType = 3,
    kSpriteMaskBasic = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0),
    kBatchIndexLimit = 31999,
    kGroupSprites = 64,
    kBatchGroups = 128,
};

const char* const kAlphaKeyword = "ETC1_EXTERNAL_ALPHA";

SpriteRenderer* AsSpriteRenderer(BaseRenderer* renderer)
{
    return dynamic_cast<SpriteRenderer*>(renderer);
}

void ForgetSpriteOfRenderer(void* owner)
{
    static_cast<SpriteRenderer*>(owner)->ForgetSprite();
}

BaseRenderer* CurrentRenderer(const RenderNodeJobContext& context)
{
    return context.source[context.indices[context.position]].renderer;
}

void ReleaseMaterials(RenderNode& node)
{
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    for (int32_t m = 0; m < node.materialCount && hooks.release != nullptr; ++m)
        if (node.materials[m].materialData != nullptr)
            hooks.release(node.materials[m].materialData);
}

template<bool kJob>
void FlattenSpriteRenderers(RenderNodeJobContext& context)
{
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* base = CurrentRenderer(context);
        if (base == nullptr || base->GetRendererType() != kSpriteRendererType)
            return;
        SpriteRenderer* renderer = AsSpriteRenderer(base);
        if (renderer == nullptr)
        {
            if (kJob)
                context.Defer();
            else
            {
                const RenderNodeRequest request = {base, RenderNodeLODFade(context), context.nextNodeIndex,
                                                   context.cursor};
                const int32_t index = base->AddAsRenderNode(*context.queue, request);
                if (index != -1)
                    context.nextNodeIndex = static_cast<uint32_t>(index) + 1;
            }
            continue;
        }
        Sprite* sprite = renderer->GetCachedSprite();
        if (sprite == nullptr)
            continue;
        if (kJob)
        {
            // UV rebuilds and transform refreshes change objects: main thread.
            if (sprite->GetRenderData().rebuild || renderer->IsTransformOrBoundsDirty())
            {
                context.Defer();
                continue;
            }
        }
        else
        {
            sprite->GetRenderData().UpdateUVs(false, sprite->GetPivot(), sprite->GetRect());
            renderer->RefreshTransformData();
        }
        RenderNode& node = context.nodes[context.nextNodeIndex];
        FlattenBasicData(*renderer, node, RenderNodeLODFade(context));
        ClearProbeUsage(node);
        node.lightProbeTetrahedron = -1;
        if (!FlattenSharedMaterialData(*renderer, *context.cursor, node, kJob))
        {
            if (kJob)
                context.Defer();
            continue;
        }
        if (!renderer->FinishRenderNode(node, *context.cursor))
        {
            ReleaseMaterials(node);
            continue;
        }
        node.batchingFlags = 1;
        ++context.nextNodeIndex;
    }
}

float SRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

VertexDeclaration* SpriteDeclaration(uint32_t mask, uint32_t& outAvailable)
{
    VertexChannelsLayout layout = {};
    BuildVertexChannelsLayout(mask, kDefaultChannelFormats, layout);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    outAvailable = format != nullptr ? format->GetAvailableChannels() : mask;
    return format != nullptr ? format->GetVertexFormat(mask, nullptr) : nullptr;
}

uint32_t PassChannels(const void* passState)
{
    return passState != nullptr ? static_cast<const MeshDrawPassState*>(passState)->channels : kSpriteMaskBasic;
}

Matrix4x4f FlipMatrix(const Matrix4x4f& base, bool flipX, bool flipY)
{
    Matrix4x4f m = base;
    const float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
    for (int row = 0; row < 4; ++row)
    {
        m.Get(row, 0) *= sx;
        m.Get(row, 1) *= sy;
    }
    return m;
}

// ---- Batches --------------------------------------------------------------------------------------

// A sprite of a batch: its geometry, its world matrix (the node's, or a mirrored copy) and its
// colour, already converted.
struct BatchSprite
{
    const SharedSpriteRenderData* shared;
    const Matrix4x4f* matrix;
    ColorRGBA32 color;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct BatchGroup
{
    uint32_t firstSprite;
    uint32_t spriteCount;
    uint32_t firstVertex;
};

// One batch's buffer: its groups and the job entries, freed by the jobs' release. The sprites
// belong to the drawing call, which waits for the batch's jobs before it gathers the next batch.
struct SpriteBatch
{
    uint32_t channelMask;
    const BatchSprite* sprites;
    BatchGroup* groups;
    DynamicVBOGeometryJobData* entries;
    DynamicVBOGeometryJobSet jobSet;
};

// Position, colour and uv: the layout nearly every sprite shader reads.
struct BasicSpriteVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(BasicSpriteVertex) == 24, "the basic sprite vertex is 24 bytes");

inline void FillBasicSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, const float* m,
                                    const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                    uint32_t indexCount, ColorRGBA32 color, uint32_t indexOffset)
{
    BasicSpriteVertex* out = reinterpret_cast<BasicSpriteVertex*>(vertexOut);
#if defined(__SSE2__)
    // Lane k is the scalar sum of component k in the same order (x term, + y term, + z term, +
    // translation), so the bits are the same; position and colour leave in one store.
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    uint32_t colorBits;
    std::memcpy(&colorBits, &color, sizeof(colorBits));
    const __m128 colorLane = _mm_castsi128_ps(_mm_cvtsi32_si128(int32_t(colorBits)));
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& p = vertices[i].pos;
        const __m128 xy = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y)));
        const __m128 position = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(c2, _mm_set1_ps(p.z))), c3);
        const __m128 zColor = _mm_shuffle_ps(position, colorLane, _MM_SHUFFLE(0, 0, 2, 2));
        _mm_storeu_ps(&out[i].x, _mm_shuffle_ps(position, zColor, _MM_SHUFFLE(2, 0, 1, 0)));
        std::memcpy(&out[i].u, &vertices[i].uv, sizeof(Vector2f));
    }
#else
    // Field by field into the chunk: a whole record built first and copied would wait on its own
    // partial stores.
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& p = vertices[i].pos;
        out[i].x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        out[i].y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        out[i].z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        out[i].color = color;
        out[i].u = vertices[i].uv.x;
        out[i].v = vertices[i].uv.y;
    }
#endif
    vertexOut += size_t(vertexCount) * sizeof(BasicSpriteVertex);
    RebaseBatchIndices(indexOut, indices, indexCount, uint16_t(indexOffset));
    indexOut += indexCount;
}

void FillSpriteBatchGroup(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    const SpriteBatch& batch = *static_cast<const SpriteBatch*>(set->userData);
    const DynamicVBOGeometryJobData& entry = set->entries[index];
    if (entry.vertexData == nullptr || entry.indexData == nullptr)
        return;
    const BatchGroup& group = batch.groups[index];
    uint8_t* vertexOut = static_cast<uint8_t*>(entry.vertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(entry.indexData);
    uint32_t firstVertex = group.firstVertex;
    const bool basic = batch.channelMask == kSpriteMaskBasic;
    for (uint32_t s = 0; s < group.spriteCount; ++s)
    {
        const BatchSprite& sprite = batch.sprites[group.firstSprite + s];
        // The matrices stay in their nodes, far apart: the ones a few sprites ahead are asked for
        // while this one is written.
        if (s + 4 < group.spriteCount)
        {
            const float* ahead = batch.sprites[group.firstSprite + s + 4].matrix->GetPtr();
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 15);
        }
        if (basic)
            FillBasicSpriteGeometry(vertexOut, indexOut, sprite.matrix->GetPtr(), sprite.shared->vertices.data(),
                                    sprite.vertexCount, sprite.shared->indices.data(), sprite.indexCount, sprite.color,
                                    firstVertex);
        else
            FillSpriteGeometry(vertexOut, indexOut, batch.channelMask, *sprite.matrix, sprite.shared->vertices.data(),
                               sprite.vertexCount, sprite.shared->indices.data(), sprite.indexCount, sprite.color,
                               firstVertex);
        firstVertex += sprite.vertexCount;
    }
}

void ReleaseSpriteBatch(DynamicVBOGeometryJobSet* set)
{
    SpriteBatch* batch = static_cast<SpriteBatch*>(set->userData);
    if (batch != nullptr)
        LabeledFree(batch, kMemTempJobAlloc);
}

// One allocation holds the batch, its groups and the job entries.
SpriteBatch* NewSpriteBatch(uint32_t groupCount)
{
    const size_t head = (sizeof(SpriteBatch) + 15) & ~size_t(15);
    const size_t groups = (sizeof(BatchGroup) * groupCount + 15) & ~size_t(15);
    const size_t entries = sizeof(DynamicVBOGeometryJobData) * groupCount;
    uint8_t* block =
        static_cast<uint8_t*>(LabeledMalloc(head + groups + entries, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    SpriteBatch* batch = new (block) SpriteBatch();
    batch->groups = reinterpret_cast<BatchGroup*>(block + head);
    batch->entries = reinterpret_cast<DynamicVBOGeometryJobData*>(block + head + groups);
    return batch;
}
} // namespace

// ---- SpriteRenderer --------------------------------------------------------------------------------

void SpriteRenderer::InitializeClass()
{
    RegisterRenderNodeKindHandlers(kSpriteRendererType, &FlattenSpriteRenderers<false>, &FlattenSpriteRenderers<true>);
}

SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kSpriteRendererType, label, mode)
    , m_Color(1, 1, 1, 1)
    , m_FlipX(false)
    , m_FlipY(false)
    , m_CachedSprite(nullptr)
{
    m_UserNode.owner = this;
    m_UserNode.forget = &ForgetSpriteOfRenderer;
    SetShadowCastingMode(0);
    SetReceiveShadows(false);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

SpriteRenderer::~SpriteRenderer()
{
    m_UserNode.Unlink();
    if (m_Data.m_CustomProperties != nullptr)
    {
        m_Data.m_CustomProperties->Release(kMemShader);
        m_Data.m_CustomProperties = nullptr;
    }
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    m_UserNode.Unlink();
    m_CachedSprite = nullptr;
    Super::CleanupBeforeDestroy();
}

void SpriteRenderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    SetDirty();
    SetupMaterialProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::SmartReset()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    SetMaterialCount(1);
    SetMaterial(settings != nullptr ? settings->GetSpritesDefaultMaterial(false) : 0, 0);
}

void SpriteRenderer::SetSprite(int32_t spriteInstanceID)
{
    if (spriteInstanceID == m_Sprite.GetInstanceID())
        return;
    m_Sprite = PPtr<Sprite>(spriteInstanceID);
    SetDirty();
    SetupMaterialProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    SetDirty();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    SetDirty();
}

void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = m_Sprite.Resolve();
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    MarkTransformDirty();
    SetDirty();
    m_UserNode.Unlink();
    if (sprite != nullptr)
        sprite->AddUser(m_UserNode);
}

SharedSpriteRenderData* SpriteRenderer::AcquireSpriteRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData& data = m_CachedSprite->GetRenderData().GetSharedData();
    if (data.vertices.empty() || data.indices.empty())
        return nullptr;
    data.AddRef();
    return &data;
}

void SpriteRenderer::SetupMaterialProperties()
{
    Sprite* sprite = m_Sprite.Resolve();
    if (sprite == nullptr)
        return;
    ShaderPropertySheet*& sheet = m_Data.m_CustomProperties;
    if (sheet == nullptr)
        sheet =
            new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
    else if (sheet->GetRefCount() != 1)
    {
        // Nodes of the frame may still read the old sheet: write a copy.
        ShaderPropertySheet* copy =
            new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader, *sheet);
        sheet->Release(kMemShader);
        sheet = copy;
    }
    sheet->ReserveProperties(4);
    const SpriteRenderData& rd = sprite->GetRenderData();
    Texture2D* texture = rd.texture.Resolve();
    static const FastPropertyName kMainTex("_MainTex");
    static const FastPropertyName kMainTexTexelSize("_MainTex_TexelSize");
    static const FastPropertyName kAlphaTex("_AlphaTex");
    if (texture != nullptr)
    {
        float tx = 0, ty = 0;
        texture->GetUnscaledTexelSize(tx, ty);
        sheet->SetTextureID(kMainTex, texture->GetUnscaledTextureID(), kTexDim2D, 0);
        sheet->SetVector(kMainTexTexelSize,
                         Vector4f(tx, ty, float(texture->GetDataWidth()), float(texture->GetDataHeight())), 0);
    }
    else
    {
        sheet->SetTextureID(kMainTex, 0, kTexDim2D, 0);
        sheet->SetVector(kMainTexTexelSize, Vector4f(0, 0, 0, 0), 0);
    }
    Texture2D* alpha = rd.alphaTexture.Resolve();
    if (alpha != nullptr)
        sheet->SetTextureID(kAlphaTex, alpha->GetUnscaledTextureID(), kTexDim2D, 0);
    sheet->ComputeHash();
    for (int32_t i = 0; i < GetMaterialCount(); ++i)
        if (Material* material = GetSharedMaterial(i))
        {
            if (alpha != nullptr)
                material->EnableKeyword(kAlphaKeyword);
            else
                material->DisableKeyword(kAlphaKeyword);
        }
}

void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_Sprite.Resolve();
    m_Data.m_LocalAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY)
                                           : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateTransformData()
{
    if (m_TransformDirty != 0)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            m_Data.m_WorldMatrix = t->GetLocalToWorldMatrix();
        else
            m_Data.m_WorldMatrix.SetIdentity();
        m_Data.m_TransformType = (m_Data.m_WorldMatrix.ComputeScaleType(1e-5f) & ~7) | 2;
    }
    if (m_BoundsDirty != 0)
        UpdateLocalAABB();
    TransformAABBByCorners(m_Data.m_LocalAABB, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
}

bool SpriteRenderer::FinishRenderNode(RenderNode& node, PageAllocatorCursor& cursor)
{
    auto* data = static_cast<SpriteRenderNodeData*>(cursor.Allocate(sizeof(SpriteRenderNodeData)));
    if (data == nullptr)
        return false;
    data->shared = AcquireSpriteRenderData();
    data->flipX = m_FlipX ? 1 : 0;
    data->flipY = m_FlipY ? 1 : 0;
    data->color = m_Color;
    node.kindData = data;
    node.drawOne = &DrawSpriteRenderNode;
    node.drawBatch = &DrawSpriteRenderNodesBatched;
    node.cleanup = &ReleaseSpriteRenderNode;
    return true;
}

int32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (GetMaterialCount() >= 2)
    {
        GameObject* go = GetGameObjectPtr();
        LogMessage(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                                "reset the SpriteRenderer's material list.",
                                go != nullptr ? go->GetName() : "")
                       .c_str(),
                   0, "", __LINE__, kLogModeWarning, GetInstanceID());
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    const int32_t index = Super::AddAsRenderNode(queue, request);
    if (index >= 0 && !FinishRenderNode(queue.GetNode(uint32_t(index)), *request.cursor))
        queue.GetNode(uint32_t(index)).kindData = nullptr;
    return index;
}

// ---- Drawing -------------------------------------------------------------------------------------

uint32_t GetSpriteChannelMask(uint32_t passChannels)
{
    const uint32_t index =
        2 * ((passChannels >> kShaderChannelTangent) & 1u) + ((passChannels >> kShaderChannelNormal) & 1u);
    static const uint32_t kMasks[4] = {13, 15, 141, 143};
    return kMasks[index];
}

uint32_t GetSpriteVertexStride(uint32_t channelMask)
{
    return CalculateVertexStride(channelMask, kDefaultChannelFormats, nullptr);
}

ColorRGBA32 SpriteDrawColor(const ColorRGBAf& color, bool linear)
{
    ColorRGBAf c = color;
    if (linear)
    {
        c.r = SRGBToLinear(c.r);
        c.g = SRGBToLinear(c.g);
        c.b = SRGBToLinear(c.b);
    }
    return ColorRGBA32(c);
}

namespace
{
// The four layouts' offsets (position, normal, colour, uv0, tangent) and strides, fixed by the
// default channel formats.
struct SpriteLayout
{
    uint32_t position, normal, color, uv, tangent, stride;
};

const SpriteLayout& LayoutOf(uint32_t channelMask)
{
    static const SpriteLayout kLayouts[4] = {
        {0, 0, 12, 16, 0, 24}, {0, 12, 24, 28, 0, 36}, {0, 0, 12, 16, 24, 40}, {0, 12, 24, 28, 36, 52}};
    const uint32_t index =
        ((channelMask >> kShaderChannelTangent) & 1u) * 2 + ((channelMask >> kShaderChannelNormal) & 1u);
    return kLayouts[index];
}

inline void StoreFloats(uint8_t* to, float a, float b, float c)
{
    const float v[3] = {a, b, c};
    std::memcpy(to, v, sizeof(v));
}
} // namespace

void FillSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channelMask, const Matrix4x4f& matrix,
                        const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, ColorRGBA32 color, uint32_t indexOffset)
{
    const float* m = matrix.GetPtr();
    if (channelMask == kSpriteMaskBasic)
    {
        FillBasicSpriteGeometry(vertexOut, indexOut, m, vertices, vertexCount, indices, indexCount, color, indexOffset);
        return;
    }
    const SpriteLayout& layout = LayoutOf(channelMask);
    const bool normals = (channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool tangents = (channelMask & (1u << kShaderChannelTangent)) != 0;
    uint8_t* v = vertexOut;
    for (uint32_t i = 0; i < vertexCount; ++i, v += layout.stride)
    {
        const Vector3f& p = vertices[i].pos;
        StoreFloats(v + layout.position, m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13], m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
        if (normals)
            StoreFloats(v + layout.normal, 0.0f, 0.0f, -1.0f);
        std::memcpy(v + layout.color, &color, sizeof(ColorRGBA32));
        std::memcpy(v + layout.uv, &vertices[i].uv, sizeof(Vector2f));
        if (tangents)
        {
            const float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            std::memcpy(v + layout.tangent, t, sizeof(t));
        }
    }
    vertexOut = v;
    for (uint32_t i = 0; i < indexCount; ++i)
        indexOut[i] = uint16_t(indices[i] + indexOffset);
    indexOut += indexCount;
}

uint32_t CountSpritesInBatch(const uint32_t* indexCounts, uint32_t count)
{
    uint32_t indices = 0;
    uint32_t taken = 0;
    for (; taken < count; ++taken)
    {
        if (taken != 0 && indices + indexCounts[taken] > kBatchIndexLimit)
            break;
        indices += indexCounts[taken];
        // The sprite that opens the last group closes the batch.
        if (taken == (kBatchGroups - 1) * kGroupSprites)
            return taken + 1;
    }
    return taken;
}

void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const SpriteRenderNodeData*>(node.kindData);
    if (data == nullptr || data->shared == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const SharedSpriteRenderData& shared = *data->shared;
    const uint32_t mask = GetSpriteChannelMask(PassChannels(passState));
    const uint32_t stride = GetSpriteVertexStride(mask);
    const uint32_t vertexCount = uint32_t(shared.vertices.size());
    const uint32_t indexCount = uint32_t(shared.indices.size());
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    if (!vbo->GetChunk(stride, vertexCount, indexCount, 0, &chunk) || chunk.vertexData == nullptr ||
        chunk.indexData == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f matrix = FlipMatrix(identity, data->flipX != 0, data->flipY != 0);
    uint8_t* vertexOut = static_cast<uint8_t*>(chunk.vertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(chunk.indexData);
    FillSpriteGeometry(vertexOut, indexOut, mask, matrix, shared.vertices.data(), vertexCount, shared.indices.data(),
                       indexCount, SpriteDrawColor(data->color, IsActiveColorSpaceLinear()), 0);
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
    uint32_t available = mask;
    VertexDeclaration* declaration = SpriteDeclaration(mask, available);
    vbo->DrawChunk(chunk, PassChannels(passState), available, declaration);
}

namespace
{
// Schedules, waits for and draws one batch of sprites[first, first + count).
void DrawSpriteBatch(GfxDevice& device, DynamicVBO& vbo, const BatchSprite* sprites, uint32_t count, uint32_t mask,
                     uint32_t stride, uint32_t wanted, uint32_t available, VertexDeclaration* declaration,
                     const ShaderPropertySheet* sheet)
{
    const uint32_t groupCount = (count + kGroupSprites - 1) / kGroupSprites;
    SpriteBatch* batch = NewSpriteBatch(groupCount);
    if (batch == nullptr)
        return;
    batch->channelMask = mask;
    batch->sprites = sprites;
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        BatchGroup& group = batch->groups[g];
        group.firstSprite = g * kGroupSprites;
        group.spriteCount = std::min<uint32_t>(kGroupSprites, count - group.firstSprite);
        group.firstVertex = vertexTotal;
        uint32_t vertices = 0, indices = 0;
        for (uint32_t s = 0; s < group.spriteCount; ++s)
        {
            vertices += sprites[group.firstSprite + s].vertexCount;
            indices += sprites[group.firstSprite + s].indexCount;
        }
        vertexTotal += vertices;
        indexTotal += indices;
        batch->entries[g] = {nullptr, nullptr, vertices, indices, stride};
    }
    batch->jobSet.entries = batch->entries;
    batch->jobSet.userData = batch;
    batch->jobSet.handle = device.AllocateGeometryJobHandle();
    const uint32_t handle = batch->jobSet.handle;
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    device.ScheduleDynamicVBOGeometryJobs(&FillSpriteBatchGroup, &ReleaseSpriteBatch, &batch->jobSet, groupCount, 0,
                                          &chunk);
    // The release callback has freed the batch once the jobs are ended.
    device.EndGeometryJob(handle);
    if (chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    if (sheet != nullptr)
        device.SetShaderPropertiesShared(*sheet);
    const DynamicVBODrawRange range = {stride, 0, vertexTotal, 0, indexTotal};
    vbo.DrawChunk(chunk, wanted, available, declaration, &range, 1);
}
} // namespace

void DrawSpriteRenderNodesBatched(const RenderNodeQueue& queue, const void* items, uint32_t count, void* passState)
{
    if (count == 0 || items == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const auto* run = static_cast<const RenderNodeBatchItem*>(items);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    const uint32_t wanted = PassChannels(passState);
    const uint32_t mask = GetSpriteChannelMask(wanted);
    const uint32_t stride = GetSpriteVertexStride(mask);
    uint32_t available = mask;
    VertexDeclaration* declaration = SpriteDeclaration(mask, available);
    const bool linear = IsActiveColorSpaceLinear();
    const ShaderPropertySheet* firstSheet = queue.GetNode(run[0].nodeIndex).rendererData.m_CustomProperties;

    // The drawable sprites of one batch at a time, in one pass over the nodes; mirrored ones keep
    // their matrices beside them. A batch's jobs are over before the next batch is gathered, so
    // both arrays are reused, and stay in the cache between the gathering and the jobs.
    const uint32_t kMaxBatchSprites = (kBatchGroups - 1) * kGroupSprites + 1;
    dynamic_array<BatchSprite> sprites(kMemTempJobAlloc);
    dynamic_array<Matrix4x4f> flipped(kMemTempJobAlloc);
    sprites.resize_uninitialized(std::min(count, kMaxBatchSprites));
    ColorRGBAf lastColor(-1, -1, -1, -1);
    ColorRGBA32 lastConverted(0, 0, 0, 0);
    uint32_t i = 0;
    while (i < count)
    {
        flipped.clear();
        uint32_t used = 0, indices = 0;
        for (; i < count; ++i)
        {
            // Nodes are large and far apart: ask for the ones a few steps ahead while this one is
            // read (their matrices are asked for by the jobs that read them).
            if (i + 8 < count)
                __builtin_prefetch(&queue.GetNode(run[i + 8].nodeIndex).kindData);
            const RenderNode& node = queue.GetNode(run[i].nodeIndex);
            const auto* data = static_cast<const SpriteRenderNodeData*>(node.kindData);
            if (data == nullptr || data->shared == nullptr)
                continue;
            // The batch closes as CountSpritesInBatch says: before a sprite whose indices pass the
            // limit, or after the sprite that opens the last group.
            const uint32_t indexCount = uint32_t(data->shared->indices.size());
            if (used != 0 && indices + indexCount > kBatchIndexLimit)
                break;
            indices += indexCount;
            BatchSprite& sprite = sprites[used++];
            sprite.shared = data->shared;
            sprite.vertexCount = uint32_t(data->shared->vertices.size());
            sprite.indexCount = indexCount;
            if ((data->flipX | data->flipY) != 0)
            {
                // Room for the whole batch at its first mirrored sprite: the pointers stay valid.
                if (flipped.capacity() < sprites.size())
                    flipped.reserve(sprites.size());
                flipped.push_back(FlipMatrix(node.rendererData.m_WorldMatrix, data->flipX != 0, data->flipY != 0));
                sprite.matrix = &flipped.back();
            }
            else
                sprite.matrix = &node.rendererData.m_WorldMatrix;
            // Runs of one tint convert it once.
            if (std::memcmp(&data->color, &lastColor, sizeof(ColorRGBAf)) != 0)
            {
                lastColor = data->color;
                lastConverted = SpriteDrawColor(data->color, linear);
            }
            sprite.color = lastConverted;
            if (used == kMaxBatchSprites)
            {
                ++i;
                break;
            }
        }
        if (used != 0)
            DrawSpriteBatch(device, *vbo, sprites.data(), used, mask, stride, wanted, available, declaration,
                            firstSheet);
    }
}

void ReleaseSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<SpriteRenderNodeData*>(node.kindData);
    if (data != nullptr && data->shared != nullptr)
    {
        data->shared->Release(kMemSprites);
        data->shared = nullptr;
    }
}

int32_t QuerySpriteLayoutForRectTransform(GameObject& gameObject, float& rectWidth, float& rectHeight,
                                          float& pixelsPerUnit, Vector2f& boundsMin)
{
    SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
        return -1;
    Sprite* sprite = renderer->GetSprite();
    if (sprite == nullptr)
        return 0;
    rectWidth = sprite->GetRect().width;
    rectHeight = sprite->GetRect().height;
    pixelsPerUnit = sprite->GetPixelsToUnits();
    const AABB bounds = sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
    boundsMin = Vector2f(bounds.GetMin().x, bounds.GetMin().y);
    return 1;
}
