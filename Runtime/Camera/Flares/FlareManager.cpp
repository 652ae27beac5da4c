#include "Runtime/Camera/Flares/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr uint32_t kFlareChannels = (1u << 0) | (1u << 2) | (1u << 3);

VertexDeclaration* FlareDeclaration(GfxDevice& device)
{
    VertexChannelsInfo info = {};
    info.channels[0] = {0, 0, 0, 3};  // position, 3 floats
    info.channels[2] = {0, 12, 2, 4}; // colour, 4 bytes
    info.channels[3] = {0, 16, 0, 2}; // u, v
    return device.GetVertexDeclaration(info);
}

// The feature's material, made or refreshed from the graphics settings' shader; null without one.
Material* EffectMaterial(int builtinType, PPtr<Material>& slot)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    CheckCustomRenderPathShader(settings->GetBuiltinShaderSettings(builtinType), slot, 1);
    Material* material = slot;
    return material != nullptr && material->GetShader() != nullptr ? material : nullptr;
}

bool ApplyPass(Material& material)
{
    GlobalShaderState* state = GetGlobalShaderState();
    return state != nullptr && material.SetPass(0, *state, material.GetShader()->GetActiveSubShaderIndex()) != nullptr;
}

float DecodeChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

ColorRGBA32 DecodeRGB(ColorRGBA32 c)
{
    const ColorRGBAf f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    return ColorRGBA32(ColorRGBAf(DecodeChannel(f.r), DecodeChannel(f.g), DecodeChannel(f.b), f.a));
}

bool HasEnabledFlareLayerOn(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    for (int32_t i = 0, n = go->GetComponentCount(); i < n; ++i)
    {
        Component& component = go->GetComponentAtIndex(i);
        if (component.IsDerivedFrom<FlareLayer>() && static_cast<FlareLayer&>(component).GetEnabled())
            return true;
    }
    return false;
}
} // namespace

namespace FlareMath
{
bool IsOnScreen(const Vector3f& p, bool directional, float farClip)
{
    if (!(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f))
        return false;
    // A directional flare tests the point along the light's direction, whose mirror through the
    // camera is the sun: the same screen position, so its depth says nothing. A point light
    // behind the camera projects mirrored onto the screen and must not flare.
    return directional || (p.z > 0.0f && p.z < farClip);
}

float StepBrightness(float brightness, float target, float step)
{
    if (target > brightness)
        return std::min(brightness + step, 1.0f);
    if (target < brightness)
        return std::max(brightness - step * 0.5f, 0.0f);
    return brightness;
}

float EncodeBrightness(float base)
{
    if (!(base > 0.0f))
        return 0.0f;
    if (base <= 0.0031308f)
        return base * 12.92f;
    if (base < 1.0f)
        return 1.055f * std::pow(base, 0.4166667f) - 0.055f;
    if (base == 1.0f)
        return 1.0f;
    return std::pow(base, 0.45454547f);
}

void FillFlareVertices(FlareVertex* out, const FlareInput& in, const FlareElement* elements, uint32_t count)
{
    Vector3f point;
    if (in.directional)
        point = in.worldToView.MultiplyVector3(-(in.position * in.nearTwice));
    else
        point = in.worldToView.MultiplyPoint3(in.position);
    const float depth = point.z;
    const float len = std::sqrt(point.x * point.x + point.y * point.y);
    const float dx = len > 1e-5f ? point.x / len : 1.0f;
    const float dy = len > 1e-5f ? point.y / len : 0.0f;

    float base = in.brightness;
    if (in.useFog)
    {
        const float x = in.fogDensity * depth;
        base *= std::exp(-(x * x));
    }
    const float encoded = EncodeBrightness(base);

    for (uint32_t i = 0; i < count; ++i)
    {
        const FlareElement& e = elements[i];
        float ul, ur, vb, vt;
        GetFlareImageRect(in.layout, e.m_ImageIndex, in.hu, in.hv, ul, ur, vb, vt);
        float s = e.m_Size * depth * 0.01f;
        if (e.m_Zoom)
            s *= base;
        const float ox = e.m_Rotate ? 1.4f * s * dx : s;
        const float oy = e.m_Rotate ? 1.4f * s * dy : s;
        ColorRGBAf tint = e.m_Color;
        if (e.m_UseLightColor)
        {
            tint = tint * in.color;
            if (e.m_Fade)
                tint = tint * encoded;
        }
        else
            tint = tint * encoded;
        ColorRGBA32 color(tint);
        if (in.linear)
            color = DecodeRGB(color);
        const float cx = point.x * (1.0f - e.m_Position), cy = point.y * (1.0f - e.m_Position);
        out[0] = FlareVertex{cx - ox, cy - oy, depth, color, ur, vt};
        out[1] = FlareVertex{cx + oy, cy - ox, depth, color, ul, vt};
        out[2] = FlareVertex{cx + ox, cy + oy, depth, color, ul, vb};
        out[3] = FlareVertex{cx - oy, cy + ox, depth, color, ur, vb};
        out += 4;
    }
}

ColorRGBA32 HaloColor(ColorRGBA32 color, float viewZ, float size, bool linear)
{
    if (viewZ > -2.0f * size)
    {
        const float t = viewZ * -255.0f / size - 255.0f + 0.5f;
        const int32_t e = std::clamp(int32_t(std::floor(t)) + 1, 0, 256);
        color = ColorRGBA32(uint8_t(color.r * e / 256), uint8_t(color.g * e / 256), uint8_t(color.b * e / 256),
                            uint8_t(color.a * e / 256));
    }
    return linear ? DecodeRGB(color) : color;
}

void FillHaloVertices(FlareVertex* out, const Vector3f& p, float a, ColorRGBA32 color)
{
    static const float kRim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0},
                                     {1, -1, 1, 0},    {1, 0, 1, 0.5f}, {1, 1, 1, 1},
                                     {0, 1, 0.5f, 1},  {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    const FlareVertex c = {p.x, p.y, p.z + 0.333f * a, color, 0.5f, 0.5f};
    *out++ = c;
    for (const auto& r : kRim)
    {
        *out++ = c;
        *out++ = FlareVertex{p.x + r[0] * a, p.y + r[1] * a, p.z, color, r[2], r[3]};
    }
    *out++ = c;
    *out++ = c;
}
} // namespace FlareMath

