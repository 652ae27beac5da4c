// The deferred light pass. Sections: decisions (modes, shapes, states); light lists and volume
// meshes; drawing (quads, volumes, marking); the pass over all lights.
#include "Runtime/RenderLoops/DeferredLightPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

// ==== Decisions ==================================================================================

void BuildLayerStencilMap(int32_t* map, uint32_t layerMask)
{
    map[kLayerStencilMapMask] = int32_t(layerMask);
    for (int32_t i = 1; i <= 32; ++i)
        map[i] = -1;
    map[kLayerStencilMapCount] = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        if ((layerMask & (1u << layer)) == 0)
            continue;
        const int32_t n = map[kLayerStencilMapCount]++;
        // The first four layers take bits 3, 2, 1, 0; later ones go without and are lit by every
        // light regardless of its culling mask.
        if (n < 4)
            map[1 + layer] = 3 - n;
    }
}

uint32_t ComputeExcludedLayerBits(uint32_t cullingMask, const int32_t* layerStencilMap)
{
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        const int32_t bit = layerStencilMap[1 + layer];
        if ((cullingMask & (1u << layer)) == 0 && bit >= 0)
            bits |= 1u << bit;
    }
    return bits;
}

int32_t GetDeferredLightRenderMode(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 2;
    if (light.m_BakedIndex < 0)
        return 0;
    return light.m_Lightmapping == 1 ? 1 : 2;
}

DeferredLightPasses GetDeferredLightPasses(int32_t renderMode)
{
    switch (renderMode)
    {
        case 1: return {1, {0xC0, 0}, 0xC0};
        case 2: return {2, {0xC0, 0x80}, 0x80};
        default: return {1, {0x80, 0}, 0x80};
    }
}

bool DrawLightAsQuad(int32_t lightType, bool crossesNear, bool crossesFar)
{
    return (crossesNear && crossesFar) || lightType == kLightDirectional;
}

LightVolumeShape ChooseLightVolumeShape(int32_t lightType, float screenRectHeight, bool asQuad)
{
    if (asQuad)
        return kLightVolumeQuad;
    if (lightType == kLightSpot)
        return kLightVolumePyramid;
    if (lightType == kLightPoint)
        return screenRectHeight > kSmallLightRectHeight ? kLightVolumeIcosphere : kLightVolumeIcosahedron;
    return kLightVolumeQuad;
}

bool LightNeedsVolumeMarking(int32_t lightType, int32_t renderMode, bool crossesNear, bool crossesFar)
{
    return !crossesNear && !crossesFar && renderMode == 0 && (lightType == kLightSpot || lightType == kLightPoint);
}

LightVolumeRaster GetLightVolumeRaster(int32_t lightType, bool crossesNear, bool crossesFar)
{
    if (crossesNear && !crossesFar && (lightType == kLightSpot || lightType == kLightPoint))
        return {1, kGfxCompareGreater};
    return {2, kGfxCompareLessEqual};
}

