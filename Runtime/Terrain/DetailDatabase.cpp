// The detail database: detail layers, their counts per patch sample, the detail atlas and the
// patch meshes of the detail objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Geometry/TextureAtlas.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// D[x mod 8][z mod 8].
const uint8_t kDither[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},   {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},   {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},   {43, 27, 39, 23, 42, 26, 38, 22},
};

float DitherOffset(int32_t x, int32_t z)
{
    return (float(GetDetailDither(x, z)) - 0.5f) / 64.0f;
}

const char* const kVertexLimitText =
    "The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try decreasing "
    "detail density or detail resolution per patch.";

// The atlas is never filtered anisotropically, whatever the quality level forces: billboards
// face the camera and grass meshes are a few texels wide, so it buys nothing, while on Mesa's
// llvmpipe an edge-on grass quad swaying through a near-degenerate shape makes every anisotropic
// sample of it so slow that single frames take minutes.
void SampleWithoutAnisotropy(Texture2D& atlas)
{
    atlas.SetAnisoLevel(0);
}

template<class T>
T* Resolve(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

// A texture as the packer reads it: level 0 as RGBA32, read once.
class AtlasSource : public AtlasTexture
{
public:
    explicit AtlasSource(Texture2D& texture) : m_Texture(texture)
    {
        m_Pixels.resize(size_t(std::max(texture.GetDataWidth(), 0)) * size_t(std::max(texture.GetDataHeight(), 0)));
        if (m_Pixels.empty() || !texture.GetPixels32(0, m_Pixels.data(), int32_t(m_Pixels.size())))
            std::fill(m_Pixels.begin(), m_Pixels.end(), ColorRGBA32(0, 0, 0, 0));
    }
    const char* GetName() const override { return m_Texture.GetName(); }
    int GetDataWidth() const override { return m_Texture.GetDataWidth(); }
    int GetDataHeight() const override { return m_Texture.GetDataHeight(); }
    // The atlas gets a mip chain (rebuilt from level 0, the only level handed over).
    bool HasMipMap() const override { return true; }
    int GetTextureFormat() const override { return kAtlasFormatRGBA32; }
    int CountDataMipmaps() const override { return 1; }
    const uint8_t* GetRawImageData() const override { return reinterpret_cast<const uint8_t*>(m_Pixels.data()); }
    size_t GetRawImageDataSize() const override { return m_Pixels.size() * 4; }
    bool GetWriteImageReference(AtlasImage& out, int, int level) override
    {
        if (level != 0 || m_Pixels.empty())
            return false;
        out.width = GetDataWidth();
        out.height = GetDataHeight();
        out.rowBytes = out.width * 4;
        out.format = kAtlasFormatRGBA32;
        out.data = reinterpret_cast<uint8_t*>(m_Pixels.data());
        return true;
    }
    bool ExtractImage(AtlasImage&) override { return false; }
    bool InitTexture(int, int, int, uint32_t) override { return false; }
    void UnshareTextureData() override {}
    uint8_t* GetWritableImageData() override { return nullptr; }
    void RebuildMipMap() override {}
    void MakeNoLongerReadable() override {}
    void AwakeFromLoad() override {}

private:
    Texture2D& m_Texture;
    std::vector<ColorRGBA32> m_Pixels;
};

// The atlas texture as the packer writes it; uploaded at the end only when `upload`.
class AtlasTarget : public AtlasTexture
{
public:
    AtlasTarget(Texture2D& texture, bool upload) : m_Texture(texture), m_Upload(upload) {}
    const char* GetName() const override { return "Detail atlas"; }
    int GetDataWidth() const override { return m_Texture.GetDataWidth(); }
    int GetDataHeight() const override { return m_Texture.GetDataHeight(); }
    bool HasMipMap() const override { return m_Texture.HasMipMap(); }
    int GetTextureFormat() const override { return m_Texture.GetTextureFormat(); }
    int CountDataMipmaps() const override { return m_Texture.CountDataMipmaps(); }
    const uint8_t* GetRawImageData() const override
    {
        const SharedTextureData* data = m_Texture.GetTextureData();
        return data != nullptr ? data->GetData() : nullptr;
    }
    size_t GetRawImageDataSize() const override
    {
        const SharedTextureData* data = m_Texture.GetTextureData();
        return data != nullptr ? data->GetDataSize() : 0;
    }
    bool GetWriteImageReference(AtlasImage& out, int face, int level) override
    {
        ImageReference image;
        if (!m_Texture.GetWriteImageReference(&image, face, level))
            return false;
        out.width = image.GetWidth();
        out.height = image.GetHeight();
        out.rowBytes = image.GetRowBytes();
        out.format = image.GetFormat();
        out.data = image.GetImageData();
        return true;
    }
    bool ExtractImage(AtlasImage&) override { return false; }
    bool InitTexture(int width, int height, int format, uint32_t flags) override
    {
        return m_Texture.InitTexture(width, height, format, (flags & 1u) != 0 ? uint32_t(kTextureCreateMipMaps) : 0u, 1,
                                     -1, 0);
    }
    void UnshareTextureData() override { m_Texture.UnshareTextureData(); }
    uint8_t* GetWritableImageData() override
    {
        SharedTextureData* data = m_Texture.GetTextureData();
        return data != nullptr ? data->GetData() : nullptr;
    }
    void RebuildMipMap() override { m_Texture.RebuildMipMap(); }
    void MakeNoLongerReadable() override {}
    void AwakeFromLoad() override
    {
        if (m_Upload)
            m_Texture.Apply(false, false);
    }

private:
    Texture2D& m_Texture;
    bool m_Upload;
};

// Packs the prototypes' textures (null for none) into the atlas; rectangles per prototype.
bool PackDetailTextures(Texture2D& atlas, const std::vector<Texture2D*>& textures, Rectf* rects, bool upload)
{
    bool anySRGB = false;
    std::vector<AtlasSource*> sources(textures.size(), nullptr);
    std::vector<AtlasTexture*> inputs(textures.size(), nullptr);
    for (size_t i = 0; i < textures.size(); ++i)
    {
        if (textures[i] == nullptr)
            continue;
        anySRGB = anySRGB || textures[i]->GetStoredColorSpace() == 1;
        // One source per distinct texture: the packer places repeats once by pointer.
        for (size_t j = 0; j < i && inputs[i] == nullptr; ++j)
            if (textures[j] == textures[i])
                inputs[i] = inputs[j];
        if (inputs[i] == nullptr)
            inputs[i] = sources[i] = new AtlasSource(*textures[i]);
    }
    atlas.SetStoredColorSpace(anySRGB ? 1 : 0);
    AtlasTarget target(atlas, upload);
    const bool packed = PackTextures(&target, 2048, int(inputs.size()), inputs.data(), rects, 0, true, false);
    for (AtlasSource* source : sources)
        delete source;
    return packed;
}

// The geometry of one prototype and the texture it takes into the atlas (null for none).
Texture2D* BuildPrototypeGeometry(DetailPrototype& p)
{
    p.vertices.clear();
    p.normals.clear();
    p.uvs.clear();
    p.colors.clear();
    p.triangles.clear();
    GameObject* go = p.usePrototypeMesh != 0 ? Resolve<GameObject>(p.prototype.GetInstanceID()) : nullptr;
    if (go != nullptr)
    {
        Renderer* renderer = go->QueryComponent<Renderer>();
        Material* material = renderer != nullptr && renderer->GetMaterialCount() == 1
                                 ? Resolve<Material>(renderer->GetMaterialInstanceID(0))
                                 : nullptr;
        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        Mesh* mesh = filter != nullptr ? filter->GetSharedMeshPointer() : nullptr;
        if (material == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0 ||
            !mesh->GetVertexData().HasChannel(kShaderChannelTexCoord0))
            return nullptr;
        std::vector<uint32_t> triangles;
        for (int32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            std::vector<uint32_t> part;
            mesh->GetTriangles(s, part);
            triangles.insert(triangles.end(), part.begin(), part.end());
        }
        if (triangles.empty())
            return nullptr;
        const uint32_t n = mesh->GetVertexCount();
        std::vector<uint8_t> bytes;
        uint32_t element = 0;
        p.vertices.resize_initialized(n, Vector3f(0, 0, 0));
        if (mesh->GetChannelForScript(kShaderChannelVertex, 0, 3, bytes, element) && element == 12)
            std::memcpy(p.vertices.data(), bytes.data(), std::min(bytes.size(), size_t(n) * 12));
        p.normals.resize_initialized(n, Vector3f(0, 1, 0));
        if (mesh->GetVertexData().HasChannel(kShaderChannelNormal) &&
            mesh->GetChannelForScript(kShaderChannelNormal, 0, 3, bytes, element) && element == 12)
            std::memcpy(p.normals.data(), bytes.data(), std::min(bytes.size(), size_t(n) * 12));
        p.colors.resize_initialized(n, ColorRGBA32(255, 255, 255, 255));
        if (mesh->GetVertexData().HasChannel(kShaderChannelColor) &&
            mesh->GetChannelForScript(kShaderChannelColor, 1, 4, bytes, element) && element == 4)
            std::memcpy(p.colors.data(), bytes.data(), std::min(bytes.size(), size_t(n) * 4));
        p.uvs.resize_initialized(n, Vector2f(0, 0));
        if (mesh->GetChannelForScript(kShaderChannelTexCoord0, 0, 2, bytes, element) && element == 8)
            std::memcpy(p.uvs.data(), bytes.data(), std::min(bytes.size(), size_t(n) * 8));
        for (uint32_t index : triangles)
            p.triangles.push_back(uint16_t(index));
        Object* texture = material->GetTexture(FastPropertyName("_MainTex"));
        return texture != nullptr && texture->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
    }
    Texture2D* texture = p.usePrototypeMesh == 0 ? Resolve<Texture2D>(p.prototypeTexture.GetInstanceID()) : nullptr;
    if (texture == nullptr)
        return nullptr;
    const Vector3f corners[4] = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                 Vector3f(0.5f, 0, 0)};
    const ColorRGBA32 colours[4] = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                                    ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    const uint16_t triangles[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
    {
        p.vertices.push_back(corners[i]);
        // A quad has no normals of its own: drawn as a lit mesh it faces up.
        p.normals.push_back(Vector3f(0, 1, 0));
        p.colors.push_back(colours[i]);
        p.uvs.push_back(uvs[i]);
    }
    p.triangles.assign(triangles, triangles + 6);
    return texture;
}

void MapIntoAtlas(DetailPrototype& p, const Rectf& rect)
{
    for (Vector2f& uv : p.uvs)
        uv = Vector2f(rect.x + rect.width * uv.x, rect.y + rect.height * uv.y);
}

uint8_t ToByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

float DetailRandom::NextFloat()
{
    // The float whose bits are 0x34000001, just above 2^-23.
    uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return float(Next() & 0x7FFFFFu) * scale;
}

int32_t GetDetailDither(int32_t x, int32_t z)
{
    return kDither[x & 7][z & 7];
}

DetailDatabase::~DetailDatabase()
{
    ReleaseAtlas();
}

void DetailDatabase::ReleaseAtlas()
{
    if (m_AtlasTexture != nullptr)
    {
        if (m_AtlasTexture->GetInstanceID() != 0)
            DestroyObjectChecked(m_AtlasTexture, true);
        else
            Object::DeleteUnregistered(m_AtlasTexture);
    }
    m_AtlasTexture = nullptr;
    m_AtlasRects.clear();
}

void DetailDatabase::NotifyUsers(int32_t flags)
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(flags);
}

