#include "Runtime/RenderLoops/ForwardShadows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Shadows/LightShadowCache.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Built-in vector and matrix numbers the receivers read.
constexpr int kLightPositionRange = 42;
constexpr int kShadowOffsets0 = 45;
constexpr int kLightShadowData = 49;
constexpr int kLightShadowBias = 50;
constexpr int kLightSplitsNear = 51;
constexpr int kLightSplitsFar = 52;
constexpr int kShadowSplitSpheres0 = 53;
constexpr int kShadowSplitSqRadii = 57;
constexpr int kShadowCascadeScales = 58;
constexpr int kShadowFadeCenterAndType = 59;
constexpr int kWorldSpaceLightPos0 = 34;
constexpr int kWorldToShadow0 = 6;

const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
const FastPropertyName kScreenShadowMaskRect("_ScreenShadowMaskRect");
const FastPropertyName kShadowCascadeLayout("_ShadowCascadeLayout");

bool BoxTouchesSphere(const AABB& box, const Vector3f& center, float radius)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = box.m_Center[i] - box.m_Extent[i], hi = box.m_Center[i] + box.m_Extent[i];
        const float v = center[i] < lo ? lo - center[i] : (center[i] > hi ? center[i] - hi : 0.0f);
        d2 += v * v;
    }
    return d2 <= radius * radius;
}

void DrawCasters(const RenderNodeQueue& queue, const dynamic_array<uint32_t>& casters, const Matrix4x4f& view,
                 const Matrix4x4f& projection, GlobalShaderState& passContext)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    dynamic_array<DepthItem> items(kMemTempJobAlloc);
    for (uint32_t n : casters)
        AppendNodeDepthItems(queue, n, view, items);
    // Depth only: the map is the same in any order, so the casters go material by material.
    for (DepthItem& item : items)
    {
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        const SharedMaterialData* material = GetNodeMaterialData(node, item.materialSlot);
        const Vector3f& c = node.rendererData.m_WorldAABB.m_Center;
        const float depth = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        const uint32_t mode = (node.rendererData.m_Flags >> BaseRenderer::kShadowCastingShift) & 3u;
        item.twoSided = mode == 2;
        item.key = PackShadowDrawKey(material != nullptr ? material->ownerInstanceID : 0, node.meshBatchingID, depth,
                                     item.twoSided);
    }
    DrawDepthItems(queue, view, items, passContext);
}