namespace
{
void SetBothFaces(GfxStencilState& s, uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
{
    s.stencilFuncFront = s.stencilFuncBack = func;
    s.stencilPassOpFront = s.stencilPassOpBack = pass;
    s.stencilFailOpFront = s.stencilFailOpBack = fail;
    s.stencilZFailOpFront = s.stencilZFailOpBack = zfail;
}
} // namespace

GfxStencilState MakeLightPassStencil(uint32_t layerBits, uint32_t readBase, bool marked)
{
    GfxStencilState s;
    std::memset(&s, 0, sizeof(s));
    s.stencilEnable = 1;
    s.readMask = uint8_t(layerBits | readBase | (marked ? kDeferredStencilVolumeMark : 0u));
    s.writeMask = marked ? uint8_t(kDeferredStencilVolumeMark) : uint8_t(0xFF);
    if (marked)
        SetBothFaces(s, kGfxCompareEqual, kGfxStencilZero, kGfxStencilZero, kGfxStencilZero);
    else
        SetBothFaces(s, kGfxCompareEqual, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep);
    return s;
}

uint32_t LightPassStencilReference(uint32_t passReference, bool marked)
{
    return passReference | (marked ? kDeferredStencilVolumeMark : 0u);
}

GfxStencilState MakeVolumeMarkingStencil(uint32_t layerBits)
{
    GfxStencilState s;
    std::memset(&s, 0, sizeof(s));
    s.stencilEnable = 1;
    s.readMask = 0xFF;
    s.writeMask = uint8_t(kDeferredStencilVolumeMark);
    SetBothFaces(s, layerBits != 0 ? kGfxCompareNotEqual : kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep,
                 kGfxStencilInvert);
    return s;
}

GfxStencilState MakeBeyondVolumeStencil(uint32_t layerBits)
{
    GfxStencilState s = MakeVolumeMarkingStencil(layerBits);
    SetBothFaces(s, s.stencilFuncFront, kGfxStencilInvert, kGfxStencilKeep, kGfxStencilKeep);
    return s;
}

uint32_t BeyondVolumeLightReference(uint32_t passReference, uint32_t refMask)
{
    // The device's reference bits join as everywhere, but the mark must read clear whatever they
    // hold.
    return (passReference | refMask) & ~uint32_t(kDeferredStencilVolumeMark);
}

GfxStencilState MakeNeutralStencil()
{
    GfxStencilState s;
    std::memset(&s, 0, sizeof(s));
    s.readMask = 0xFF;
    s.writeMask = 0xFF;
    SetBothFaces(s, kGfxCompareAlways, kGfxStencilKeep, kGfxStencilKeep, kGfxStencilKeep);
    return s;
}

Matrix4x4f GetLightVolumeMatrix(const SharedLightData& light, LightVolumeShape shape)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float range = light.m_Range;
    if (shape == kLightVolumePyramid)
    {
        // The pyramid's base (z = 1, corners at +-1) covers the cone's base at the light's range.
        const float cot = light.cotanHalfSpotAngle != 0.0f ? light.cotanHalfSpotAngle : 1.0f;
        const float scale[3] = {range / cot, range / cot, range};
        m = light.localToWorld;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m.Get(row, column) *= scale[column];
        return m;
    }
    if (shape == kLightVolumeIcosphere || shape == kLightVolumeIcosahedron)
    {
        m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = range;
        m.SetPosition(light.GetWorldPosition());
    }
    return m;
}

Matrix4x4f CalculateDeferredWorldToLight(const SharedLightData& light)
{
    Matrix4x4f out;
    out.SetIdentity();
    Matrix4x4f translate, temp, temp2;
    translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.m_Type)
    {
        case kLightPoint: return light.worldToLocal;
        case kLightSpot:
        {
            Matrix4x4f projection, scale;
            projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, 0.0f, light.m_Range);
            scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
            MultiplyMatrices4x4(translate, projection, temp);
            MultiplyMatrices4x4(temp, scale, temp2);
            MultiplyMatrices4x4(temp2, light.worldToLocal, out);
            return out;
        }
        case kLightDirectional:
        {
            const float size = light.m_CookieSize != 0.0f ? light.m_CookieSize : 1.0f;
            Matrix4x4f scale;
            scale.SetScale(Vector3f(1.0f / size, 1.0f / size, 0.0f));
            MultiplyMatrices4x4(translate, scale, temp);
            MultiplyMatrices4x4(temp, light.worldToLocal, out);
            return out;
        }
        default: return out;
    }
}

// ==== Light lists and volume meshes ==============================================================

LightPassList::LightPassList() : entries(kMemTempJobAlloc)
{
}

LightPassList::~LightPassList()
{
    ReleaseLightEntries(*this);
}

void PrepareLightEntry(LightPassEntry& entry, const ForwardShadows& shadows)
{
    if (entry.light == nullptr)
        return;
    const ForwardShadowedLight* record = shadows.Find(entry.light);
    if (record == nullptr)
        return;
    if (record->cached)
        entry.shadowMap = record->map;
    else if (record->header != nullptr && entry.shadowJob == nullptr)
    {
        entry.shadowJob = record->header;
        entry.shadowJob->AddRef();
    }
}

void ReleaseLightEntries(LightPassList& list)
{
    auto release = [](LightPassEntry& entry) {
        if (entry.shadowJob != nullptr)
            entry.shadowJob->Release(kMemTempJobAlloc);
        entry = LightPassEntry();
    };
    for (LightPassEntry& entry : list.entries)
        release(entry);
    release(list.mainLight);
    list.entries.clear();
}

