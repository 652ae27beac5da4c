#pragma once
// Per-object lights of forward rendering: for one object and its ranked lights, which light is
// the main directional light, which are extra per-pixel lights, which are per-vertex lights and
// which fold into the object's spherical harmonics (SH); then the built-in shader constants,
// keywords and light texture the forward passes read.
//
//     dynamic_array<uint8_t> buffer(kMemTempJobAlloc);
//     size_t at = SetupForwardObjectLights(buffer, ranked, count, active, object, true, settings);
//     const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + at);
//     SetupForwardBaseLights(block, keywords, spotCookie, attenuation, device);
//
// The block builders only read light records and write the caller's buffer (safe in jobs); the
// constant setters write the device's built-in values where the device is driven.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/Lights/Light.h"

class GfxDevice;
struct ShaderKeywordSet;

// Keyword bits the light constants switch (the built-in keyword order).
enum LightKeywordBit
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordVertexLightOn = 19,
};

enum ForwardLightsFlags : uint32_t
{
    // No vertex and no SH lights; realtime lights never become the main light.
    kForwardLightsNoVertexOrSH = 1,
    kForwardLightsVertexLit = 2,
    // Start from zero SH and add the object's light-probe SH.
    kForwardLightsProbeSH = 4,
    kForwardLightsNoAdditionalPixel = 8,
    kForwardLightsMainAndAmbientOnly = 16,
};

struct RankedLight
{
    uint32_t activeIndex;
    float rank;
};

struct ForwardObjectInfo
{
    AABB worldBounds;
    uint32_t layer = 0;
    int32_t lightProbeUsage = 0; // 1: blended probes
    // The object's interpolated probe SH and main-light probe factor (the render loops' probes);
    // null: the object gets no probe light.
    void (*getProbeSH)(const ForwardObjectInfo& object, SphericalHarmonicsL2& outSH, float& outFactor) = nullptr;
    void* probeUserData = nullptr;
};

struct ForwardLightsSettings
{
    uint32_t flags = 0;
    int32_t pixelLightCount = 4;
    SphericalHarmonicsL2 ambientSH;
};

// One object's lights; followed in the buffer by the additional pixel lights, then the vertex lights.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float pixelFade;
    float vertexFade;
    float mainLightProbeFactor;

    const ActiveLight* const* GetLights() const
    {
        return reinterpret_cast<const ActiveLight* const*>(reinterpret_cast<const uint8_t*>(this) +
                                                           sizeof(ForwardLightsBlock));
    }
};

// Attenuation at normalized squared distance x = d^2 / range^2, fading to 0 from x = 0.64 to 1.
float LightAttenuateNormalized(float x);
// Four lights at once: 1 / (1 + 25 d^2 / range^2), no fade.
void LightAttenuate4(const float squaredDistances[4], const float squaredRanges[4], float out[4]);
// Added to a light's rank value: 0 automatic, +1000 important, -1000 not important.
float GetLightRenderModeBias(int32_t renderMode);

// Appends one block; returns its offset in the buffer.
size_t SetupForwardObjectLights(dynamic_array<uint8_t>& buffer, const RankedLight* ranked, int32_t count,
                                const ActiveLights& active, const ForwardObjectInfo& object, bool onlyOnScreen,
                                const ForwardLightsSettings& settings);
void AddLightToSH(const AABB& bounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// The textures "_LightTexture0" falls back to, chosen by the render loop.
struct DefaultLightTextures
{
    TextureID spot = 0;
    TextureID point = 0;
};

void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderKeywordSet& keywords,
                            const DefaultLightTextures& defaults, GfxDevice& device);
void SetupPixelLight(const ActiveLight& light, ShaderKeywordSet& keywords, const LightCookieInfo& cookie,
                     const DefaultLightTextures& defaults, float scale, GfxDevice& device);
// False (nothing written) for directional lights without a cookie and area lights.
bool CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out);
void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords);
void SetLightColorAndTexture(const SharedLightData& light, ShaderKeywordSet& keywords, const LightCookieInfo& cookie,
                             const DefaultLightTextures& defaults, float scale, GfxDevice& device);
void SetupVertexLitLights(int32_t count, const ActiveLight* lights, ShaderKeywordSet& keywords, GfxDevice& device);
void SetVertexLitLightConstants(int32_t count, const LightShaderData* records, ShaderKeywordSet& keywords,
                                GfxDevice& device);

// Writes a built-in vector of the device by name (nothing for an unknown name).
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
const Vector4f& GetBuiltinVector(const GfxDevice& device, const char* name);
void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value);