void DetailDatabase::SetDetailResolution(int32_t patchCount, int32_t samplesPerPatch)
{
    // Every patch is a record of its own: more than a million of them (10000 a side would take
    // gigabytes) are refused rather than exhausting memory.
    if (int64_t(patchCount) * int64_t(patchCount) > kMaximumPatches)
    {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "A detail resolution of %d patches a side is more than can be stored: the terrain has no details",
                      patchCount);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        patchCount = 0;
    }
    m_PatchCount = std::max(patchCount, 0);
    m_PatchSamples = samplesPerPatch;
    m_Patches.clear();
    m_Patches.resize_initialized(size_t(m_PatchCount) * size_t(m_PatchCount));
}

void DetailDatabase::SetDetailLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                                    const int32_t* values)
{
    const int32_t context = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    // Patches hold 8-bit layer indices: a layer of 256 or more cannot be stored.
    if (layer < 0 || layer >= int32_t(m_DetailPrototypes.size()) || layer > 255)
    {
        LogMessage("Detail index out of bounds in DetailDatabase.SetLayers", 0, __FILE__, __LINE__, kLogModeError,
                   context);
        return;
    }
    const int32_t P = m_PatchCount, S = m_PatchSamples;
    if (P <= 0 || S <= 0)
    {
        LogMessage("Terrain has zero detail resolution", 0, __FILE__, __LINE__, kLogModeError, context);
        return;
    }
    if (width <= 0 || height <= 0 || values == nullptr)
        return;
    const int32_t x0 = std::clamp(xBase / S, 0, P - 1), x1 = std::clamp((xBase + width) / S, 0, P - 1);
    const int32_t z0 = std::clamp(yBase / S, 0, P - 1), z1 = std::clamp((yBase + height) / S, 0, P - 1);
    const size_t block = size_t(S) * size_t(S);
    for (int32_t pz = z0; pz <= z1; ++pz)
        for (int32_t px = x0; px <= x1; ++px)
        {
            const int32_t cx0 = std::clamp(xBase - px * S, 0, S - 1), cx1 = std::clamp(xBase + width - px * S, 0, S);
            const int32_t cz0 = std::clamp(yBase - pz * S, 0, S - 1), cz1 = std::clamp(yBase + height - pz * S, 0, S);
            if (cx0 >= cx1 || cz0 >= cz1)
                continue;
            DetailPatch& patch = m_Patches[size_t(px) + size_t(pz) * size_t(P)];
            size_t L = 0;
            while (L < patch.layerIndices.size() && patch.layerIndices[L] != layer)
                ++L;
            if (L == patch.layerIndices.size())
            {
                patch.layerIndices.push_back(uint8_t(layer));
                patch.numberOfObjects.resize_initialized(patch.numberOfObjects.size() + block, 0);
            }
            uint8_t* counts = patch.numberOfObjects.data() + L * block;
            for (int32_t z = cz0; z < cz1; ++z)
                for (int32_t x = cx0; x < cx1; ++x)
                {
                    const int64_t at = int64_t(pz * S + z - yBase) * width + (px * S + x - xBase);
                    const uint8_t v = uint8_t(std::clamp(values[at], 0, 255));
                    uint8_t& stored = counts[size_t(z) * size_t(S) + size_t(x)];
                    if (stored != v)
                    {
                        stored = v;
                        patch.dirty = true;
                    }
                }
            if (std::all_of(counts, counts + block, [](uint8_t c) { return c == 0; }))
            {
                patch.layerIndices.erase(patch.layerIndices.begin() + L);
                patch.numberOfObjects.erase(patch.numberOfObjects.begin() + L * block,
                                            patch.numberOfObjects.begin() + (L + 1) * block);
            }
        }
    NotifyUsers(TerrainData::kDetailPatchesChanged);
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

int32_t DetailDatabase::GetDetailCount(int32_t x, int32_t y, int32_t layer) const
{
    const int32_t P = m_PatchCount, S = m_PatchSamples;
    if (P <= 0 || S <= 0 || x < 0 || y < 0 || x >= P * S || y >= P * S || m_Patches.size() != size_t(P) * size_t(P))
        return 0;
    const DetailPatch& patch = m_Patches[size_t(x / S) + size_t(y / S) * size_t(P)];
    for (size_t L = 0; L < patch.layerIndices.size(); ++L)
        if (patch.layerIndices[L] == layer)
            return patch.numberOfObjects[L * size_t(S) * size_t(S) + size_t(y % S) * size_t(S) + size_t(x % S)];
    return 0;
}

void DetailDatabase::SetDetailPrototypes(const DetailPrototype* prototypes, size_t count)
{
    if (prototypes != m_DetailPrototypes.data())
    {
        m_DetailPrototypes.clear();
        for (size_t i = 0; i < count; ++i)
            m_DetailPrototypes.push_back(prototypes[i]);
    }
    RefreshPrototypes();
    NotifyUsers(TerrainData::kFlushAllRenderers);
}

void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        textures[i] = BuildPrototypeGeometry(m_DetailPrototypes[i]);

    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Built on the loading thread: registered and uploaded here.
        Object::AllocateAndAssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetHideFlags(61);
        m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        SampleWithoutAnisotropy(*m_AtlasTexture);
        for (size_t i = 0; i < m_DetailPrototypes.size() && i < m_AtlasRects.size(); ++i)
            MapIntoAtlas(m_DetailPrototypes[i], m_AtlasRects[i]);
        m_AtlasRects.clear();
        m_AtlasTexture->RebuildMipMap();
        m_AtlasTexture->Apply(false, false);
        m_PrototypesDirty = false;
        return;
    }
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = CreateTexture2D(2, 2, kTexFormatARGB32, true);
        if (m_AtlasTexture == nullptr)
            return;
        m_AtlasTexture->SetHideFlags(61);
        m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        SampleWithoutAnisotropy(*m_AtlasTexture);
    }
    std::vector<Rectf> rects(textures.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackDetailTextures(*m_AtlasTexture, textures, rects.data(), true);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        MapIntoAtlas(m_DetailPrototypes[i], textures[i] != nullptr ? rects[i] : Rectf(0, 0, 0, 0));
    m_PrototypesDirty = false;
}