void PrepareLightEntries(LightPassList& out, const ActiveLights& lights)
{
    ReleaseLightEntries(out);
    for (size_t i = 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& active = lights.lights[i];
        if (i == 0 && lights.hasMainLight)
        {
            out.mainLight.light = &active;
            continue;
        }
        if (!active.visible || active.light == nullptr)
            continue;
        LightPassEntry entry;
        entry.light = &active;
        out.entries.push_back(entry);
    }
}

namespace
{
const char* const kVolumeMeshNames[kLightVolumeShapeCount] = {nullptr, "pyramid.fbx", "icosphere.fbx",
                                                              "icosahedron.fbx"};
int32_t s_VolumeMeshIDs[kLightVolumeShapeCount] = {0, 0, 0, 0};

const FastPropertyName kLightAsQuad("_LightAsQuad");
const FastPropertyName kLightPos("_LightPos");
const FastPropertyName kLightDir("_LightDir");
const FastPropertyName kLightColor("_LightColor");
const FastPropertyName kLightTexture0("_LightTexture0");
const FastPropertyName kLightTextureB0("_LightTextureB0");
const FastPropertyName kSrcBlend("_SrcBlend");
const FastPropertyName kDstBlend("_DstBlend");
const FastPropertyName kCameraNormalsTexture("_CameraNormalsTexture");
const FastPropertyName kLastCameraNormalsTexture("_LastCameraNormalsTexture");
const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
} // namespace

Mesh* GetLightVolumeMesh(LightVolumeShape shape)
{
    if (shape <= kLightVolumeQuad || shape >= kLightVolumeShapeCount)
        return nullptr;
    if (s_VolumeMeshIDs[shape] != 0)
        if (Mesh* mesh = PPtr<Mesh>(s_VolumeMeshIDs[shape]))
            return mesh;
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    Object* found = manager != nullptr ? manager->GetResource(TypeOf<Mesh>(), kVolumeMeshNames[shape]) : nullptr;
    Mesh* mesh = found != nullptr ? dynamic_cast<Mesh*>(found) : nullptr;
    if (mesh == nullptr)
    {
        LogStringOnce(FormatString("Deferred lights need the built-in mesh %s; lights drawn with it are skipped",
                                   kVolumeMeshNames[shape])
                          .c_str(),
                      kLogModeError, 0);
        s_VolumeMeshIDs[shape] = 0;
        return nullptr;
    }
    s_VolumeMeshIDs[shape] = mesh->GetInstanceID();
    return mesh;
}

void LoadLightVolumeMeshes()
{
    for (int32_t shape = kLightVolumePyramid; shape < kLightVolumeShapeCount; ++shape)
        if (s_VolumeMeshIDs[shape] == 0)
            GetLightVolumeMesh(LightVolumeShape(shape));
}

void ResetLightVolumeMeshes()
{
    for (int32_t& id : s_VolumeMeshIDs)
        id = 0;
}

// ==== Drawing ====================================================================================

bool ViewportCoversSurface(const RectInt& viewport, const RenderSurfaceBase* surface)
{
    if (viewport.x != 0 || viewport.y != 0)
        return false;
    // A surface of unknown size is taken as the viewport's own.
    if (surface == nullptr || surface->width <= 0 || surface->height <= 0)
        return true;
    return viewport.width == surface->width && viewport.height == surface->height;
}

void DrawViewportQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float depth)
{
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (const auto& corner : corners)
    {
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], depth));
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateTexCoordAll(corner[0], corner[1], 0);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

bool DrawLightVolume(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad)
{
    const SharedLightData& data = *light.light;
    const LightVolumeShape shape = ChooseLightVolumeShape(data.m_Type, light.screenRects[0].height, asQuad);
    if (shape == kLightVolumeQuad)
    {
        const float depth = camera.GetNear() * 1.001f;
        DrawViewportQuad(device, camera, light.screenRects[0], depth);
        if (light.stereo)
            DrawViewportQuad(device, camera, light.screenRects[1], depth);
        return true;
    }
    Mesh* mesh = GetLightVolumeMesh(shape);
    if (mesh == nullptr)
        return false;
    const MeshDrawPassState positions = {1u};
    DrawMeshWithMatrix(positions, *mesh, GetLightVolumeMatrix(data, shape), -1);
    return true;
}

