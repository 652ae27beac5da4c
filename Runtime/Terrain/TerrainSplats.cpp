#include "Runtime/Terrain/TerrainSplats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr uint32_t kHiddenDontSave = 61;

// On the loading thread the lookup takes the object-creation lock and also sees what the loader
// has read but not yet integrated.
Texture2D* ResolveTexture(const PPtr<Texture2D>& reference, bool onLoadingThread = false)
{
    // On the main thread an alphamap not loaded yet is loaded now: a terrain asset read from a
    // player's data holds its alphamaps as references to load on use, and nothing but the
    // renderer would use them otherwise (a player without graphics read them as missing).
    Object* object = onLoadingThread ? InstanceIDToObjectThreadSafe(reference.GetInstanceID(), 1)
                                     : ResolvePPtrInstanceID(reference.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// A base-map texture made on the loading thread: by the class factory alone, so that it has no
// instance identifier (nothing else can reach it) until the main thread registers and uploads it.
Texture2D* MakeUnregisteredSquare(int32_t side)
{
    const RTTI* type = TypeOf<Texture2D>();
    Texture2D* texture = type != nullptr && type->factory != nullptr
                             ? static_cast<Texture2D*>(type->factory(kMemTexture, kCreateObjectFromNonMainThread))
                             : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    if (!texture->InitTexture(side, side, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0))
    {
        Object::DeleteUnregistered(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(0);
    return texture;
}

bool IsUnregistered(const Texture2D* texture)
{
    return texture != nullptr && texture->GetInstanceID() == 0;
}

// A square RGBA32 texture with mip maps of the size, made or resized; null (with the error) when
// that fails.
Texture2D* EnsureSquare(Texture2D*& texture, int32_t size, const TerrainData& owner, bool onLoadingThread)
{
    const int32_t side = std::max(size, 1);
    if (onLoadingThread)
    {
        // Only textures of its own: a registered one is the main thread's to resize.
        if (texture != nullptr && !IsUnregistered(texture))
            return nullptr;
        if (texture != nullptr && (texture->GetDataWidth() != side || texture->GetDataHeight() != side))
        {
            Object::DeleteUnregistered(texture);
            texture = nullptr;
        }
        if (texture == nullptr)
            texture = MakeUnregisteredSquare(side);
        return texture;
    }
    if (texture == nullptr)
    {
        texture = CreateTexture2D(side, side, kTexFormatRGBA32, true, true);
        if (texture != nullptr)
            texture->SetHideFlags(kHiddenDontSave);
    }
    else if (texture->GetDataWidth() != side || texture->GetDataHeight() != side ||
             texture->GetTextureFormat() != kTexFormatRGBA32 || !texture->HasMipMap())
    {
        if (!texture->Resize(side, side, kTexFormatRGBA32, true))
        {
            DestroyObjectChecked(texture, true);
            texture = nullptr;
        }
    }
    if (texture == nullptr)
        LogMessage("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
    return texture;
}

// One layer's texels as the base map walks them (16.16 positions wrapping by the masks).
struct LayerSampler
{
    std::vector<uint32_t> texels;
    std::vector<float> linear;
    int32_t maskX = 0, maskY = 0, stepX = 0, stepY = 0, startX = 0, posY = 0, posX = 0, stride = 1;
    bool sRGB = false;
};

uint32_t Pack(const ColorRGBA32& c)
{
    return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.a) << 24);
}

ColorRGBA32 Unpack(uint32_t v)
{
    return ColorRGBA32(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
}

// The integer blend of one texel: each channel times its weight / 256, summed without carries
// while the weights sum to at most 255.
uint32_t BlendTerm(uint32_t t, uint32_t w)
{
    return ((((t & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) | ((((t >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
}

void PrepareLayer(const SplatPrototype& layer, int32_t k, int32_t R, float sizeX, float sizeZ, bool smoothnessInAlpha,
                  bool onLoadingThread, LayerSampler& s)
{
    Texture2D* texture = ResolveTexture(layer.texture, onLoadingThread);
    if (texture == nullptr)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "TerrainData is missing splat texture %d.", k);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0);
        s.texels.assign(1, 0xFFFFFFFFu);
        s.stride = 1;
        return;
    }
    const float tilesX = sizeX / layer.tileSize.x, tilesZ = sizeZ / layer.tileSize.y;
    const int32_t px = std::max(1, int32_t(std::trunc(float(R) / tilesX)));
    const int32_t pz = std::max(1, int32_t(std::trunc(float(R) / tilesZ)));
    const int32_t ratio = (texture->GetDataWidth() * texture->GetDataHeight()) / (px * pz);
    int32_t mip = ratio > 0 ? int32_t(std::trunc(std::log2(double(ratio)) * 0.5)) : 0;
    mip = mip < 0 ? 0 : std::min(mip, std::max(texture->CountMipmaps() - 1, 0));
    const int32_t w = std::max(texture->GetDataWidth() >> mip, 1), h = std::max(texture->GetDataHeight() >> mip, 1);
    std::vector<ColorRGBA32> colors(size_t(w) * size_t(h));
    if (!texture->GetPixelsForMip(0, 0, w, h, mip, colors.data(), 0))
    {
        LogMessage("Failed to get pixels of splat texture", 0, __FILE__, __LINE__, kLogModeError, 0);
        std::fill(colors.begin(), colors.end(), ColorRGBA32(0, 0, 0, 0));
    }
    if (smoothnessInAlpha && !TextureFormatHasAlpha(texture->GetTextureFormat()))
        for (ColorRGBA32& c : colors)
            c.a = uint8_t(std::trunc(layer.smoothness * 255.0f));
    s.texels.resize(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
        s.texels[i] = Pack(colors[i]);
    s.maskX = ToFixed16(double(w)) - 1;
    s.maskY = ToFixed16(double(h)) - 1;
    s.stepX = ToFixed16(double(tilesX) * w / R);
    s.stepY = ToFixed16(double(tilesZ) * h / R);
    s.startX = ToFixed16(double(tilesX) * (layer.tileOffset.x / sizeX) * w);
    s.posY = (ToFixed16(double(tilesZ) * (layer.tileOffset.y / sizeZ) * h) + s.stepY / 2) & s.maskY;
    s.stride = w;
    s.sRGB = texture->GetStoredColorSpace() == 1;
}

void LogNullAlphamap(size_t index, const TerrainData& data)
{
    char text[64];
    std::snprintf(text, sizeof(text), "splatdatabase alphamap %d is null", int(index));
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, data.GetInstanceID());
}

void DestroyTexture(Texture2D*& texture)
{
    if (IsUnregistered(texture))
        Object::DeleteUnregistered(texture);
    else if (texture != nullptr)
        DestroyObjectChecked(texture, true);
    texture = nullptr;
}
} // namespace

int32_t ToFixed16(double value)
{
    const double scaled = std::trunc(value * 65536.0);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

int32_t GetAlphaLayerCount(const TerrainData& data)
{
    return int32_t(const_cast<TerrainData&>(data).GetSplatDatabase().m_Splats.size());
}

void GatherAlphamapBytes(TerrainData& data, std::vector<uint8_t>& out, bool onLoadingThread)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    const int32_t N = int32_t(splats.m_Splats.size());
    for (size_t i = 0; i < splats.m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = ResolveTexture(splats.m_AlphaTextures[i], onLoadingThread);
        char text[160];
        if (texture == nullptr)
            LogNullAlphamap(i, data);
        else if (texture->GetDataWidth() != splats.m_AlphamapResolution)
        {
            if (i > 0)
            {
                std::snprintf(text, sizeof(text),
                              "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                              int(i));
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, data.GetInstanceID());
            }
            else
            {
                std::snprintf(text, sizeof(text),
                              "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: "
                              "please resave the terrain asset.",
                              int(i));
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeWarning, data.GetInstanceID());
                splats.m_AlphamapResolution = texture->GetDataWidth();
            }
        }
    }
    const int32_t A = std::max(splats.m_AlphamapResolution, 0);
    out.assign(size_t(A) * size_t(A) * size_t(std::max(N, 0)), 0);
    std::vector<ColorRGBA32> pixels(size_t(A) * size_t(A));
    for (size_t i = 0; i < splats.m_AlphaTextures.size(); ++i)
    {
        const int32_t channels = std::min(N - 4 * int32_t(i), 4);
        if (channels <= 0)
            break;
        Texture2D* texture = ResolveTexture(splats.m_AlphaTextures[i], onLoadingThread);
        if (texture == nullptr || texture->GetDataWidth() != A || texture->GetDataHeight() != A ||
            !texture->GetPixels32(0, pixels.data(), int32_t(pixels.size())))
        {
            char text[64];
            std::snprintf(text, sizeof(text), "splatdatabase alphamap %d is invalid", int(i));
            LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, data.GetInstanceID());
            continue;
        }
        for (size_t p = 0; p < pixels.size(); ++p)
        {
            const uint8_t bytes[4] = {pixels[p].r, pixels[p].g, pixels[p].b, pixels[p].a};
            for (int32_t c = 0; c < channels; ++c)
                out[p * size_t(N) + 4 * i + size_t(c)] = bytes[c];
        }
    }
}

bool GenerateBasemap(TerrainData& data, bool onLoadingThread)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    if (onLoadingThread)
    {
        // Read data not yet checked: sizes outside the settable ranges are left to the main thread.
        if (splats.m_BaseMapResolution < TerrainData::kMinimumBaseMapResolution ||
            splats.m_BaseMapResolution > TerrainData::kMaximumBaseMapResolution || splats.m_AlphamapResolution < 0 ||
            splats.m_AlphamapResolution > TerrainData::kMaximumAlphamapResolution)
            return false;
        // Every texture must be there already with its pixels (not still streaming in); else
        // the main thread makes the map later.
        auto ready = [](const PPtr<Texture2D>& reference) {
            const Texture2D* texture = ResolveTexture(reference, true);
            uint32_t generation = 0;
            return texture != nullptr && texture->GetAsyncUploadRequest(generation) == nullptr;
        };
        for (const SplatPrototype& layer : splats.m_Splats)
            if (!ready(layer.texture))
                return false;
        for (const PPtr<Texture2D>& alphamap : splats.m_AlphaTextures)
            if (!ready(alphamap))
                return false;
    }
    else
        UploadBasemap(data); // textures of a loading-thread run are the main thread's from here
    const int32_t R = splats.m_BaseMapResolution;
    if (EnsureSquare(splats.m_BaseMap, R, data, onLoadingThread) == nullptr)
        return false;
    const int32_t M = std::min(splats.m_AlphamapResolution, R / 4);
    if (EnsureSquare(splats.m_MetallicBase, M, data, onLoadingThread) == nullptr)
        return false;
    const Heightmap& map = data.GetHeightmap();
    const float sizeX = map.GetScale().x * float(map.GetWidth() - 1);
    const float sizeZ = map.GetScale().z * float(map.GetHeight() - 1);
    const int32_t N = int32_t(splats.m_Splats.size());
    std::vector<LayerSampler> layers(static_cast<size_t>(N));
    bool anySRGB = false;
    for (int32_t k = 0; k < N; ++k)
    {
        PrepareLayer(splats.m_Splats[size_t(k)], k, R, sizeX, sizeZ, splats.m_MaterialRequiresSmoothness,
                     onLoadingThread, layers[size_t(k)]);
        anySRGB = anySRGB || layers[size_t(k)].sRGB;
    }
    const bool linear = anySRGB && GetActiveColorSpace() == 1 && N > 0;
    splats.m_BaseMap->SetStoredColorSpace(anySRGB ? 1 : 0);
    if (linear)
        for (LayerSampler& s : layers)
        {
            s.linear.resize(s.texels.size() * 4);
            for (size_t i = 0; i < s.texels.size(); ++i)
                for (int c = 0; c < 4; ++c)
                    s.linear[i * 4 + size_t(c)] = float((s.texels[i] >> (8 * c)) & 0xFFu) / 255.0f;
        }
    std::vector<uint8_t> weights;
    GatherAlphamapBytes(data, weights, onLoadingThread);
    const int32_t A = splats.m_AlphamapResolution;
    std::vector<ColorRGBA32> texels(size_t(R) * size_t(R));
    if (N == 0)
        std::fill(texels.begin(), texels.end(), ColorRGBA32(255, 255, 255, 255));
    else
    {
        const int32_t step = R > 0 ? int32_t((int64_t(A) * 65536) / R) : 0;
        int32_t ay = 0;
        for (int32_t y = 0; y < R; ++y)
        {
            int32_t ax = 0;
            for (LayerSampler& s : layers)
                s.posX = (s.startX + s.stepX / 2) & s.maskX;
            for (int32_t x = 0; x < R; ++x)
            {
                const size_t base = size_t(N) * (size_t(A) * size_t(ay >> 16) + size_t(ax >> 16));
                if (linear)
                {
                    float acc[4] = {0, 0, 0, 0};
                    for (int32_t k = 0; k < N; ++k)
                    {
                        LayerSampler& s = layers[size_t(k)];
                        const size_t index = size_t((s.posY >> 16) * s.stride + (s.posX >> 16)) % s.texels.size();
                        const float w =
                            base + size_t(k) < weights.size() ? float(weights[base + size_t(k)]) / 255.0f : 0.0f;
                        for (int c = 0; c < 4; ++c)
                        {
                            const float t = s.linear[index * 4 + size_t(c)];
                            acc[c] += t * t * w;
                        }
                        s.posX = (s.posX + s.stepX) & s.maskX;
                    }
                    uint8_t bytes[4];
                    for (int c = 0; c < 4; ++c)
                        bytes[c] = uint8_t(int32_t(std::trunc(std::sqrt(acc[c]) * 255.0f)) & 0xFF);
                    texels[size_t(y) * size_t(R) + size_t(x)] = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
                }
                else
                {
                    uint32_t acc = 0;
                    for (int32_t k = 0; k < N; ++k)
                    {
                        LayerSampler& s = layers[size_t(k)];
                        const size_t index = size_t((s.posY >> 16) * s.stride + (s.posX >> 16)) % s.texels.size();
                        const uint32_t w = base + size_t(k) < weights.size() ? weights[base + size_t(k)] : 0u;
                        acc += BlendTerm(s.texels[index], w);
                        s.posX = (s.posX + s.stepX) & s.maskX;
                    }
                    texels[size_t(y) * size_t(R) + size_t(x)] = Unpack(acc);
                }
                ax += step;
            }
            for (LayerSampler& s : layers)
                s.posY = (s.posY + s.stepY) & s.maskY;
            ay += step;
        }
    }
    splats.m_BaseMap->SetAllPixels32(0, texels.data(), int32_t(texels.size()));
    // The metallic base: each layer's metallic (or specular) colour blended by its weights.
    std::vector<uint32_t> layerColors(static_cast<size_t>(N));
    for (int32_t k = 0; k < N; ++k)
    {
        const Vector4f& m = splats.m_Splats[size_t(k)].specularMetallic;
        const float c[4] = {splats.m_MaterialRequiresMetallic ? m.w : m.x,
                            splats.m_MaterialRequiresMetallic ? m.w : m.y,
                            splats.m_MaterialRequiresMetallic ? m.w : m.z, 1.0f};
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
        bytes[3] = 255;
        layerColors[size_t(k)] = Pack(ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]));
    }
    const int32_t MM = std::max(M, 1);
    std::vector<ColorRGBA32> metallic(size_t(MM) * size_t(MM), ColorRGBA32(0, 0, 0, 0));
    if (M > 0)
    {
        const int32_t step = int32_t((int64_t(A) * 65536) / M);
        int32_t ay = 0;
        for (int32_t y = 0; y < M; ++y, ay += step)
        {
            int32_t ax = 0;
            for (int32_t x = 0; x < M; ++x, ax += step)
            {
                const size_t base = size_t(N) * (size_t(A) * size_t(ay >> 16) + size_t(ax >> 16));
                uint32_t acc = 0;
                for (int32_t k = 0; k < N; ++k)
                    acc += BlendTerm(layerColors[size_t(k)],
                                     base + size_t(k) < weights.size() ? weights[base + size_t(k)] : 0u);
                metallic[size_t(y) * size_t(M) + size_t(x)] = Unpack(acc);
            }
        }
    }
    splats.m_MetallicBase->SetAllPixels32(0, metallic.data(), int32_t(metallic.size()));
    if (onLoadingThread)
    {
        // The mip chains now; the upload waits for the main thread.
        splats.m_BaseMap->RebuildMipMap();
        splats.m_MetallicBase->RebuildMipMap();
    }
    else
    {
        splats.m_BaseMap->Apply(true, false);
        splats.m_MetallicBase->Apply(true, false);
    }
    splats.m_ColorSpace = GetActiveColorSpace();
    splats.m_BaseMapDirty = false;
    return true;
}

void UploadBasemap(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    for (Texture2D* texture : {splats.m_BaseMap, splats.m_MetallicBase})
    {
        if (!IsUnregistered(texture))
            continue;
        Object::AllocateAndAssignInstanceID(texture);
        texture->SetHideFlags(kHiddenDontSave);
        texture->SetWrapMode(kTexWrapClamp);
        // Waking a texture that holds its data uploads it.
        texture->AwakeAfterLoad(0);
    }
}

Texture2D* GetBasemap(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    if (splats.m_BaseMap == nullptr || splats.m_BaseMapDirty)
        GenerateBasemap(data);
    return splats.m_BaseMap;
}

Texture2D* GetMetallicBase(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    if (splats.m_MetallicBase == nullptr || splats.m_BaseMapDirty)
        GenerateBasemap(data);
    return splats.m_MetallicBase;
}

void GetAlphamaps(TerrainData& data, int32_t x, int32_t y, int32_t width, int32_t height, float* out)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    const int32_t N = int32_t(splats.m_Splats.size());
    if (width <= 0 || height <= 0 || N == 0)
        return;
    std::vector<ColorRGBAf> block(size_t(width) * size_t(height));
    for (size_t i = 0; i < splats.m_AlphaTextures.size(); ++i)
    {
        const int32_t channels = std::min(N - 4 * int32_t(i), 4);
        if (channels <= 0)
            break;
        Texture2D* texture = ResolveTexture(splats.m_AlphaTextures[i]);
        if (texture == nullptr || !texture->GetPixels(x, y, width, height, 0, block.data(), 0))
        {
            if (texture == nullptr)
                LogNullAlphamap(i, data);
            std::fill(block.begin(), block.end(), ColorRGBAf(0, 0, 0, 0));
        }
        for (int32_t j = 0; j < height; ++j)
            for (int32_t k = 0; k < width; ++k)
            {
                const ColorRGBAf& c = block[size_t(j) * size_t(width) + size_t(k)];
                const float v[4] = {c.r, c.g, c.b, c.a};
                for (int32_t ch = 0; ch < channels; ++ch)
                    out[(size_t(j) * size_t(width) + size_t(k)) * size_t(N) + 4 * i + size_t(ch)] = v[ch];
            }
    }
}

void SetAlphamaps(TerrainData& data, int32_t x, int32_t y, int32_t width, int32_t height, const float* in)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    const int32_t N = int32_t(splats.m_Splats.size());
    if (width <= 0 || height <= 0 || N == 0)
        return;
    std::vector<ColorRGBAf> block(size_t(width) * size_t(height));
    for (size_t i = 0; i < splats.m_AlphaTextures.size(); ++i)
    {
        const int32_t channels = std::min(N - 4 * int32_t(i), 4);
        if (channels <= 0)
            break;
        for (int32_t j = 0; j < height; ++j)
            for (int32_t k = 0; k < width; ++k)
            {
                float v[4] = {0, 0, 0, 0};
                for (int32_t ch = 0; ch < channels; ++ch)
                    v[ch] = in[(size_t(j) * size_t(width) + size_t(k)) * size_t(N) + 4 * i + size_t(ch)];
                block[size_t(j) * size_t(width) + size_t(k)] = ColorRGBAf(v[0], v[1], v[2], v[3]);
            }
        Texture2D* texture = ResolveTexture(splats.m_AlphaTextures[i]);
        if (texture == nullptr)
        {
            LogNullAlphamap(i, data);
            continue;
        }
        texture->SetPixels(x, y, width, height, int32_t(block.size()), block.data(), 0, 0);
        texture->Apply(true, false);
    }
    splats.m_BaseMapDirty = true;
}