bool DetailDatabase::BuildAtlasThreaded()
{
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        // The lookup that may run on the loading thread.
        Object* object = InstanceIDToObjectThreadSafe(reference.GetInstanceID(), 1);
        Texture2D* texture =
            object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
        if (texture == nullptr)
            return false;
        textures.push_back(texture);
    }
    // Made by the class factory alone: no instance identifier until the main thread gives one.
    const RTTI* type = TypeOf<Texture2D>();
    Texture2D* atlas = type != nullptr && type->factory != nullptr
                           ? static_cast<Texture2D*>(type->factory(kMemTexture, kCreateObjectFromNonMainThread))
                           : nullptr;
    if (atlas == nullptr)
        return false;
    atlas->ResetToDefaults();
    if (!atlas->InitTexture(2, 2, kTexFormatARGB32, kTextureCreateMipMaps, 1, -1, 0))
    {
        Object::DeleteUnregistered(atlas);
        return false;
    }
    m_AtlasRects.clear();
    m_AtlasRects.resize_initialized(textures.size(), Rectf(0, 0, 0, 0));
    if (!textures.empty())
        PackDetailTextures(*atlas, textures, m_AtlasRects.data(), false);
    if (m_AtlasTexture != nullptr)
    {
        if (m_AtlasTexture->GetInstanceID() != 0)
            DestroyObjectChecked(m_AtlasTexture, true);
        else
            Object::DeleteUnregistered(m_AtlasTexture);
    }
    m_AtlasTexture = atlas;
    m_PrototypesDirty = true;
    return true;
}