namespace
{
PPtr<Material> s_StencilWriteMaterial;

Material* StencilWriteMaterial()
{
    if (Material* material = s_StencilWriteMaterial)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-StencilWrite") : nullptr;
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr || shader->GetRuntimeShader()->subShaders.empty())
    {
        LogStringOnce("Deferred light volumes are drawn unmarked: the shader Hidden/Internal-StencilWrite is missing",
                      kLogModeError, 0);
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, 61);
    s_StencilWriteMaterial = PPtr<Material>(material);
    return material;
}

GfxBlendState BlendWithTarget0Mask(uint8_t mask)
{
    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    for (GfxBlendTargetState& target : blend.targets)
    {
        target.writeMask = 15;
        target.srcBlend = 1;
        target.srcBlendAlpha = 1;
    }
    blend.targets[0].writeMask = mask;
    blend.separateMRTBlend = 1;
    return blend;
}

void SetRasterAndDepth(GfxDevice& device, int32_t cullMode, uint8_t depthFunc)
{
    GfxRasterState raster = {cullMode, 0.0f, 0.0f};
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth = {0, depthFunc};
    device.SetDepthState(device.CreateDepthState(depth));
}
} // namespace

namespace
{
bool BeginMarking(GfxDevice& device, GlobalShaderState& passState, uint32_t layerBits, uint32_t base, int32_t cullMode,
                  const GfxStencilState& stencil)
{
    Material* material = StencilWriteMaterial();
    if (material == nullptr || material->GetShader() == nullptr)
        return false;
    if (material->SetPass(0, passState, material->GetShader()->GetActiveSubShaderIndex()) == nullptr)
        return false;
    device.SetBlendState(device.CreateBlendState(BlendWithTarget0Mask(0)));
    SetRasterAndDepth(device, cullMode, kGfxCompareLessEqual);
    device.SetStencilState(device.CreateStencilState(stencil),
                           int32_t(layerBits | base) | int32_t(device.GetStencilRefMask()));
    return true;
}
} // namespace

bool BeginStencilVolumeMarking(GfxDevice& device, GlobalShaderState& passState, uint32_t layerBits, uint32_t base)
{
    return BeginMarking(device, passState, layerBits, base, 0, MakeVolumeMarkingStencil(layerBits));
}

bool BeginBeyondVolumeMarking(GfxDevice& device, GlobalShaderState& passState, uint32_t layerBits, uint32_t base)
{
    // Cull mode 1 drops the front faces: only the far side of the volume is rasterised.
    return BeginMarking(device, passState, layerBits, base, 1, MakeBeyondVolumeStencil(layerBits));
}

void RestoreColorWrites(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(BlendWithTarget0Mask(15)));
}

// ==== The pass ===================================================================================

namespace
{
DeferredLightPassOptions s_Options;
} // namespace

void SetDeferredLightPassOptions(const DeferredLightPassOptions& options)
{
    s_Options = options;
}

const DeferredLightPassOptions& GetDeferredLightPassOptions()
{
    return s_Options;
}