void EnsureAlphamapTextures(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    const size_t needed = (splats.m_Splats.size() + 3) / 4;
    const int32_t A = splats.m_AlphamapResolution;
    while (splats.m_AlphaTextures.size() < needed)
    {
        const size_t index = splats.m_AlphaTextures.size();
        Texture2D* texture = CreateTexture2D(A, A, kTexFormatRGBA32, true, true);
        if (texture == nullptr)
            break;
        char name[32];
        std::snprintf(name, sizeof(name), "SplatAlpha %u", unsigned(index));
        texture->SetName(name);
        std::vector<ColorRGBA32> fill(size_t(A) * size_t(A),
                                      index == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0));
        texture->SetAllPixels32(0, fill.data(), int32_t(fill.size()));
        texture->Apply(true, false);
        splats.m_AlphaTextures.push_back(PPtr<Texture2D>(texture->GetInstanceID()));
    }
    splats.m_BaseMapDirty = true;
}

void ReleaseBasemap(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    DestroyTexture(splats.m_BaseMap);
    DestroyTexture(splats.m_MetallicBase);
    splats.m_BaseMapDirty = true;
}

void SetAlphamapResolution(TerrainData& data, int32_t resolution)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    if (resolution == splats.m_AlphamapResolution)
        return;
    splats.m_AlphamapResolution = resolution;
    for (size_t i = 0; i < splats.m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = ResolveTexture(splats.m_AlphaTextures[i]);
        if (texture == nullptr || !texture->Resize(resolution, resolution, kTexFormatRGBA32, true))
            continue;
        std::vector<ColorRGBA32> fill(size_t(resolution) * size_t(resolution),
                                      i == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0));
        texture->SetAllPixels32(0, fill.data(), int32_t(fill.size()));
        texture->Apply(true, false);
    }
    splats.m_BaseMapDirty = true;
}

void SetSplatPrototypes(TerrainData& data, const SplatPrototype* layers, size_t count)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_Splats.clear();
    for (size_t i = 0; i < count; ++i)
        splats.m_Splats.push_back(layers[i]);
    // Fewer layers need fewer alphamaps: the surplus ones go from the end.
    const size_t needed = (count + 3) / 4;
    while (splats.m_AlphaTextures.size() > needed)
    {
        Texture2D* surplus = ResolveTexture(splats.m_AlphaTextures.back());
        DestroyTexture(surplus);
        splats.m_AlphaTextures.pop_back();
    }
    EnsureAlphamapTextures(data);
    data.UpdateUsers(0);
}