void DetailDatabase::RemoveInvalidLayers()
{
    const size_t prototypes = m_DetailPrototypes.size();
    const size_t block = size_t(std::max(m_PatchSamples, 0)) * size_t(std::max(m_PatchSamples, 0));
    std::set<int32_t> removed;
    for (DetailPatch& patch : m_Patches)
        for (size_t L = 0; L < patch.layerIndices.size();)
        {
            if (patch.layerIndices[L] < prototypes)
            {
                ++L;
                continue;
            }
            removed.insert(patch.layerIndices[L]);
            patch.layerIndices.erase(patch.layerIndices.begin() + L);
            const size_t from = std::min(L * block, patch.numberOfObjects.size());
            const size_t to = std::min(from + block, patch.numberOfObjects.size());
            patch.numberOfObjects.erase(patch.numberOfObjects.begin() + from, patch.numberOfObjects.begin() + to);
        }
    for (int32_t index : removed)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "Detail removed: invalid detail layer %d", index);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
    }
}

void DetailDatabase::ValidatePatches()
{
    const int32_t context = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    if (int64_t(m_PatchCount) * int64_t(m_PatchCount) > kMaximumPatches)
    {
        SetDetailResolution(m_PatchCount, m_PatchSamples); // refused with its error: no patches
        return;
    }
    const int32_t P = std::max(m_PatchCount, 0);
    const int64_t S = std::max(m_PatchSamples, 0);
    if (m_Patches.size() != size_t(P) * size_t(P))
    {
        LogMessage("Terrain detail patches do not match the detail resolution: the details are cleared", 0, __FILE__,
                   __LINE__, kLogModeError, context);
        m_Patches.clear();
        m_Patches.resize_initialized(size_t(P) * size_t(P));
        return;
    }
    for (size_t i = 0; i < m_Patches.size(); ++i)
    {
        DetailPatch& patch = m_Patches[i];
        if (uint64_t(patch.numberOfObjects.size()) == uint64_t(patch.layerIndices.size()) * uint64_t(S * S))
            continue;
        char text[128];
        std::snprintf(text, sizeof(text), "Terrain detail patch %d has counts of another size: its details are cleared",
                      int(i));
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, context);
        patch.layerIndices.clear();
        patch.numberOfObjects.clear();
    }
}