namespace
{
struct LightPassState
{
    const DeferredLightPassSetup* setup;
    Camera* camera;
    GfxDevice* device;
    const DeviceStencilState* neutral;
    Texture* spotCookie;
    Texture* lastCookie;
    bool shadowsAllowed;
    DeferredLightPassStats* stats;
    RenderSurfaceBase* lightBuffer;   // colour target the lights add to
    RenderTexture* legacyLightBuffer; // the pre-pass's buffer, once made
};

// The light's cookie, else the render settings' spot cookie for spot lights. Material changes
// are not free: the texture is only set when it differs from the last light's.
void SetLightTextures(const SharedLightData& light, Material& material, Texture* defaultSpotCookie,
                      Texture*& lastCookie)
{
    Texture* cookie = light.hasCookie ? static_cast<Texture*>(light.m_Cookie) : nullptr;
    if (cookie == nullptr && light.m_Type == kLightSpot)
        cookie = defaultSpotCookie;
    if (cookie != nullptr && cookie != lastCookie)
    {
        material.SetTexture(kLightTexture0, cookie);
        lastCookie = cookie;
    }
}

void BindLightBuffer(const LightPassState& state, GfxDevice& device, bool force)
{
    const DeferredLightPassSetup& setup = *state.setup;
    if (state.lightBuffer == nullptr)
        return;
    if (!force && device.GetActiveRenderTargetCount() == 1 &&
        device.GetActiveRenderColorSurface(0) == state.lightBuffer &&
        device.GetActiveRenderDepthSurface() == setup.depth)
        return;
    RenderSurfaceBase* colors[1] = {state.lightBuffer};
    RenderTexture::SetActiveSurfaces(1, colors, setup.depth, nullptr, 0, -1, 0, 0);
}

void DrawDeferredLight(LightPassState& state, const ActiveLight& active)
{
    const DeferredLightPassSetup& setup = *state.setup;
    GfxDevice& device = *state.device;
    Camera& camera = *state.camera;
    GlobalShaderState& passState = *setup.passState;
    Material& material = *setup.material;
    const SharedLightData& light = *active.light;
    const int32_t type = light.m_Type;
    const int32_t mode = GetDeferredLightRenderMode(light);
    if (setup.legacy && state.legacyLightBuffer == nullptr)
    {
        state.legacyLightBuffer = MakeLegacyLightBuffer(*setup.context, setup.depth, setup.hdr, false);
        if (state.legacyLightBuffer == nullptr)
        {
            ++state.stats->skipped;
            return;
        }
        state.lightBuffer = state.legacyLightBuffer->GetColorSurface();
        state.stats->lightBufferMade = true;
    }

    SetLightKeywords(light, passState.keywords);
    SetBuiltinMatrix(device, "quellin_WorldToLight", CalculateDeferredWorldToLight(light));
    SetLightTextures(light, material, state.spotCookie, state.lastCookie);

    const bool asQuad = DrawLightAsQuad(type, active.touchesNearPlane, active.touchesFarPlane);
    const Vector3f position = light.GetWorldPosition();
    const float range = std::max(light.m_Range, 1e-6f);
    const Vector3f direction = light.GetForward();
    passState.properties.SetFloat(kLightAsQuad, 0, asQuad ? 1.0f : 0.0f);
    passState.properties.SetVector(kLightPos, Vector4f(position.x, position.y, position.z, 1.0f / (range * range)), 0);
    passState.properties.SetVector(kLightDir, Vector4f(direction.x, direction.y, direction.z, 0.0f), 0);
    passState.properties.SetVector(kLightColor, light.shaderData.color, 0);

    // Shadows: the maps were drawn before the pass; a light without one reads "unshadowed".
    const ForwardShadowedLight* shadow =
        state.shadowsAllowed && setup.shadows != nullptr ? setup.shadows->Find(&active) : nullptr;
    const bool shadowed = shadow != nullptr && shadow->map != nullptr;
    if (setup.shadows != nullptr)
        // Every light buffer starts at the camera viewport's corner (the camera's target only when
        // the viewport covers it whole).
        setup.shadows->SetForwardShadowParameters(shadowed ? &active : nullptr, device, passState, true);
    else
        ClearShadowKeywords(passState.keywords);
    if (shadowed)
        ++state.stats->shadowed;
    const Vector4f shadowData = device.GetBuiltinParamValues().vectors[49];
    // The shaders' variant without a shadow keyword leaves the lookup out: on a software
    // rasteriser every pixel would run all of it even where it returns "lit" at once. It is taken
    // where the lookup's first test (shadow data x at least 1) would return exactly that; with
    // the switch off, a light without a map takes the depth variant's lookup, which returns
    // "lit" at that test.
    const bool mapKeyword = passState.keywords.IsEnabled(kKeywordShadowsScreen) ||
                            passState.keywords.IsEnabled(kKeywordShadowsCube) ||
                            passState.keywords.IsEnabled(kKeywordShadowsDepth);
    if (!mapKeyword && !s_Options.shadowlessVariants)
        passState.keywords.Enable(kKeywordShadowsDepth);

    BindLightBuffer(state, device, passState.jobifiedRendering);

    const DeferredLightPasses passes = GetDeferredLightPasses(mode);
    const uint32_t layerBits =
        setup.layerStencilMap != nullptr ? ComputeExcludedLayerBits(active.cullingMask, setup.layerStencilMap) : 0u;
    bool marked = false;
    const bool beyond = s_Options.backFaceMarking;
    if (LightNeedsVolumeMarking(type, mode, active.touchesNearPlane, active.touchesFarPlane))
    {
        // Marking the pixels beyond the back faces and lighting the unmarked ones behind the front
        // faces selects the same pixels as marking between both sides, rasterising one side less.
        if (beyond ? BeginBeyondVolumeMarking(device, passState, layerBits, 0xC0)
                   : BeginStencilVolumeMarking(device, passState, layerBits, 0xC0))
        {
            marked = DrawLightVolume(device, camera, active, false);
            RestoreColorWrites(device);
            if (marked)
                ++state.stats->marked;
        }
    }

    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const bool quad = ChooseLightVolumeShape(type, active.screenRects[0].height, asQuad) == kLightVolumeQuad;
    if (quad)
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
    }
    const LightVolumeRaster raster = GetLightVolumeRaster(type, active.touchesNearPlane, active.touchesFarPlane);
    const Vector4f& f = setup.fade;
    // The pre-pass shader has one light pass per buffer kind, each with its own blend.
    const int32_t lightPass = setup.legacy && setup.hdr ? 1 : 0;
    bool drew = true;
    for (int32_t i = 0; i < passes.count && drew; ++i)
    {
        const bool firstOfTwo = passes.count == 2 && i == 0;
        const bool firstOrOnly = i == 0;
        SetBuiltinVector(device, "quellin_LightmapFade",
                         firstOfTwo || passes.count == 1 ? Vector4f(f.x, f.y, 0, 0) : f);
        SetBuiltinVector(device, "_LightShadowData",
                         firstOrOnly ? Vector4f(shadowData.x, shadowData.y, shadowData.z, shadowData.w)
                                     : Vector4f(shadowData.x, shadowData.y, 0, 0));
        if (material.SetPass(lightPass, passState, material.GetShader()->GetActiveSubShaderIndex()) == nullptr)
            break;
        const uint32_t refMask = device.GetStencilRefMask();
        const uint32_t reference = marked && beyond ? BeyondVolumeLightReference(passes.references[i], refMask)
                                                    : LightPassStencilReference(passes.references[i], marked) | refMask;
        device.SetStencilState(device.CreateStencilState(MakeLightPassStencil(layerBits, passes.readBase, marked)),
                               int32_t(reference));
        SetRasterAndDepth(device, raster.cullMode, raster.depthFunc);
        drew = DrawLightVolume(device, camera, active, asQuad);
        ++state.stats->passes;
    }
    if (quad)
    {
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
    }
    if (!drew)
        ++state.stats->skipped;
    else
    {
        ++state.stats->lights;
        ++(quad ? state.stats->quads : state.stats->volumes);
    }
}
} // namespace