FlareManager::FlareManager() : m_Records(kMemRenderer)
{
}

FlareManager::~FlareManager()
{
}

int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (!m_Records[i].used)
        {
            m_Records[i].used = true;
            for (auto& [camera, values] : m_Brightness)
                values[i] = 0.0f;
            return int32_t(i);
        }
    m_Records.push_back(FlareRecord());
    for (auto& [camera, values] : m_Brightness)
        values.push_back(0.0f);
    return int32_t(m_Records.size() - 1);
}

void FlareManager::RemoveFlare(int32_t index)
{
    if (index >= 0 && size_t(index) < m_Records.size())
        m_Records[size_t(index)].used = false;
}

void FlareManager::AddCamera(int32_t cameraID)
{
    dynamic_array<float> values(kMemRenderer);
    values.resize_initialized(m_Records.size(), 0.0f);
    m_Brightness.insert_or_assign(cameraID, std::move(values));
}

void FlareManager::RemoveCamera(int32_t cameraID)
{
    m_Brightness.erase(cameraID);
}

float FlareManager::GetBrightness(int32_t cameraID, int32_t index) const
{
    auto found = m_Brightness.find(cameraID);
    if (found == m_Brightness.end() || index < 0 || size_t(index) >= found->second.size())
        return 0.0f;
    return found->second[size_t(index)];
}

void FlareManager::UpdateVisibility(Camera& camera, float deltaTime)
{
    auto found = m_Brightness.find(camera.GetInstanceID());
    if (found == m_Brightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    const Vector3f eye = camera.GetPosition();
    const float farClip = camera.GetFar();
    IRaycast* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        const FlareRecord& r = m_Records[i];
        if (!r.used)
            continue;
        const Vector3f viewport = camera.WorldToViewportPoint(r.directional ? eye + r.position : r.position);
        float target = FlareMath::IsOnScreen(viewport, r.directional, farClip) ? 1.0f : 0.0f;
        if (target > 0.0f && raycast != nullptr)
        {
            Vector3f direction;
            float distance;
            if (r.directional)
            {
                direction = -r.position;
                distance = 10000.0f;
            }
            else
            {
                direction = r.position - eye;
                distance = Magnitude(direction);
            }
            const float len = Magnitude(direction);
            if (len > 0.0f && raycast->RaycastAny(Ray(eye, direction / len), ~r.ignoreLayers, distance))
                target = 0.0f;
        }
        brightness[i] = FlareMath::StepBrightness(brightness[i], target, r.fadeSpeed * deltaTime);
    }
}