int32_t DetailDatabase::CountObjects(const DetailPatch& patch, int32_t position, float density) const
{
    const int32_t S = m_PatchSamples;
    const uint8_t* counts = patch.numberOfObjects.data() + size_t(position) * size_t(S) * size_t(S);
    int64_t sum = 0;
    for (int32_t z = 0; z < S; ++z)
        for (int32_t x = 0; x < S; ++x)
        {
            const int32_t n = counts[size_t(z) * size_t(S) + size_t(x)];
            if (n > 0)
                sum += std::max(int32_t(std::trunc(float(n) * density + DitherOffset(x, z))), 0);
        }
    return int32_t(std::min<int64_t>(sum, kMaximumPatchVertices));
}

Mesh* DetailDatabase::CreatePatchMesh(int32_t patchX, int32_t patchZ, int32_t renderMode, const Vector3f& terrainSize,
                                      float density)
{
    const int32_t P = m_PatchCount, S = m_PatchSamples;
    if (P <= 0 || S <= 0 || patchX < 0 || patchZ < 0 || patchX >= P || patchZ >= P ||
        m_Patches.size() != size_t(P) * size_t(P) || m_Owner == nullptr)
        return nullptr;
    const DetailPatch& patch = m_Patches[size_t(patchX) + size_t(patchZ) * size_t(P)];
    const size_t block = size_t(S) * size_t(S);
    if (patch.numberOfObjects.size() != patch.layerIndices.size() * block)
        return nullptr;

    // Counting: every buffer is sized once, and no layer writes more objects than counted here.
    const size_t layers = patch.layerIndices.size();
    std::vector<int32_t> budget(layers, 0);
    int32_t vertexTotal = 0, indexTotal = 0;
    bool warned = false;
    for (size_t L = 0; L < layers; ++L)
    {
        const size_t index = patch.layerIndices[L];
        if (index >= m_DetailPrototypes.size())
            continue;
        const DetailPrototype& p = m_DetailPrototypes[index];
        const int32_t V = int32_t(p.vertices.size()), I = int32_t(p.triangles.size());
        if (p.renderMode != renderMode || V == 0)
            continue;
        const int32_t sum = CountObjects(patch, int32_t(L), density);
        const int32_t cap = (kMaximumPatchVertices - vertexTotal) / V;
        if (sum > cap && !warned)
        {
            warned = true;
            LogMessage(kVertexLimitText, 0, __FILE__, __LINE__, kLogModeWarning, m_Owner->GetInstanceID());
        }
        budget[L] = std::min(sum, cap);
        vertexTotal += V * budget[L];
        indexTotal += I * budget[L];
    }
    if (vertexTotal == 0 || indexTotal == 0)
        return nullptr;

    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colours(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    positions.resize_uninitialized(size_t(vertexTotal));
    normals.resize_uninitialized(size_t(vertexTotal));
    colours.resize_uninitialized(size_t(vertexTotal));
    uv0.resize_uninitialized(size_t(vertexTotal));
    uv1.resize_uninitialized(size_t(vertexTotal));
    if (renderMode == 0)
        tangents.resize_uninitialized(size_t(vertexTotal));
    indices.resize_uninitialized(size_t(indexTotal));

    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const float invP = 1.0f / float(P), invPS = 1.0f / (float(P) * float(S));
    int32_t e = 0, i = 0;
    float maxHalfWidth = 0, maxHeight = 0;
    for (size_t L = 0; L < layers; ++L)
    {
        if (budget[L] <= 0)
            continue;
        const DetailPrototype& p = m_DetailPrototypes[patch.layerIndices[L]];
        const int32_t V = int32_t(p.vertices.size()), I = int32_t(p.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + L * block;
        int32_t left = budget[L];
        for (int32_t z = 0; z < S && left > 0; ++z)
            for (int32_t x = 0; x < S && left > 0; ++x)
            {
                const int32_t n = counts[size_t(z) * size_t(S) + size_t(x)];
                if (n <= 0)
                    continue;
                m_Random.Seed(uint32_t((P * patchX + patchZ) * 1013) + uint32_t(L * block) + uint32_t(z * S + x));
                const int32_t room = (kMaximumPatchVertices - e) / V;
                int32_t k = int32_t(std::trunc(DitherOffset(x, z) + float(std::min(n, room)) * density));
                k = std::min(k, left);
                for (int32_t object = 0; object < k; ++object)
                {
                    const float r1 = m_Random.NextFloat(), r2 = m_Random.NextFloat();
                    const float u = float(patchX) * invP + float(x) * invPS + r1 * invPS;
                    const float v = float(patchZ) * invP + float(z) * invPS + r2 * invPS;
                    const float h = heightmap.GetInterpolatedHeight(u, v);
                    const Vector3f at(u * terrainSize.x, h, v * terrainSize.z);
                    const float t = (Mathf::PerlinNoise(p.noiseSpread * at.x, p.noiseSpread * at.z) + 0.69f) / 1.483f;
                    const ColorRGBAf mixed = p.healthyColor * t + p.dryColor * (1.0f - t);
                    const ColorRGBA32 colour(ToByte(mixed.r), ToByte(mixed.g), ToByte(mixed.b), ToByte(mixed.a));
                    for (int32_t j = 0; j < V; ++j)
                    {
                        const ColorRGBA32 c = p.colors[size_t(j)];
                        colours[size_t(e + j)] =
                            ColorRGBA32(uint8_t(((colour.r + 1) * c.r) >> 8), uint8_t(((colour.g + 1) * c.g) >> 8),
                                        uint8_t(((colour.b + 1) * c.b) >> 8), uint8_t(((colour.a + 1) * c.a) >> 8));
                        uv0[size_t(e + j)] = p.uvs[size_t(j)];
                        uv1[size_t(e + j)] = Vector2f(u, v);
                    }
                    if (renderMode == 0)
                    {
                        const float halfWidth = p.minWidth / 2 + (p.maxWidth - p.minWidth) / 2 * t;
                        const float height = p.minHeight + (p.maxHeight - p.minHeight) * t;
                        maxHalfWidth = std::max(maxHalfWidth, halfWidth);
                        maxHeight = std::max(maxHeight, height);
                        const Vector3f normal = heightmap.GetInterpolatedNormal(u, v);
                        const Vector4f corners[4] = {Vector4f(-halfWidth, 0, 0, 0), Vector4f(-halfWidth, height, 0, 0),
                                                     Vector4f(halfWidth, height, 0, 0), Vector4f(halfWidth, 0, 0, 0)};
                        for (int32_t j = 0; j < V; ++j)
                        {
                            positions[size_t(e + j)] = at;
                            normals[size_t(e + j)] = normal;
                            // A mesh drawn as billboards has offsets for its first four vertices.
                            tangents[size_t(e + j)] = j < 4 ? corners[j] : Vector4f(0, 0, 0, 0);
                        }
                    }
                    else
                    {
                        const float r3 = m_Random.NextFloat();
                        const float s = std::sin(r3 * float(M_PI)), c = std::cos(r3 * float(M_PI));
                        // The rotation by q = (0, s, 0, c): 2 r3 pi about the vertical axis.
                        const float cos2 = c * c - s * s, sin2 = 2 * s * c;
                        const float w = p.minWidth * (1 - t) + p.maxWidth * t;
                        const float hgt = p.minHeight * (1 - t) + p.maxHeight * t;
                        const Vector3f terrainNormal =
                            renderMode == 2 ? heightmap.GetInterpolatedNormal(u, v) : Vector3f(0, 1, 0);
                        for (int32_t j = 0; j < V; ++j)
                        {
                            const Vector3f local = p.vertices[size_t(j)];
                            const Vector3f scaled(local.x * w, local.y * hgt, local.z * w);
                            positions[size_t(e + j)] =
                                Vector3f(at.x + scaled.x * cos2 + scaled.z * sin2, at.y + scaled.y,
                                         at.z - scaled.x * sin2 + scaled.z * cos2);
                            if (renderMode == 2)
                                normals[size_t(e + j)] = terrainNormal;
                            else
                            {
                                const Vector3f n0 = p.normals[size_t(j)];
                                normals[size_t(e + j)] =
                                    Vector3f(n0.x * cos2 + n0.z * sin2, n0.y, -n0.x * sin2 + n0.z * cos2);
                            }
                        }
                    }
                    for (int32_t j = 0; j < I; ++j)
                        indices[size_t(i + j)] = uint16_t(p.triangles[size_t(j)] + e);
                    e += V;
                    i += I;
                    --left;
                }
            }
    }
    if (e == 0 || i == 0)
        return nullptr;

    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    mesh->SetHideFlags(61);
    mesh->SetVertices(positions.data(), uint32_t(e));
    mesh->SetNormals(normals.data(), uint32_t(e));
    mesh->SetColors32(colours.data(), uint32_t(e));
    mesh->SetUVs(0, &uv0[0].x, 2, uint32_t(e));
    mesh->SetUVs(1, &uv1[0].x, 2, uint32_t(e));
    if (renderMode == 0)
        mesh->SetTangents(tangents.data(), uint32_t(e));
    mesh->SetIndices16(indices.data(), uint32_t(i), 0, kPrimitiveTriangles, true);
    mesh->RecalculateBounds();
    if (renderMode == 0)
    {
        // Billboards open upwards and sideways from their base points.
        const AABB base = mesh->GetBounds();
        const float g = std::max(maxHalfWidth, maxHeight);
        Vector3f centre = base.GetCenter();
        centre.y += maxHeight / 2;
        mesh->SetBounds(AABB(centre, base.GetExtent() + Vector3f(g, maxHeight / 2, g)));
    }
    return mesh;
}