namespace
{
DeferredLightPassStats DrawLights(const DeferredLightPassSetup& setup, const LightPassList& lights,
                                  RenderTexture*& outLegacyBuffer)
{
    DeferredLightPassStats stats;
    outLegacyBuffer = nullptr;
    if (!IsGfxDevice() || setup.material == nullptr || setup.material->GetShader() == nullptr ||
        setup.passState == nullptr || setup.context == nullptr || setup.context->camera == nullptr)
        return stats;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *setup.context->camera;
    GlobalShaderState& passState = *setup.passState;
    LoadLightVolumeMeshes();
    if (setup.normals != nullptr)
    {
        ShaderTextureInfo info;
        setup.normals->GetShaderTextureInfo(info);
        passState.properties.SetTexture(kCameraNormalsTexture, &info);
        passState.properties.SetTexture(kLastCameraNormalsTexture, &info);
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetOddNegativeScale(false);
    const DeviceStencilState* neutral = device.CreateStencilState(MakeNeutralStencil());
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);

    RunCameraEvent(camera, kCameraEventBeforeLighting);
    LightPassState state;
    state.setup = &setup;
    state.camera = &camera;
    state.device = &device;
    state.neutral = neutral;
    RenderSettings* settings = GetRenderSettings();
    state.spotCookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
    state.lastCookie = nullptr;
    state.lightBuffer = setup.legacy ? nullptr : setup.lightBuffer;
    state.legacyLightBuffer = nullptr;
    if (!setup.legacy)
    {
        // With HDR lights add; else they multiply the exp2(-light) buffer. The same for every light.
        setup.material->SetFloat(kSrcBlend, setup.hdr ? 1.0f : 2.0f);
        setup.material->SetFloat(kDstBlend, setup.hdr ? 1.0f : 0.0f);
    }
    if (Texture2D* attenuation = builtintex::GetAttenuationTexture())
        setup.material->SetTexture(kLightTextureB0, attenuation);
    // The quality level's shadows decide whether maps were drawn at all (ForwardShadowsPossible).
    state.shadowsAllowed = true;
    state.stats = &stats;
    auto draw = [&](const LightPassEntry& entry) {
        if (entry.light == nullptr || entry.light->light == nullptr)
            return;
        // The light's map is drawn right before it; the light buffer is bound again afterwards.
        if (entry.shadowJob != nullptr && setup.shadows != nullptr &&
            setup.shadows->RenderShadowsOfLight(*setup.context, *entry.light, passState))
        {
            ++stats.shadowMapsDrawn;
            device.SetWorldMatrix(Matrix4x4f::identity);
            device.SetViewMatrix(savedView);
            device.SetProjectionMatrix(savedProjection);
            device.SetOddNegativeScale(false);
            BindLightBuffer(state, device, true);
        }
        DrawDeferredLight(state, *entry.light);
    };
    for (const LightPassEntry& entry : lights.entries)
        draw(entry);
    draw(lights.mainLight);

    // After the pass every shadow keyword is off.
    ClearShadowKeywords(passState.keywords);
    device.SetStencilState(neutral, 0);
    if (setup.legacy)
    {
        outLegacyBuffer = state.legacyLightBuffer;
        if (outLegacyBuffer == nullptr)
        {
            // Nothing lit: the final pass reads a small buffer holding "no light".
            outLegacyBuffer = MakeLegacyLightBuffer(*setup.context, nullptr, setup.hdr, true);
            stats.fakeLightBuffer = outLegacyBuffer != nullptr;
            device.ClearSurfaceFlag(setup.depth);
        }
    }
    RunCameraEvent(camera, kCameraEventAfterLighting);
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetWireframe(wireframe);
    return stats;
}
} // namespace