void FlareManager::RenderFlares(Camera& camera, const Matrix4x4f& worldToView)
{
    Material* material = EffectMaterial(kBuiltinShaderLensFlare, m_Material);
    if (material == nullptr || !IsGfxDevice())
        return;
    UpdateVisibility(camera, IsWorldPlaying() ? GetGameClock().GetDeltaTime() : 1.0f);
    auto found = m_Brightness.find(camera.GetInstanceID());
    if (m_Records.empty() || found == m_Brightness.end())
        return;
    const dynamic_array<float>& brightness = found->second;

    struct Drawn
    {
        size_t record;
        Flare* flare;
        Texture* texture;
    };
    dynamic_array<Drawn> drawn(kMemTempAlloc);
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        if (!m_Records[i].used || !(brightness[i] > 0.0f))
            continue;
        Flare* flare = PPtr<Flare>(m_Records[i].flare);
        Texture* texture = flare != nullptr ? PPtr<Texture>(flare->GetTexture()).Resolve() : nullptr;
        if (texture != nullptr && !flare->GetElements().empty())
            drawn.push_back(Drawn{i, flare, texture});
    }
    if (drawn.empty())
        return;

    const RenderSettings* settings = GetRenderSettings();
    const float fogDensity = settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
    const bool linear = IsActiveColorSpaceLinear();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    SavedDeviceMatrices saved(device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    GlobalShaderState* state = GetGlobalShaderState();
    size_t first = 0;
    while (first < drawn.size())
    {
        // A run of consecutive flares with one texture is one draw.
        size_t end = first + 1;
        uint32_t vertices = uint32_t(drawn[first].flare->GetElements().size()) * 4;
        while (end < drawn.size() && drawn[end].texture == drawn[first].texture)
            vertices += uint32_t(drawn[end++].flare->GetElements().size()) * 4;
        Texture* texture = drawn[first].texture;
        DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
        if (vertices == 0 || vertices > 65532 ||
            !vbo->GetChunk(sizeof(FlareVertex), vertices, 0, kPrimitiveQuads, &chunk))
        {
            first = end;
            continue;
        }
        auto* out = static_cast<FlareVertex*>(chunk.vertexData);
        for (size_t k = first; k < end; ++k)
        {
            const FlareRecord& r = m_Records[drawn[k].record];
            const Flare& flare = *drawn[k].flare;
            FlareMath::FlareInput in;
            in.worldToView = worldToView;
            in.brightness = r.strength * brightness[drawn[k].record];
            in.color = r.color;
            in.layout = flare.GetTextureLayout();
            in.fogDensity = fogDensity;
            in.nearTwice = 2.0f * camera.GetNear();
            in.directional = r.directional;
            in.useFog = flare.GetUseFog();
            in.linear = linear;
            in.position = r.position;
            in.hu = 0.5f * texture->GetTexelSizeX();
            in.hv = 0.5f * texture->GetTexelSizeY();
            const uint32_t count = uint32_t(flare.GetElements().size());
            FlareMath::FillFlareVertices(out, in, flare.GetElements().data(), count);
            out += count * 4;
        }
        vbo->ReleaseChunk(chunk, vertices, 0);
        if (state != nullptr)
            state->properties.SetTextureID(FastPropertyName("_FlareTexture"), texture->GetTextureID(),
                                           texture->GetDimension(), 0);
        if (ApplyPass(*material))
            vbo->DrawChunk(chunk, kFlareChannels, kFlareChannels, FlareDeclaration(device));
        first = end;
    }
}

HaloManager::HaloManager() : m_Halos(kMemRenderer)
{
}

HaloManager::~HaloManager()
{
}

int32_t HaloManager::AddHalo()
{
    HaloRecord record;
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::RemoveHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
}

HaloRecord* HaloManager::GetHalo(int32_t handle)
{
    for (HaloRecord& record : m_Halos)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

uint32_t HaloManager::PrepareHalos(uint32_t cullingMask, const Matrix4x4f& worldToView)
{
    uint32_t visible = 0;
    for (HaloRecord& record : m_Halos)
    {
        record.viewPosition = worldToView.MultiplyPoint3(record.position);
        if (record.viewPosition.z <= -record.size && (record.layerMask & cullingMask) != 0)
            ++visible;
    }
    return visible;
}

uint32_t HaloManager::RenderHalos(Camera& camera, const Matrix4x4f& worldToView)
{
    if (m_Halos.empty())
        return 0;
    Material* material = EffectMaterial(kBuiltinShaderLightHalo, m_Material);
    if (material == nullptr)
        return 0;
    const uint32_t cullingMask = camera.GetCullingMask();
    const uint32_t visible = PrepareHalos(cullingMask, worldToView);
    if (visible == 0 || !IsGfxDevice())
        return 0;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertices = visible * FlareMath::kHaloVertexCount;
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    if (vbo == nullptr || vertices > 65535 ||
        !vbo->GetChunk(sizeof(FlareVertex), vertices, 0, kPrimitiveTriangleStrip, &chunk))
        return 0;
    const bool linear = IsActiveColorSpaceLinear();
    auto* out = static_cast<FlareVertex*>(chunk.vertexData);
    for (const HaloRecord& record : m_Halos)
    {
        if (!(record.viewPosition.z <= -record.size) || (record.layerMask & cullingMask) == 0)
            continue;
        FlareMath::FillHaloVertices(out, record.viewPosition, record.size,
                                    FlareMath::HaloColor(record.color, record.viewPosition.z, record.size, linear));
        out += FlareMath::kHaloVertexCount;
    }
    vbo->ReleaseChunk(chunk, vertices, 0);
    SavedDeviceMatrices saved(device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    if (ApplyPass(*material))
        vbo->DrawChunk(chunk, kFlareChannels, kFlareChannels, FlareDeclaration(device));
    return visible;
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}

HaloManager& GetHaloManager()
{
    static HaloManager manager;
    return manager;
}

void RenderHalosAndFlares(Camera& camera)
{
    const Matrix4x4f worldToView = camera.GetWorldToCameraMatrix();
    GetHaloManager().RenderHalos(camera, worldToView);
    if (CameraDrawsFlares(camera))
        GetFlareManager().RenderFlares(camera, worldToView);
}

bool CameraDrawsFlares(const Camera& camera)
{
    return HasEnabledFlareLayerOn(camera);
}
