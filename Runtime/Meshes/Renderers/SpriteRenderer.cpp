#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

#include <cmath>
#include <cstring>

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
                const RenderNodeRequest request = {base, 0.0f, context.nextNodeIndex, context.cursor};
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
        FlattenBasicData(*renderer, node, 0.0f);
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

struct BatchSprite
{
    SharedSpriteRenderData* shared;
    ColorRGBAf color;
    Matrix4x4f matrix;
};

struct BatchGroup
{
    uint32_t firstSprite;
    uint32_t spriteCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
};

// One batch's buffer: its groups, its sprites and the job entries, freed by the jobs' release.
struct SpriteBatch
{
    uint32_t channelMask;
    uint32_t stride;
    bool linear;
    uint32_t groupCount;
    BatchGroup* groups;
    BatchSprite* sprites;
    DynamicVBOGeometryJobData* entries;
    DynamicVBOGeometryJobSet jobSet;
};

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
    for (uint32_t s = 0; s < group.spriteCount; ++s)
    {
        const BatchSprite& sprite = batch.sprites[group.firstSprite + s];
        const SharedSpriteRenderData& data = *sprite.shared;
        FillSpriteGeometry(vertexOut, indexOut, batch.channelMask, sprite.matrix, data.vertices.data(),
                           uint32_t(data.vertices.size()), data.indices.data(), uint32_t(data.indices.size()),
                           SpriteDrawColor(sprite.color, batch.linear), firstVertex);
        firstVertex += uint32_t(data.vertices.size());
    }
}

void ReleaseSpriteBatch(DynamicVBOGeometryJobSet* set)
{
    SpriteBatch* batch = static_cast<SpriteBatch*>(set->userData);
    if (batch != nullptr)
        LabeledFree(batch, kMemTempJobAlloc);
}

// One allocation holds the batch, its groups, its sprites and the job entries.
SpriteBatch* NewSpriteBatch(uint32_t spriteCount, uint32_t groupCount)
{
    const size_t head = (sizeof(SpriteBatch) + 15) & ~size_t(15);
    const size_t groups = (sizeof(BatchGroup) * groupCount + 15) & ~size_t(15);
    const size_t sprites = (sizeof(BatchSprite) * spriteCount + 15) & ~size_t(15);
    const size_t entries = sizeof(DynamicVBOGeometryJobData) * groupCount;
    uint8_t* block = static_cast<uint8_t*>(
        LabeledMalloc(head + groups + sprites + entries, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    SpriteBatch* batch = new (block) SpriteBatch();
    batch->groups = reinterpret_cast<BatchGroup*>(block + head);
    batch->sprites = reinterpret_cast<BatchSprite*>(block + head + groups);
    batch->entries = reinterpret_cast<DynamicVBOGeometryJobData*>(block + head + groups + sprites);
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

void FillSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channelMask, const Matrix4x4f& matrix,
                        const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, ColorRGBA32 color, uint32_t indexOffset)
{
    uint8_t offsets[kShaderChannelCount] = {};
    const uint32_t stride = CalculateVertexStride(channelMask, kDefaultChannelFormats, offsets);
    const bool normals = (channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool tangents = (channelMask & (1u << kShaderChannelTangent)) != 0;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        uint8_t* v = vertexOut + size_t(i) * stride;
        const Vector3f p = matrix.MultiplyPoint3(vertices[i].pos);
        std::memcpy(v + offsets[kShaderChannelVertex], &p, sizeof(Vector3f));
        if (normals)
        {
            const float n[3] = {0.0f, 0.0f, -1.0f};
            std::memcpy(v + offsets[kShaderChannelNormal], n, sizeof(n));
        }
        std::memcpy(v + offsets[kShaderChannelColor], &color, sizeof(ColorRGBA32));
        std::memcpy(v + offsets[kShaderChannelTexCoord0], &vertices[i].uv, sizeof(Vector2f));
        if (tangents)
        {
            const float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            std::memcpy(v + offsets[kShaderChannelTangent], t, sizeof(t));
        }
    }
    vertexOut += size_t(vertexCount) * stride;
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

void DrawSpriteRenderNodesBatched(const RenderNodeQueue& queue, const void* items, uint32_t count, void* passState)
{
    if (count == 0 || items == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const auto* nodeIndices = static_cast<const uint32_t*>(items);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    const uint32_t mask = GetSpriteChannelMask(PassChannels(passState));
    const uint32_t stride = GetSpriteVertexStride(mask);
    uint32_t available = mask;
    VertexDeclaration* declaration = SpriteDeclaration(mask, available);
    const bool linear = IsActiveColorSpaceLinear();
    const ShaderPropertySheet* firstSheet = queue.GetNode(nodeIndices[0]).rendererData.m_CustomProperties;

    // The drawable nodes in order, with their index counts.
    dynamic_array<uint32_t> drawable(kMemTempAlloc), indexCounts(kMemTempAlloc);
    drawable.reserve(count);
    indexCounts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* data = static_cast<const SpriteRenderNodeData*>(queue.GetNode(nodeIndices[i]).kindData);
        if (data == nullptr || data->shared == nullptr)
            continue;
        drawable.push_back(nodeIndices[i]);
        indexCounts.push_back(uint32_t(data->shared->indices.size()));
    }
    uint32_t start = 0;
    while (start < drawable.size())
    {
        const uint32_t taken = CountSpritesInBatch(indexCounts.data() + start, uint32_t(drawable.size()) - start);
        const uint32_t groupCount = (taken + kGroupSprites - 1) / kGroupSprites;
        SpriteBatch* batch = NewSpriteBatch(taken, groupCount);
        if (batch == nullptr)
            return;
        batch->channelMask = mask;
        batch->stride = stride;
        batch->linear = linear;
        batch->groupCount = groupCount;
        uint32_t vertexTotal = 0, indexTotal = 0;
        for (uint32_t g = 0; g < groupCount; ++g)
        {
            BatchGroup& group = batch->groups[g];
            group.firstSprite = g * kGroupSprites;
            group.spriteCount = std::min<uint32_t>(kGroupSprites, taken - group.firstSprite);
            group.firstVertex = vertexTotal;
            group.vertexCount = group.indexCount = 0;
            for (uint32_t s = 0; s < group.spriteCount; ++s)
            {
                const RenderNode& node = queue.GetNode(drawable[start + group.firstSprite + s]);
                const auto* data = static_cast<const SpriteRenderNodeData*>(node.kindData);
                BatchSprite& sprite = batch->sprites[group.firstSprite + s];
                sprite.shared = data->shared;
                sprite.color = data->color;
                sprite.matrix = FlipMatrix(node.rendererData.m_WorldMatrix, data->flipX != 0, data->flipY != 0);
                group.vertexCount += uint32_t(data->shared->vertices.size());
                group.indexCount += uint32_t(data->shared->indices.size());
            }
            vertexTotal += group.vertexCount;
            indexTotal += group.indexCount;
            batch->entries[g] = {nullptr, nullptr, group.vertexCount, group.indexCount, stride};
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
        if (chunk.vertexData != nullptr && chunk.indexData != nullptr)
        {
            if (firstSheet != nullptr)
                device.SetShaderPropertiesShared(*firstSheet);
            const DynamicVBODrawRange range = {stride, 0, vertexTotal, 0, indexTotal};
            vbo->DrawChunk(chunk, PassChannels(passState), available, declaration, &range, 1);
        }
        start += taken;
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