DeferredLightPassStats DrawLightsIntoLightBuffer(const DeferredLightPassSetup& setup, const LightPassList& lights)
{
    RenderTexture* unused = nullptr;
    DeferredLightPassSetup plain = setup;
    plain.legacy = false;
    return DrawLights(plain, lights, unused);
}

DeferredLightPassStats DrawLightsIntoLegacyLightBuffer(const DeferredLightPassSetup& setup, const LightPassList& lights,
                                                       RenderTexture*& outBuffer)
{
    DeferredLightPassSetup legacy = setup;
    legacy.legacy = true;
    legacy.lightBuffer = nullptr;
    return DrawLights(legacy, lights, outBuffer);
}

// ==== The light pre-pass's buffer ================================================================

float LegacyLightBufferClearValue(bool hdr)
{
    return hdr ? 0.0f : 1.0f;
}

int32_t LegacyLightBufferFormat(bool hdr, int32_t defaultHDRFormat)
{
    return hdr ? defaultHDRFormat : kRTFormatARGB32;
}

RenderTexture* MakeLegacyLightBuffer(RenderLoopContext& context, RenderSurfaceBase* depth, bool hdr, bool fake)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t width = fake ? kFakeLightBufferSize : context.targetRect.width;
    const int32_t height = fake ? kFakeLightBufferSize : context.targetRect.height;
    const int32_t format = fake ? kRTFormatARGB32 : LegacyLightBufferFormat(hdr, device.GetDefaultHDRRTFormat());
    RenderTexture* texture =
        width > 0 && height > 0
            ? GetRenderTextureTempManager().GetTemporary(width, height, kDepthFormatNone, format, 0, 1, 0, 1)
            : nullptr;
    if (texture == nullptr || !texture->Create())
    {
        if (texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        LogStringOnce("The light pre-pass could not make its light buffer; objects are drawn unlit", kLogModeError, 0);
        return nullptr;
    }
    texture->SetName(fake ? "Fake Light Buffer" : "Light Buffer");
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    RenderSurfaceBase* colors[1] = {texture->GetColorSurface()};
    RenderTexture::SetActiveSurfaces(1, colors, fake ? texture->GetDepthSurface() : depth, &texture, 0, -1, 0,
                                     kRTBindClearColorLoad);
    const float value = LegacyLightBufferClearValue(hdr);
    const float color[4] = {value, value, value, value};
    GraphicsHelper::Clear(kGfxClearColor, color, 1.0f, 0);
    context.renderLoop->SetBuiltinTexture(kLegacyLightBufferSlot, texture);
    return texture;
}