// A depth texture that compares in its sampler (the casters draw depth only): filtered, the
// sampler blends four comparisons. Null without native shadow maps.
RenderTexture* TakeShadowMap(int32_t width, int32_t height, bool filtered)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasNativeShadowMap || !caps.supportsRenderTextureFormat[kRTFormatShadowmap] || width <= 0 || height <= 0)
        return nullptr;
    RenderTexture* texture =
        GetRenderTextureTempManager().GetTemporary(width, height, kDepthFormat16, kRTFormatShadowmap, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    if (!RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetFilterMode(filtered ? kTexFilterBilinear : kTexFilterNearest);
    texture->ApplySettings();
    GetGfxDevice().SetViewport({0, 0, width, height});
    const float white[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, white, 1.0f, 0);
    return texture;
}

// A point light's cube map: each face keeps the distance of the nearest caster over the light's
// range in `format` (a float format), with a depth buffer of its own to find the nearest. Read by
// direction without filtering: receivers compare the distance itself, which a blend of texels
// would not keep. The faces are cleared as they are drawn.
RenderTexture* TakeShadowCube(int32_t size, int32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (size <= 0 || format < 0 || format >= kRTFormatCount || !caps.supportsRenderTextureFormat[format] ||
        !caps.supportsRenderToCubemap)
        return nullptr;
    RenderTexture* texture =
        GetRenderTextureTempManager().GetTemporary(size, size, kDepthFormat16, format, kRTPoolCube, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    if (!RenderTexture::SetActive(texture, 0, 0, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    return texture;
}

// Render textures may be drawn upside down (the device inverts the projection's y for them):
// lookups then flip v within the tile that was drawn.
Matrix4x4f TileFlip(bool inverted)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (inverted)
    {
        m.Get(1, 1) = -1.0f;
        m.Get(1, 3) = 1.0f;
    }
    return m;
}

// The light's map and the values its receivers (or the screen-space collection) read.
void WriteShadowValues(const ForwardShadowedLight& record, GfxDevice& device, GlobalShaderState& passContext)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    ShaderTextureInfo info;
    record.map->GetShaderTextureInfo(info);
    passContext.properties.SetTexture(kShadowMapTexture, &info);
    for (int i = 0; i < 4; ++i)
    {
        values.matrices[kWorldToShadow0 + i] = record.worldToShadow[i];
        values.vectors[kShadowSplitSpheres0 + i] = record.splitSpheres[i];
    }
    values.vectors[kShadowSplitSqRadii] = Vector4f(record.splitSpheres[0].w, record.splitSpheres[1].w,
                                                   record.splitSpheres[2].w, record.splitSpheres[3].w);
    values.vectors[kShadowCascadeScales] = record.cascadeScales;
    values.vectors[kLightShadowData] = record.fade;
    values.vectors[kLightShadowBias] = record.bias;
    values.vectors[kLightSplitsNear] = record.nearFar;
    values.vectors[kLightSplitsFar] = record.splitsFar;
    passContext.properties.SetVector(kShadowCascadeLayout, record.cascadeLayout, 0);
    const ActiveLight& light = *record.active;
    values.vectors[kLightPositionRange] =
        light.light->m_Type == kLightPoint
            ? Vector4f(light.position.x, light.position.y, light.position.z, 1.0f / std::max(light.range, 1e-6f))
            : Vector4f(light.position.x, light.position.y, light.position.z, 0.0f);
    const float h = 0.5f / float(record.width), v = 0.5f / float(record.height);
    values.vectors[kShadowOffsets0 + 0] = Vector4f(-h, -v, 0, 0);
    values.vectors[kShadowOffsets0 + 1] = Vector4f(h, -v, 0, 0);
    values.vectors[kShadowOffsets0 + 2] = Vector4f(-h, v, 0, 0);
    values.vectors[kShadowOffsets0 + 3] = Vector4f(h, v, 0, 0);
}

// One chunk of a map: its cube faces, or its casters into every valid cascade tile or the spot view.
void RenderShadowMapChunk(const ShadowMapJobHeader& header, RenderTexture& map, int32_t cascades,
                          const ShadowMapChunk& chunk, GfxDevice& device, GlobalShaderState& passContext)
{
    const RenderNodeQueue& queue = header.GetQueue();
    // Billboards among the casters turn to each view of the light, not to the camera; the camera's
    // values come back when the chunk is drawn.
    BillboardCameraValuesScope billboards(passContext.keywords, device.GetBuiltinParamValues());
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool facePosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    // The casters' variant: distances into a point light's cube, depth only into the others. The
    // receivers' keyword comes back with the chunk.
    struct CubeKeywordScope
    {
        ShaderKeywordSet& keywords;
        const bool was;
        CubeKeywordScope(ShaderKeywordSet& k, bool on) : keywords(k), was(k.IsEnabled(kShadowKeywordCube))
        {
            if (on)
                keywords.Enable(kShadowKeywordCube);
            else
                keywords.Disable(kShadowKeywordCube);
        }
        ~CubeKeywordScope()
        {
            if (was)
                keywords.Enable(kShadowKeywordCube);
            else
                keywords.Disable(kShadowKeywordCube);
        }
    } cubeKeyword(passContext.keywords, header.lightType == kLightPoint);
    // Casters draw solid. A cube face's view keeps the world's handedness, where a camera's (and a
    // cascade's or a spot light's) mirrors it: the faces flip which side is the front. Both come
    // back with the chunk.
    struct RasterScope
    {
        GfxDevice& device;
        const bool wireframe, backface;
        RasterScope(GfxDevice& d, bool flipped)
            : device(d), wireframe(d.GetWireframe()), backface(d.GetUserBackfaceMode())
        {
            device.SetWireframe(false);
            device.SetUserBackfaceMode(flipped);
        }
        ~RasterScope()
        {
            device.SetWireframe(wireframe);
            device.SetUserBackfaceMode(backface);
        }
    } raster(device, header.lightType == kLightPoint);
    if (header.lightType == kLightPoint)
    {
        // Cleared to the light's range: a direction without a caster shadows nothing the light reaches.
        const float farAway[4] = {1, 1, 1, 1};
        dynamic_array<uint32_t> onFace(kMemTempJobAlloc);
        for (int32_t face = chunk.firstFace; face < chunk.endFace; ++face)
        {
            if (!RenderTexture::SetActive(&map, 0, face, 0, 0))
                continue;
            // The faces are read by direction as drawn: a device that draws render textures upside
            // down does not flip these.
            device.SetInvertProjectionMatrix(false);
            device.SetViewport({0, 0, header.width, header.height});
            GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, farAway, 1.0f, 0);
            // Only the casters inside the face's four side planes.
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4(header.faceProjections[face], header.faceViews[face], viewProjection);
            Plane planes[6];
            ExtractProjectionPlanes(viewProjection, planes);
            onFace.clear();
            for (uint32_t n : header.casters)
                if (IntersectAABBPlaneBounds(queue.GetNode(n).rendererData.m_WorldAABB, planes, 4))
                    onFace.push_back(n);
            if (onFace.empty())
                continue;
            billboards.SetView(facePosition, header.faceViews[face]);
            DrawCasters(queue, onFace, header.faceViews[face], header.faceProjections[face], passContext);
        }
        return;
    }
    dynamic_array<uint32_t> casters(kMemTempJobAlloc);
    if (header.lightType == kLightSpot)
    {
        casters.assign(header.casters.begin() + chunk.firstCaster, header.casters.begin() + chunk.endCaster);
        billboards.SetView(facePosition, header.spotView);
        DrawCasters(queue, casters, header.spotView, header.spotProjection, passContext);
        return;
    }
    const CascadeLayout& layout = header.layout;
    for (int32_t i = 0; i < cascades; ++i)
    {
        const ShadowCascade& c = header.cascades[i];
        if (!c.valid)
            continue;
        const int32_t column = i % layout.columns, row = i / layout.columns;
        const RectInt tile = {column * layout.tileWidth, row * layout.tileHeight, layout.tileWidth, layout.tileHeight};
        device.SetViewport(tile);
        if (cascades == 1)
            // The outer texel ring stays cleared: lookups past the map's edge read "lit".
            device.SetScissorRect({tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
        casters.clear();
        for (uint32_t n = chunk.firstCaster; n < chunk.endCaster; ++n)
            if (header.cascadeMasks[n] & (1u << i))
                casters.push_back(header.casters[n]);
        billboards.SetView(facePosition, c.view);
        DrawCasters(queue, casters, c.view, c.projection, passContext);
        if (cascades == 1)
            device.DisableScissor();
    }
}

std::atomic<int64_t> s_DrawnMapCount{0};

// The light's map from its finished job: the "Shadowmap" temporary, light events 0 and 1 around
// the draws, then the receivers' values. False when no map could be made or no cascade is valid.
bool RenderShadowMap(ForwardShadowedLight& record, GfxDevice& device, GlobalShaderState& passContext)
{
    ShadowMapJobHeader& header = *record.header;
    WaitForJobFence(header.fence);
    const SharedLightData& light = *header.light;
    const int32_t type = header.lightType;
    if (type == kLightDirectional && !header.anyCascadeValid)
        return false;

    record.width = header.width;
    record.height = header.height;
    record.cascadeCount = type == kLightDirectional ? header.input.cascadeCount : 1;
    const bool soft = SoftShadowsAllowed();
    record.bias = Vector4f(light.m_Shadows.m_Bias, light.m_Shadows.m_Type == 2 && soft ? 1.0f : 0.0f,
                           light.m_Shadows.m_NormalBias, 0.0f);
    // Cascades left out map every point to depth 0 of the map's corner: lit.
    for (Matrix4x4f& m : record.worldToShadow)
        for (float& element : m.m_Data)
            element = 0.0f;
    for (Vector4f& s : record.splitSpheres)
        s = Vector4f(0, 0, 0, -1);
    record.cascadeScales = Vector4f(1, 1, 1, 1);
    record.nearFar = Vector4f(0, 0, 0, 0);
    record.splitsFar = Vector4f(0, 0, 0, 0);
    record.cascadeLayout = Vector4f(1, 1, 0, 0);

    RunLightEvent(light.ownerInstanceID, kLightEventBeforeShadowMap, nullptr);
    record.map = header.cubeMap ? TakeShadowCube(record.width, header.format)
                                : TakeShadowMap(record.width, record.height, header.input.filtered);
    if (record.map == nullptr)
        return false;
    if (type == kLightDirectional)
    {
        const int32_t cascades = record.cascadeCount;
        const CascadeLayout& layout = header.layout;
        const ShadowSplits& splits = header.input.splits;
        record.nearFar = Vector4f(splits.distances[0], splits.distances[1], splits.distances[2], splits.distances[3]);
        record.splitsFar = Vector4f(splits.distances[1], splits.distances[2], splits.distances[3], splits.distances[4]);
        record.cascadeLayout = Vector4f(float(layout.columns), float(layout.rows), 0, 0);
        const float firstScale = Magnitude(header.cascades[0].worldToShadow.GetAxisX()) + 1e-6f;
        for (int32_t i = 0; i < cascades; ++i)
        {
            const ShadowCascade& c = header.cascades[i];
            if (!c.valid)
                continue; // its tile stays cleared
            const int32_t column = i % layout.columns, row = i / layout.columns;
            Matrix4x4f flipped;
            MultiplyMatrices4x4(TileFlip(device.IsInverted()), c.worldToShadow, flipped);
            MultiplyMatrices4x4(CascadeAtlasMatrix(layout, column, row), flipped, record.worldToShadow[i]);
            record.splitSpheres[i] =
                Vector4f(c.sphereCenter.x, c.sphereCenter.y, c.sphereCenter.z, c.sphereRadius * c.sphereRadius);
            (&record.cascadeScales.x)[i] = firstScale / (Magnitude(c.worldToShadow.GetAxisX()) + 1e-6f);
        }
    }
    else if (type == kLightSpot)
    {
        Matrix4x4f textureSpace;
        MultiplyMatrices4x4(TileFlip(device.IsInverted()), ShadowTextureSpaceMatrix(), textureSpace);
        MultiplyMatrices4x4(textureSpace, header.spotViewProjection, record.worldToShadow[0]);
    }
    else
    {
        // The casters measure their distance from the light over its range, as the receivers do.
        const Vector3f position = light.GetWorldPosition();
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.vectors[kLightPositionRange] =
            Vector4f(position.x, position.y, position.z, 1.0f / std::max(light.m_Range, 1e-6f));
        values.vectors[kWorldSpaceLightPos0] = Vector4f(position.x, position.y, position.z, 1.0f);
    }

    // The casters in chunks: a point light's faces, else runs of casters into every view.
    ShadowMapChunk chunks[kMaxShadowMapChunks];
    int32_t chunkCount = 0;
    ComputeShadowMapChunks(type, RenderLoopSplitsIntoJobs() ? GetRenderLoopChunkWorkers() : 1,
                           uint32_t(header.casters.size()), chunks, chunkCount);
    for (int32_t c = 0; c < chunkCount; ++c)
        RenderShadowMapChunk(header, *record.map, record.cascadeCount, chunks[c], device, passContext);
    RunLightEvent(light.ownerInstanceID, kLightEventAfterShadowMap, record.map);
    s_DrawnMapCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The values a drawn map is read with, between a light's record and its cache entry (the two
// hold them under the same names).
template<class From, class To>
void CopyShadowMapValues(const From& from, To& to)
{
    to.width = from.width;
    to.height = from.height;
    to.cascadeCount = from.cascadeCount;
    for (int i = 0; i < 4; ++i)
    {
        to.worldToShadow[i] = from.worldToShadow[i];
        to.splitSpheres[i] = from.splitSpheres[i];
    }
    to.cascadeScales = from.cascadeScales;
    to.fade = from.fade;
    to.bias = from.bias;
    to.nearFar = from.nearFar;
    to.splitsFar = from.splitsFar;
    to.cascadeLayout = from.cascadeLayout;
    to.screenSpace = from.screenSpace;
    to.maskRect = from.maskRect;
}

void TakeCachedShadowMap(const CachedShadowMap& cached, ForwardShadowedLight& record)
{
    record.map = cached.map;
    CopyShadowMapValues(cached, record);
    record.rendered = true;
    record.cached = true;
}

void CacheShadowMap(ForwardShadowedLight& record, LightShadowCache& cache)
{
    CopyShadowMapValues(record, cache.Insert(record.active->light, record.map));
    record.cached = true;
}

// Window position to mask coordinates: the mask starts at the viewport's corner and is flipped
// vertically when it and the camera's target are drawn the other way up.
Vector4f MaskRect(const RectInt& viewport, int32_t width, int32_t height, bool flipped)
{
    const float w = float(std::max(width, 1)), h = float(std::max(height, 1));
    if (!flipped)
        return Vector4f(1.0f / w, 1.0f / h, -float(viewport.x) / w, -float(viewport.y) / h);
    return Vector4f(1.0f / w, -1.0f / h, -float(viewport.x) / w, 1.0f + float(viewport.y) / h);
}
} // namespace

uint64_t PackShadowDrawKey(int32_t materialID, uint32_t meshBatchingID, float depth, bool twoSided)
{
    // Flipping the sign bit orders identifiers as numbers; flipping every bit of a negative
    // depth (and the sign of a positive one) orders depths as numbers.
    const uint32_t material = uint32_t(materialID) ^ 0x80000000u;
    uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    // The camera looks down -z: nearer casters have the larger view-space z.
    bits = ~bits;
    return (uint64_t(material) << 32) | (uint64_t(meshBatchingID & 0xFFFFu) << 16) | (uint64_t(bits >> 17) << 1) |
           (twoSided ? 1u : 0u);
}

void CollectShadowCasters(const RenderNodeQueue& queue, const SharedLightData& light, uint32_t cameraMask,
                          const ShadowCullPlanes& planes, dynamic_array<uint32_t>& out)
{
    const uint32_t mask = cameraMask & light.m_CullingMask;
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const uint32_t mode = (node.rendererData.m_Flags >> BaseRenderer::kShadowCastingShift) & 3u;
        if (mode == 0 || node.materialCount <= 0 || (mask & (1u << (node.layer & 31))) == 0)
            continue;
        const AABB& box = node.rendererData.m_WorldAABB;
        if (!IntersectAABBPlaneBounds(box, planes.planes, planes.count))
            continue;
        if (light.m_Type == kLightPoint && !BoxTouchesSphere(box, light.GetWorldPosition(), light.m_Range))
            continue;
        out.push_back(n);
    }
}

bool ForwardShadowsPossible(bool opaque, float shadowDistance)
{
    return opaque && ShadowsEnabled(false) && shadowDistance > 0.0f;
}

ShadowMapJobHeader* ForwardShadows::FindShadowJob(const ActiveLight& light) const
{
    const ForwardShadowedLight* record = Find(&light);
    return record != nullptr && !record->cached ? record->header : nullptr;
}

const ForwardShadowedLight* ForwardShadows::Find(const ActiveLight* light) const
{
    for (const ForwardShadowedLight& record : m_Lights)
        if (record.active == light)
            return &record;
    return nullptr;
}

int64_t ForwardShadows::GetDrawnMapCount()
{
    return s_DrawnMapCount.load(std::memory_order_relaxed);
}

int32_t ForwardShadows::GetRenderedCount() const
{
    int32_t count = 0;
    for (const ForwardShadowedLight& record : m_Lights)
        count += record.map != nullptr ? 1 : 0;
    return count;
}

void ForwardShadows::GrowLightReceiverBounds(const AABB& bounds, const ActiveLight& light,
                                             const Matrix4x4f& worldToCamera, float shadowDistance)
{
    MinMaxAABB box;
    box.Encapsulate(bounds.m_Center - bounds.m_Extent);
    box.Encapsulate(bounds.m_Center + bounds.m_Extent);
    for (ForwardShadowedLight& record : m_Lights)
        if (record.active == &light)
        {
            record.receiverBounds.Encapsulate(box);
            return;
        }
    if (light.lightType != kLightDirectional)
    {
        // Camera space looks down -z: the distance in front is minus the z coordinate.
        const float ahead = -worldToCamera.MultiplyPoint3(light.position).z;
        if (ahead > shadowDistance + light.range)
            return;
    }
    ForwardShadowedLight& record = m_Lights.emplace_back();
    record.active = &light;
    record.receiverBounds = box;
}

ShadowFadeCenter SetShadowFadeCenter(Camera& camera, GfxDevice& device)
{
    const ShadowFadeCenter fade = GetShadowFadeCenter(camera);
    device.GetBuiltinParamValues().vectors[kShadowFadeCenterAndType] = fade.centerAndType;
    return fade;
}

bool ForwardShadows::PrepareShadowedLights(RenderLoopContext& context)
{
    if (m_Lights.empty() || context.camera == nullptr || context.nodeQueue == nullptr || !IsGfxDevice())
        return false;
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    if (qualitySettings == nullptr)
        return false;
    const QualitySetting& quality = qualitySettings->GetCurrent();
    Camera& camera = *context.camera;
    const RenderNodeQueue& queue = *context.nodeQueue;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool tierCascades = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    const float shadowDistance = camera.GetShadowDistance();

    // The shadowed part of the view: the camera's regular frustum cut at the shadow distance.
    const bool orthographic = camera.GetOrthographic();
    const float aspect = camera.GetAspect();
    Matrix4x4f regular, shadowClip, clipToWorld, cameraToWorld;
    const float nearPlane = camera.GetNear();
    const float cullFar = std::max(shadowDistance, nearPlane * 1.001f);
    if (orthographic)
    {
        const float size = camera.GetOrthographicSize();
        regular.SetOrtho(-size * aspect, size * aspect, -size, size, nearPlane, cullFar);
    }
    else
        regular.SetPerspective(camera.GetFov(), aspect, nearPlane, cullFar);
    MultiplyMatrices4x4(regular, context.worldToCamera, shadowClip);
    Matrix4x4f::Invert_Full(shadowClip, clipToWorld);
    Matrix4x4f::InvertAffine(context.worldToCamera, cameraToWorld);
    Plane frustum[6];
    ExtractProjectionPlanes(shadowClip, frustum);

    ShadowCameraData cameraData;
    cameraData.cameraToWorld = cameraToWorld;
    cameraData.projection = camera.GetProjectionMatrix();
    cameraData.projectionNear = nearPlane;
    cameraData.projectionFar = camera.GetFar();
    cameraData.fieldOfView = camera.GetFov();
    cameraData.orthographic = orthographic;
    cameraData.shadowDistance = shadowDistance;
    cameraData.projectionMode = quality.shadowProjection;
    cameraData.nearPlaneOffset = quality.shadowNearPlaneOffset;

    // Every light's matrices and caster lists are computed on workers at once; the maps are drawn
    // afterwards, one light after the other.
    for (ForwardShadowedLight& record : m_Lights)
    {
        const SharedLightData& light = *record.active->light;
        if (light.m_Shadows.m_Type == 0 || record.map != nullptr || record.header != nullptr)
            continue;
        const int32_t type = light.m_Type;
        if (type != kLightDirectional && type != kLightSpot && type != kLightPoint)
            continue;
        if (const CachedShadowMap* cached = camera.GetLightShadowCache().Find(&light))
        {
            // An earlier pass of this render drew the light's map already.
            TakeCachedShadowMap(*cached, record);
            continue;
        }

        ShadowMapSizeInput size;
        size.lightType = type;
        size.viewportWidth = float(context.targetRect.width);
        size.viewportHeight = float(context.targetRect.height);
        size.extentX = record.active->screenRects[0].width;
        size.extentY = record.active->screenRects[0].height;
        size.resolutionShift = ShadowResolutionShift(light.m_Shadows.m_Resolution, quality.shadowResolution);
        // A negative custom resolution is no request: the quality level's resolution applies.
        size.customResolution = light.m_Shadows.m_CustomResolution;
        size.graphicsMemoryMB = caps.videoMemoryMB;
        size.maxRenderTextureSize = caps.maxRenderTextureSize;
        size.maxCubemapSize = caps.maxCubeMapSize;

        ShadowMapInput input;
        input.light = &light;
        input.receiverBounds = record.receiverBounds;
        input.camera = cameraData;
        std::copy(frustum, frustum + 6, input.frustumPlanes);
        input.clipToWorld = clipToWorld;
        input.cameraPosition = camera.GetPosition();
        input.mapSize = CalculateShadowMapSize(size);
        input.cascadeCount = type == kLightDirectional
                                 ? ShadowCascadeCount(type, orthographic, tierCascades, quality.shadowCascades)
                                 : 1;
        ComputeShadowSplits(input.cascadeCount, nearPlane, shadowDistance, quality.shadowCascade2Split,
                            quality.shadowCascade4Split, input.splits);
        input.filtered = tierCascades || light.m_Shadows.m_Type > 1;
        input.renderCamera = &camera;

        if (ShadowCasterCullRecord* culled =
                context.cullResults != nullptr ? FindShadowCasterRecord(*context.cullResults, &light) : nullptr)
            // The casters culled over the whole scene for this light, visible or not.
            record.header = PrepareShadowMap(input, *culled, *context.cullResults);
        else
        {
            const Vector3f lightVector = type == kLightDirectional ? light.GetForward() : light.GetWorldPosition();
            ShadowCullPlanes planes;
            CalculateShadowCullPlanes(orthographic, frustum, clipToWorld, camera.GetPosition(), type, lightVector, 0,
                                      1.0f, 1.0f, planes);
            dynamic_array<uint32_t> casters(kMemTempJobAlloc);
            CollectShadowCasters(queue, light, camera.GetCullingMask(), planes, casters);
            record.header = PrepareShadowMapFromQueue(input, queue, casters);
        }
    }

    return true;
}

bool ForwardShadows::DrawLightMap(ForwardShadowedLight& record, Camera& camera, float fadeDistance,
                                  GlobalShaderState& passContext)
{
    if (record.header == nullptr || record.map != nullptr || !RenderShadowMap(record, GetGfxDevice(), passContext))
        return false;
    const float shadowDistance = camera.GetShadowDistance();
    record.fade = CalculateShadowFadeParams(camera.GetFar(), record.active->light->m_Shadows.m_Strength, shadowDistance,
                                            fadeDistance);
    record.rendered = true;
    return true;
}

void ForwardShadows::CollectLightMask(ForwardShadowedLight& record, RenderLoopContext& context,
                                      GlobalShaderState& passContext, const RectInt& viewport, bool targetInverted,
                                      bool& collected)
{
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool tierCascades = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    // Cascaded maps become screen-space masks, drawn from this camera's depth texture (without one
    // the receivers search the cascades themselves).
    const RenderTexture* depthTexture =
        context.renderLoop != nullptr ? context.renderLoop->GetBuiltinTexture(RenderLoop::kDepthTextureSlot) : nullptr;
    if (!tierCascades || depthTexture == nullptr || record.map == nullptr || record.cached ||
        record.active->light->m_Type != kLightDirectional)
        return;
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    if (qualitySettings == nullptr)
        return;
    const QualitySetting& quality = qualitySettings->GetCurrent();
    GfxDevice& device = GetGfxDevice();
    const SharedLightData& light = *record.active->light;
    const Vector3f toLight = -light.GetForward();
    device.GetBuiltinParamValues().vectors[kWorldSpaceLightPos0] = Vector4f(toLight.x, toLight.y, toLight.z, 0);
    WriteShadowValues(record, device, passContext);
    // The screen-space shader reads one cascade without a choice when only one is drawn.
    SetCascadeKeyword(passContext.keywords, record.cascadeCount);
    record.map = CollectScreenSpaceShadows(*context.camera, light, record.map, quality.shadowProjection,
                                           SoftShadowsAllowed(), passContext);
    collected = true;
    if (record.map == nullptr)
        return; // no screen-space shader: the light renders unshadowed
    record.screenSpace = true;
    record.maskRect =
        MaskRect(viewport, record.map->GetWidth(), record.map->GetHeight(), device.IsInverted() != targetInverted);
}

bool ForwardShadows::RenderShadowsOfLight(RenderLoopContext& context, const ActiveLight& light,
                                          GlobalShaderState& passContext)
{
    ForwardShadowedLight* record = nullptr;
    for (ForwardShadowedLight& candidate : m_Lights)
        if (candidate.active == &light)
            record = &candidate;
    if (record == nullptr || context.camera == nullptr || !IsGfxDevice())
        return false;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    if (!DrawLightMap(*record, camera, GetShadowFadeCenter(camera).fadeDistance, passContext))
        return false;
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    bool collected = false;
    CollectLightMask(*record, context, passContext, device.GetViewport(), device.IsInverted(), collected);
    if (collected)
        Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    if (record->map != nullptr && !record->cached)
        CacheShadowMap(*record, camera.GetLightShadowCache());
    return true;
}

void ForwardShadows::RenderForwardShadows(RenderLoopContext& context, GlobalShaderState& passContext)
{
    if (context.camera == nullptr || !IsGfxDevice())
        return;
    const ShadowFadeCenter fadeCenter = SetShadowFadeCenter(*context.camera, GetGfxDevice());
    if (!PrepareShadowedLights(context))
        return;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    // Every light's matrices and caster lists were computed on workers at once; the maps are drawn
    // one light after the other, then the masks.
    bool drewAny = false;
    for (ForwardShadowedLight& record : m_Lights)
        drewAny = DrawLightMap(record, camera, fadeCenter.fadeDistance, passContext) || drewAny;
    if (!drewAny)
    {
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        return;
    }
    // Back to the camera's target and matrices.
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    const RectInt viewport = device.GetViewport();
    const bool targetInverted = device.IsInverted();
    bool collected = false;
    for (ForwardShadowedLight& record : m_Lights)
        CollectLightMask(record, context, passContext, viewport, targetInverted, collected);
    if (collected)
        Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    // The camera keeps the new maps for the later passes of its render.
    for (ForwardShadowedLight& record : m_Lights)
        if (record.map != nullptr && !record.cached)
            CacheShadowMap(record, camera.GetLightShadowCache());
}

void ForwardShadows::SetForwardShadowParameters(const ActiveLight* light, GfxDevice& device,
                                                GlobalShaderState& passContext, bool readerAtViewportCorner) const
{
    const ForwardShadowedLight* record = light != nullptr ? Find(light) : nullptr;
    if (record == nullptr || record->map == nullptr)
    {
        // Strength 0: receivers skip the lookup. The sampler still needs a texture.
        device.GetBuiltinParamValues().vectors[kLightShadowData] = Vector4f(1, 0, 0, 1);
        ClearShadowKeywords(passContext.keywords);
        if (Texture2D* white = builtintex::GetWhiteTexture())
        {
            ShaderTextureInfo info;
            white->GetShaderTextureInfo(info);
            passContext.properties.SetTexture(kShadowMapTexture, &info);
        }
        return;
    }
    WriteShadowValues(*record, device, passContext);
    const SharedLightData& shadowed = *record->active->light;
    const QualitySettings* quality = GetQualitySettingsPtr();
    SetLightShadowKeywords(passContext.keywords, shadowed.m_Type, shadowed.m_Shadows.m_Type,
                           quality != nullptr ? quality->GetCurrent().shadowProjection : 1, record->screenSpace,
                           SoftShadowsAllowed());
    if (shadowed.m_Type == kLightDirectional)
        SetCascadeKeyword(passContext.keywords, record->cascadeCount);
    else
        passContext.keywords.Disable(kShadowKeywordSingleCascade);
    if (record->screenSpace)
    {
        Vector4f rect = record->maskRect;
        if (readerAtViewportCorner)
        {
            // The reader's pixels start where the mask's do: only the flip stays.
            rect.z = 0.0f;
            rect.w = rect.y < 0.0f ? 1.0f : 0.0f;
        }
        passContext.properties.SetVector(kScreenShadowMaskRect, rect, 0);
    }
}

void ForwardShadows::ReleaseForwardShadowMaps()
{
    for (ForwardShadowedLight& record : m_Lights)
    {
        // A cached map goes back to the pool with the camera's cache.
        if (record.map != nullptr && !record.cached)
            GetRenderTextureTempManager().ReleaseTemporary(record.map);
        record.map = nullptr;
        if (record.header != nullptr)
        {
            record.header->Release(kMemTempJobAlloc);
            record.header = nullptr;
        }
    }
    m_Lights.clear();
}
