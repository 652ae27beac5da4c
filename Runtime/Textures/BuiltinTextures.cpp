#include "Runtime/Textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr uint32_t kHideCommon = 125;
constexpr uint32_t kHideOther = 61;
constexpr int32_t kDimensionCount = 7;
constexpr float kPi = 3.14159265358979f;

struct BuiltinState
{
    bool created = false;
    std::vector<Texture*> all; // every texture made, in creation order
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* default2D = nullptr;
    Texture3D* default3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    TextureID defaultIDs[kDimensionCount] = {};
    BuiltinTexEnv texEnvs[kDimensionCount];
    uint32_t random[4] = {0, 1, 1812433254u, 1900727103u};
};

BuiltinState s_State;

uint8_t To8(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

uint16_t To16(float v)
{
    return uint16_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

uint32_t NextRandom()
{
    uint32_t* s = s_State.random;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

// Light attenuation at a normalised squared distance, fading out linearly over the last part of
// the range (the same curve the forward lights use).
float AttenuationCurve(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64000005f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
}

float EncodeToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

float NHxRoughness(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float n = std::pow(float(x) / float(width - 1), 0.25f);
    const float r = float(y) / (float(height) - 0.5f);
    const float base = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float power = 0.25f * base * base;
    float v = std::pow(n, power) * (power + 2.0f) / (2.0f * kPi) / 445.72195f;
    v = EncodeToGamma(std::clamp(v, 0.0f, 1.0f));
    if (x == width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

// The 256 bytes of the dither masks: 16 blocks of 4x4, block L with the levels' coverage.
std::vector<uint8_t> DitherMask()
{
    static const int kTable[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    std::vector<uint8_t> mask(256, 0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            mask[size_t(i) * 16 + j] = kTable[j] < i ? 255 : 0;
            mask[size_t(15 - i) * 16 + j] = kTable[j] >= i ? 255 : 0;
        }
    return mask;
}

template<class Fill>
Texture2D* CreateBuiltinTexture2D(const char* name, int32_t width, int32_t height, int32_t format, Fill fill,
                                  int32_t colorSpace, bool mipMaps)
{
    void* memory = LabeledNew(sizeof(Texture2D), kMemBaseObject, 16, __FILE__, __LINE__);
    Texture2D* texture = new (memory) Texture2D(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideCommon);
    if (!texture->InitTexture(width, height, format, mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, 0))
    {
        Object::Destroy(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    uint8_t* pixel = texture->GetTextureData()->GetData();
    const int32_t bytes = GetTextureFormatBytesPerPixel(format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x, pixel += bytes)
            fill(pixel, x, y, width, height);
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    s_State.all.push_back(texture);
    return texture;
}

auto Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return [=](uint8_t* p, int32_t, int32_t, int32_t, int32_t) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    };
}

template<class T>
T* NewHidden(const char* name)
{
    void* memory = LabeledNew(sizeof(T), kMemBaseObject, 16, __FILE__, __LINE__);
    T* texture = new (memory) T(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideOther);
    texture->SetName(name);
    return texture;
}

Cubemap* CreateCube(const char* name, uint8_t value)
{
    Cubemap* cube = NewHidden<Cubemap>(name);
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1, 0))
    {
        Object::Destroy(cube);
        return nullptr;
    }
    cube->SetStoredColorSpace(1);
    std::memset(cube->GetTextureData()->GetData(), value, 24);
    cube->GetSettings().m_WrapMode = kTexWrapClamp;
    cube->UploadTextureData();
    s_State.all.push_back(cube);
    return cube;
}

template<class T>
TextureID IdOf(const T* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}

void BindDeviceTextures()
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    struct Binding
    {
        const char* property;
        Texture* texture;
    };
    const Binding bindings[] = {
        {"white", s_State.white},
        {"black", s_State.black},
        {"red", s_State.red},
        {"gray", s_State.grey},
        {"grey", s_State.grey},
        {"grayscaleRamp", s_State.grayscaleRamp},
        {"greyscaleRamp", s_State.grayscaleRamp},
        {"bump", s_State.normalMap},
        {"blackCube", s_State.blackCube},
        {"lightmap", s_State.black},
        {"quellin_Lightmap", s_State.black},
        {"quellin_LightmapInd", s_State.black},
        {"quellin_DynamicLightmap", s_State.black},
        {"quellin_DynamicDirectionality", s_State.black},
        {"quellin_DynamicNormal", s_State.black},
        {"_DitherMaskLOD", s_State.ditherMask3D},
        {"_DitherMaskLOD2D", s_State.ditherMask2D},
        {"quellin_RandomRotation16", s_State.randomRotation},
        {"quellin_NHxRoughness", s_State.nhxRoughness},
        {"quellin_SpecCube0", s_State.blackCube},
    };
    for (int32_t i = 0; i < int32_t(sizeof(bindings) / sizeof(bindings[0])); ++i)
    {
        int index = i;
        FindBuiltinTextureParam(bindings[i].property, index);
        if (index < 0 || index >= kBuiltinTextureParamCount)
            continue;
        values.textures[index].textureID = IdOf(bindings[i].texture);
        values.textures[index].dimension =
            bindings[i].texture != nullptr ? bindings[i].texture->GetDimension() : kTexDim3D;
    }
}
} // namespace

void CreateBuiltinTextures()
{
    if (s_State.created)
        return;
    s_State.created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool has16 = caps.supportsTextureFormat[kTexFormatR16];
    const int32_t curveFormat = has16 ? kTexFormatR16 : kTexFormatAlpha8;

    s_State.normalMap =
        CreateBuiltinTexture2D("QuellinNormalMap", 4, 4, kTexFormatRGBA32, Solid(127, 127, 255, 127), 0, false);
    s_State.white = CreateBuiltinTexture2D("QuellinWhite", 4, 4, kTexFormatRGBA32, Solid(255, 255, 255, 255), 1, false);
    s_State.black = CreateBuiltinTexture2D("QuellinBlack", 4, 4, kTexFormatRGBA32, Solid(0, 0, 0, 0), 1, false);
    s_State.randomRotation = CreateBuiltinTexture2D(
        "QuellinRandomRotation", 16, 16, kTexFormatRGBA32,
        [](uint8_t* p, int32_t, int32_t, int32_t, int32_t) {
            const float angle = float(NextRandom() & 0x7FFFFF) * 1.192093e-7f * 2.0f * kPi;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            p[0] = To8(c / 2 + 0.5f);
            p[1] = To8(0.5f - s / 2);
            p[2] = To8(s / 2 + 0.5f);
            p[3] = p[0];
        },
        0, false);
    s_State.red = CreateBuiltinTexture2D("QuellinRed", 4, 4, kTexFormatRGBA32, Solid(255, 0, 0, 0), 1, true);
    s_State.grey = CreateBuiltinTexture2D("QuellinGrey", 4, 4, kTexFormatRGBA32, Solid(127, 127, 127, 127), 1, false);
    s_State.grayscaleRamp = CreateBuiltinTexture2D(
        "QuellinGrayscaleRamp", 256, 2, kTexFormatRGBA32,
        [](uint8_t* p, int32_t x, int32_t, int32_t, int32_t) { std::memset(p, x, 4); }, 0, false);
    s_State.halo = CreateBuiltinTexture2D(
        "QuellinHalo", 64, 64, kTexFormatAlpha8,
        [](uint8_t* p, int32_t x, int32_t y, int32_t width, int32_t height) {
            const int32_t halfWidth = width / 2;
            const int32_t halfHeight = height / 2;
            const float dx = (float(x - halfWidth) + 0.5f) / float(halfWidth);
            const float dy = (float(y - halfHeight) + 0.5f) / float(halfHeight);
            p[0] = To8(1.0f - std::min(1.0f, dx * dx + dy * dy));
        },
        0, false);
    auto curve = [has16](float value, uint8_t* p) {
        if (has16)
        {
            const uint16_t v = To16(value);
            std::memcpy(p, &v, 2);
        }
        else
            p[0] = To8(value);
    };
    s_State.attenuation = CreateBuiltinTexture2D(
        "QuellinAttenuation", 1024, 1, curveFormat,
        [&](uint8_t* p, int32_t x, int32_t, int32_t width, int32_t) {
            curve(AttenuationCurve(float(x) / float(width)), p);
        },
        0, false);
    for (Texture2D* texture : {s_State.grayscaleRamp, s_State.halo, s_State.attenuation})
        if (texture != nullptr)
            texture->SetWrapMode(kTexWrapClamp);
    s_State.blackCube = CreateCube("QuellinBlackCube", 0);
    s_State.default2D =
        CreateBuiltinTexture2D("QuellinDefault2D", 16, 16, kTexFormatRGBA32, Solid(128, 128, 128, 128), 1, false);
    if (caps.supports3DTextures)
    {
        Texture3D* volume = NewHidden<Texture3D>("QuellinDefault3D");
        volume->SetStoredColorSpace(1);
        if (volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            std::memset(volume->GetData(), 128, 4);
            volume->UploadTexture();
            s_State.default3D = volume;
            s_State.all.push_back(volume);
        }
        else
            Object::Destroy(volume);
    }
    if (caps.supports2DArrayTextures)
    {
        Texture2DArray* array = NewHidden<Texture2DArray>("QuellinDefault2DArray");
        array->SetStoredColorSpace(1);
        if (array->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            std::memset(array->GetData(), 128, 4);
            array->UploadTexture();
            s_State.default2DArray = array;
            s_State.all.push_back(array);
        }
        else
            Object::Destroy(array);
    }
    if (caps.supportsCubeArrayTextures)
    {
        CubemapArray* array = CreateCubemapArray();
        array->SetHideFlags(kHideOther);
        array->SetName("QuellinDefaultCubeArray");
        array->SetStoredColorSpace(1);
        if (array->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            std::memset(array->GetData(), 128, 24);
            array->UploadTexture();
            s_State.defaultCubeArray = array;
            s_State.all.push_back(array);
        }
        else
            Object::Destroy(array);
    }
    s_State.defaultCube = CreateCube("QuellinDefaultCube", 128);

    TextureID* ids = s_State.defaultIDs;
    ids[kTexDim2D] = IdOf(s_State.default2D);
    ids[kTexDim3D] = IdOf(s_State.default3D);
    ids[kTexDimCube] = IdOf(s_State.defaultCube);
    ids[kTexDim2DArray] = IdOf(s_State.default2DArray);
    ids[6] = IdOf(s_State.defaultCubeArray);
    for (int32_t dimension = 0; dimension < kDimensionCount; ++dimension)
    {
        BuiltinTexEnv& env = s_State.texEnvs[dimension];
        env.textureID = ids[dimension];
        env.dimension = dimension;
        env.requiredDimension = dimension;
        env.extra = 0;
        env.name = "default TexEnvs";
    }
    ids[1] = ids[kTexDim2D];

    const std::vector<uint8_t> mask = DitherMask();
    s_State.ditherMask2D = CreateBuiltinTexture2D(
        "QuellinDitherMask2D", 4, 64, kTexFormatAlpha8,
        [&](uint8_t* p, int32_t x, int32_t y, int32_t width, int32_t) { p[0] = mask[size_t(y) * width + x]; }, 0,
        false);
    if (s_State.ditherMask2D != nullptr)
    {
        s_State.ditherMask2D->SetHideFlags(kHideOther);
        s_State.ditherMask2D->SetFilterMode(kTexFilterNearest);
    }
    if (caps.supports3DTextures)
    {
        Texture3D* volume = NewHidden<Texture3D>("QuellinDitherMask3D");
        if (volume->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            std::memcpy(volume->GetData(), mask.data(), mask.size());
            volume->GetSettings().m_FilterMode = kTexFilterNearest;
            volume->UploadTexture();
            s_State.ditherMask3D = volume;
            s_State.all.push_back(volume);
        }
        else
            Object::Destroy(volume);
    }
    s_State.nhxRoughness = CreateBuiltinTexture2D(
        "QuellinNHxRoughness", 256, 64, curveFormat,
        [&](uint8_t* p, int32_t x, int32_t y, int32_t width, int32_t height) {
            curve(NHxRoughness(x, y, width, height), p);
        },
        0, false);
    if (s_State.nhxRoughness != nullptr)
        s_State.nhxRoughness->SetWrapMode(kTexWrapClamp);
    BindDeviceTextures();
}

void DestroyBuiltinTextures()
{
    for (auto it = s_State.all.rbegin(); it != s_State.all.rend(); ++it)
        Object::Destroy(*it);
    s_State = BuiltinState();
}

namespace
{
// The engine's graphics start-up makes the textures (the device exists then, and data loaded with
// graphics may name them); the shut-down destroys them before the remaining objects go.
void CreateBuiltinTexturesWithDevice()
{
    if (IsGfxDevice())
        CreateBuiltinTextures();
}

void RegisterStartupHooks(void*)
{
    GetGlobalCallbacks().initializedEngineGraphics.Register(&CreateBuiltinTexturesWithDevice);
    GetGlobalCallbacks().beforeDestroyRemainingObjects.Register(&DestroyBuiltinTextures);
}

void UnregisterStartupHooks(void*)
{
    GetGlobalCallbacks().initializedEngineGraphics.Unregister(&CreateBuiltinTexturesWithDevice);
    GetGlobalCallbacks().beforeDestroyRemainingObjects.Unregister(&DestroyBuiltinTextures);
}

struct StartupHooksRegistrar
{
    StartupHooksRegistrar()
    {
        StaticInitCleanupRegistry::Register(&RegisterStartupHooks, &UnregisterStartupHooks, 0, nullptr);
    }
};
StartupHooksRegistrar s_StartupHooks;
} // namespace

namespace builtintex
{
Texture2D* GetWhiteTexture()
{
    return s_State.white;
}
Texture2D* GetBlackTexture()
{
    return s_State.black;
}
Cubemap* GetBlackCubeTexture()
{
    return s_State.blackCube;
}
Texture2D* GetAttenuationTexture()
{
    return s_State.attenuation;
}
Texture2D* GetHaloTexture()
{
    return s_State.halo;
}
TextureID GetBlackTextureID()
{
    return IdOf(s_State.black);
}
TextureID GetBlackCubeTextureID()
{
    return IdOf(s_State.blackCube);
}
TextureID GetDefaultTextureIDForDimension(int32_t dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? s_State.defaultIDs[dimension] : 0;
}
const BuiltinTexEnv& GetDefaultTexEnvForDimension(int32_t dimension)
{
    static const BuiltinTexEnv kNone;
    return dimension >= 0 && dimension < kDimensionCount ? s_State.texEnvs[dimension] : kNone;
}
Texture* FindBuiltinTexture(const char* name)
{
    for (Texture* texture : s_State.all)
        if (std::strcmp(texture->GetName(), name) == 0)
            return texture;
    return nullptr;
}
} // namespace builtintex
