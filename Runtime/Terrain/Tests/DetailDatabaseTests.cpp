#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A terrain asset with P x P detail patches of S x S samples and `prototypes` grass layers
// drawn from one 8 x 8 texture (render mode `mode`).
struct DetailScene
{
    DetailScene(int32_t P, int32_t S, int32_t prototypes, int32_t mode = 0)
        : data(scene.MakeData(33, Vector3f(64, 10, 64))), details(data.GetDetailDatabase())
    {
        std::vector<float> heights(33 * 33);
        for (int32_t z = 0; z < 33; ++z)
            for (int32_t x = 0; x < 33; ++x)
                heights[size_t(z * 33 + x)] = TestSurface(x, z);
        data.GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), heights.size());
        Texture2D* texture = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
        std::vector<ColorRGBA32> fill(64, ColorRGBA32(90, 200, 60, 255));
        texture->SetAllPixels32(0, fill.data(), 64);
        scene.objects.push_back(texture->GetInstanceID());
        details.SetDetailResolution(P, S);
        std::vector<DetailPrototype> list(static_cast<size_t>(prototypes));
        for (DetailPrototype& p : list)
        {
            p.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
            p.renderMode = mode;
        }
        details.SetDetailPrototypes(list.data(), list.size());
    }
    // The same count everywhere for one layer.
    void Fill(int32_t layer, int32_t count)
    {
        const int32_t R = details.GetResolution();
        std::vector<int32_t> values(size_t(R) * size_t(R), count);
        details.SetDetailLayer(0, 0, R, R, layer, values.data());
    }
    // Objects of a patch mesh (4 vertices each), 0 without a mesh.
    uint32_t Objects(int32_t px, int32_t pz, float density, int32_t mode = 0)
    {
        Mesh* mesh = details.CreatePatchMesh(px, pz, mode, size, density);
        if (mesh == nullptr)
            return 0;
        const uint32_t n = mesh->GetVertexCount() / 4;
        Object::Destroy(mesh);
        return n;
    }

    TerrainScene scene;
    TerrainData& data;
    DetailDatabase& details;
    Vector3f size = Vector3f(64, 10, 64);
};

// The sample (column, row) of each billboard of a patch mesh, from its second coordinates.
std::vector<std::pair<int32_t, int32_t>> ObjectSamples(Mesh& mesh, int32_t resolution)
{
    std::vector<uint8_t> bytes;
    uint32_t element = 0;
    EXPECT_TRUE(mesh.GetChannelForScript(kShaderChannelTexCoord1, 0, 2, bytes, element));
    const float* uv = reinterpret_cast<const float*>(bytes.data());
    std::vector<std::pair<int32_t, int32_t>> samples;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); v += 4)
        samples.emplace_back(int32_t(uv[2 * v] * float(resolution)), int32_t(uv[2 * v + 1] * float(resolution)));
    return samples;
}
} // namespace

TEST(DetailDatabase, TheGeneratorAndTheDitherTable)
{
    DetailRandom random;
    random.Seed(1);
    // x = 1, y = 1812433254, z = y * 1812433253 + 1, w likewise (32-bit).
    EXPECT_EQ(random.x, 1u);
    EXPECT_EQ(random.y, 1812433254u);
    EXPECT_EQ(random.z, 1812433254u * 1812433253u + 1u);
    const uint32_t x = random.x, w = random.w;
    const uint32_t t = x ^ (x << 11);
    EXPECT_EQ(random.Next(), w ^ (w >> 19) ^ t ^ (t >> 8));
    random.Seed(7);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = random.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    struct Case
    {
        int32_t x, z, entry;
    };
    const Case cases[] = {{0, 0, 1}, {0, 7, 64}, {1, 0, 33}, {7, 7, 22}, {8, 9, 49}, {12, 3, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDetailDither(c.x, c.z), c.entry) << c.x << "," << c.z;
}

TEST(DetailDatabase, DensityAndCountDecideTheObjectsOfASample)
{
    struct Case
    {
        const char* name;
        int32_t count;
        float density;
        uint32_t objects; // in the 8 x 8 patch
    };
    const Case cases[] = {
        {"density 0", 5, 0.0f, 0},
        {"density 1, count 1", 1, 1.0f, 64},
        {"density 0.5, count 1", 1, 0.5f, 32},
        {"density 1, count 3", 3, 1.0f, 192},
        {"count 0", 0, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        DetailScene s(1, 8, 1);
        s.Fill(0, c.count);
        EXPECT_EQ(s.Objects(0, 0, c.density), c.objects) << c.name;
    }
    // At density 0.5 the objects stand exactly where the dither entry is 33 or more.
    DetailScene s(1, 8, 1);
    s.Fill(0, 1);
    Mesh* mesh = s.details.CreatePatchMesh(0, 0, 0, s.size, 0.5f);
    ASSERT_NE(mesh, nullptr);
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t z = 0; z < 8; ++z)
        for (int32_t x = 0; x < 8; ++x)
            if (GetDetailDither(x, z) >= 33)
                expected.emplace_back(x, z);
    EXPECT_EQ(ObjectSamples(*mesh, 8), expected);
    Object::Destroy(mesh);
}

TEST(DetailDatabase, LayerWritesClampRemoveEmptyLayersAndSpanPatches)
{
    DetailScene s(2, 8, 2);
    // One sample each: 256 stores 255, -3 stores 0, 7 stays 7.
    struct Case
    {
        int32_t value, stored;
    };
    const Case cases[] = {{256, 255}, {-3, 0}, {7, 7}, {100000, 255}};
    for (const Case& c : cases)
    {
        s.details.SetDetailLayer(3, 4, 1, 1, 1, &c.value);
        EXPECT_EQ(s.details.GetDetailCount(3, 4, 1), c.stored) << c.value;
    }
    // Zeros over every non-zero sample of the layer remove it from the patch.
    const int32_t zero = 0;
    s.details.SetDetailLayer(3, 4, 1, 1, 1, &zero);
    EXPECT_TRUE(s.details.m_Patches[0].layerIndices.empty());
    EXPECT_TRUE(s.details.m_Patches[0].numberOfObjects.empty());
    // A 2 x 1 block across the border of patches 0 and 1 (columns 7 and 8) reaches both, one
    // announcement for the whole write; the other patches stay empty.
    TerrainChangeTracer::log.clear();
    Terrain& terrain = s.scene.MakeTerrain("Ground", &s.data);
    (void)terrain;
    TerrainChangeTracer::log.clear();
    const int32_t pair[2] = {4, 9};
    s.details.SetDetailLayer(7, 2, 2, 1, 0, pair);
    EXPECT_EQ(s.details.GetDetailCount(7, 2, 0), 4);
    EXPECT_EQ(s.details.GetDetailCount(8, 2, 0), 9);
    ASSERT_EQ(s.details.m_Patches[0].layerIndices.size(), 1u);
    ASSERT_EQ(s.details.m_Patches[1].layerIndices.size(), 1u);
    EXPECT_TRUE(s.details.m_Patches[2].layerIndices.empty());
    EXPECT_TRUE(s.details.m_Patches[3].layerIndices.empty());
    EXPECT_EQ(std::count(TerrainChangeTracer::log.begin(), TerrainChangeTracer::log.end(), "Ground message 16"), 1);
    for (const DetailPatch& patch : s.details.m_Patches)
        EXPECT_FALSE(patch.dirty);
    // Refused writes change nothing.
    LogRecorder log;
    const int32_t one = 1;
    s.details.SetDetailLayer(0, 0, 1, 1, 2, &one);
    s.details.SetDetailLayer(0, 0, 1, 1, -1, &one);
    EXPECT_EQ(log.Count(kLogTypeError, "Detail index out of bounds in DetailDatabase.SetLayers"), 2u);
    s.details.SetDetailResolution(0, 8);
    s.details.SetDetailLayer(0, 0, 1, 1, 0, &one);
    EXPECT_EQ(log.Count(kLogTypeError, "Terrain has zero detail resolution"), 1u);
}

TEST(DetailDatabase, BillboardBoundsReachAboveAndBesideTheBasePoints)
{
    DetailScene s(1, 8, 1);
    DetailPrototype& p = s.details.m_DetailPrototypes[0];
    p.minWidth = 1;
    p.maxWidth = 1;
    p.minHeight = 3;
    p.maxHeight = 3;
    s.Fill(0, 1);
    Mesh* mesh = s.details.CreatePatchMesh(0, 0, 0, s.size, 1.0f);
    ASSERT_NE(mesh, nullptr);
    std::vector<uint8_t> bytes;
    uint32_t element = 0;
    ASSERT_TRUE(mesh->GetChannelForScript(kShaderChannelVertex, 0, 3, bytes, element));
    const Vector3f* points = reinterpret_cast<const Vector3f*>(bytes.data());
    Vector3f lo = points[0], hi = points[0];
    for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
    {
        lo = Vector3f(std::min(lo.x, points[v].x), std::min(lo.y, points[v].y), std::min(lo.z, points[v].z));
        hi = Vector3f(std::max(hi.x, points[v].x), std::max(hi.y, points[v].y), std::max(hi.z, points[v].z));
    }
    // Half width 0.5, height 3: g = 3 beside, 3 above the highest base point, the lowest kept.
    const AABB& b = mesh->GetBounds();
    EXPECT_NEAR(b.GetMin().y, lo.y, 1e-4f);
    EXPECT_NEAR(b.GetMax().y, hi.y + 3.0f, 1e-4f);
    EXPECT_NEAR(b.GetMin().x, lo.x - 3.0f, 1e-4f);
    EXPECT_NEAR(b.GetMax().z, hi.z + 3.0f, 1e-4f);
    // Billboard corners travel in the tangents: (-w, 0), (-w, h), (w, h), (w, 0).
    ASSERT_TRUE(mesh->GetChannelForScript(kShaderChannelTangent, 0, 4, bytes, element));
    const Vector4f* t = reinterpret_cast<const Vector4f*>(bytes.data());
    EXPECT_EQ(t[0], Vector4f(-0.5f, 0, 0, 0));
    EXPECT_EQ(t[1], Vector4f(-0.5f, 3, 0, 0));
    EXPECT_EQ(t[2], Vector4f(0.5f, 3, 0, 0));
    EXPECT_EQ(t[3], Vector4f(0.5f, 0, 0, 0));
    Object::Destroy(mesh);
}

TEST(DetailDatabase, APatchNeverHoldsMoreThanTheVertexBudget)
{
    // Three layers of 255 objects per sample over 16 x 16 samples: far more than 65000 vertices.
    DetailScene s(1, 16, 3);
    for (int32_t layer = 0; layer < 3; ++layer)
        s.Fill(layer, 255);
    LogRecorder log;
    Mesh* mesh = s.details.CreatePatchMesh(0, 0, 0, s.size, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->GetVertexCount(), uint32_t(DetailDatabase::kMaximumPatchVertices));
    EXPECT_GT(mesh->GetVertexCount(), uint32_t(DetailDatabase::kMaximumPatchVertices) - 4u);
    // Every index names a vertex of the mesh.
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(0, triangles);
    uint32_t largest = 0;
    for (uint32_t index : triangles)
        largest = std::max(largest, index);
    EXPECT_LT(largest, mesh->GetVertexCount());
    EXPECT_EQ(log.Count(kLogTypeWarning, "exceeding the limit (65k)"), 1u)
        << "one warning for the mesh, however many layers overflow";
    Object::Destroy(mesh);
}

TEST(DetailDatabase, InvalidLayersGoWithOneErrorPerIndexInOrder)
{
    DetailScene s(2, 8, 2);
    s.Fill(0, 1);
    s.Fill(1, 2);
    // Stored data naming prototypes 7 and 5 (in that order) in two patches.
    for (size_t i : {size_t(0), size_t(3)})
    {
        DetailPatch& patch = s.details.m_Patches[i];
        for (uint8_t index : {uint8_t(7), uint8_t(5)})
        {
            patch.layerIndices.push_back(index);
            patch.numberOfObjects.resize_initialized(patch.numberOfObjects.size() + 64, 3);
        }
    }
    LogRecorder log;
    s.details.RemoveInvalidLayers();
    EXPECT_EQ(log.Messages(), std::vector<std::string>({"Detail removed: invalid detail layer 5",
                                                        "Detail removed: invalid detail layer 7"}));
    for (const DetailPatch& patch : s.details.m_Patches)
    {
        EXPECT_EQ(patch.layerIndices.size(), 2u);
        EXPECT_EQ(patch.numberOfObjects.size(), 2u * 64u);
    }
    EXPECT_EQ(s.details.GetDetailCount(9, 9, 1), 2);
}

TEST(DetailDatabase, StoredPatchesOfTheWrongShapeAreCleared)
{
    DetailScene s(2, 8, 1);
    s.Fill(0, 1);
    LogRecorder log;
    // Counts short of layers x S x S: the patch loses its layers; the others keep theirs.
    s.details.m_Patches[1].numberOfObjects.resize_uninitialized(10);
    s.details.ValidatePatches();
    EXPECT_TRUE(s.details.m_Patches[1].layerIndices.empty());
    EXPECT_EQ(s.details.m_Patches[0].layerIndices.size(), 1u);
    EXPECT_EQ(s.Objects(1, 0, 1.0f), 0u);
    EXPECT_EQ(s.Objects(0, 0, 1.0f), 64u);
    // A list that is not P x P long: P x P empty patches.
    s.details.m_Patches.resize_initialized(3);
    s.details.ValidatePatches();
    EXPECT_EQ(s.details.m_Patches.size(), 4u);
    EXPECT_EQ(s.Objects(0, 0, 1.0f), 0u);
    EXPECT_EQ(log.Count(kLogTypeError, "Terrain detail patch"), 2u);
}

TEST(DetailDatabase, AnAtlasBuiltOnTheLoadingThreadIsRegisteredOnTheMainThread)
{
    DetailScene s(1, 8, 1);
    Texture2D* texture =
        static_cast<Texture2D*>(Object::IDToPointer(s.details.m_DetailPrototypes[0].prototypeTexture.GetInstanceID()));
    ASSERT_NE(texture, nullptr);
    s.details.ReleaseAtlas();
    s.details.m_PreloadTextureAtlasData.push_back(PPtr<Texture2D>(texture->GetInstanceID()));
    bool built = false;
    std::thread loader([&] { built = s.details.BuildAtlasThreaded(); });
    loader.join();
    ASSERT_TRUE(built);
    Texture2D* atlas = s.details.GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetInstanceID(), 0);
    EXPECT_TRUE(s.details.m_PrototypesDirty);
    s.details.RefreshPrototypes();
    ASSERT_EQ(s.details.GetAtlasTexture(), atlas);
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(atlas->GetInstanceID()), atlas);
    EXPECT_FALSE(s.details.m_PrototypesDirty);
    EXPECT_TRUE(s.details.m_AtlasRects.empty());
    // The quad's coordinates lie in the texture's rectangle of the atlas, which holds its texels.
    const DetailPrototype& p = s.details.m_DetailPrototypes[0];
    ASSERT_EQ(p.uvs.size(), 4u);
    EXPECT_GT(p.uvs[2].x, 0.0f);
    const ColorRGBAf texel = atlas->GetPixelBilinear(0, p.uvs[2].x * 0.5f, p.uvs[2].y * 0.5f);
    EXPECT_NEAR(texel.g, 200.0f / 255.0f, 0.01f);
    // A missing preload texture builds nothing.
    s.details.m_PreloadTextureAtlasData.push_back(PPtr<Texture2D>(123456789));
    EXPECT_FALSE(s.details.BuildAtlasThreaded());
    EXPECT_EQ(s.details.GetAtlasTexture(), atlas);
}

// Anisotropic filtering of the atlas made swaying grass meshes take minutes a frame on llvmpipe
// once the quality level forced it: whichever way the atlas is made, it is sampled without.
TEST(DetailDatabase, TheAtlasIsNeverFilteredAnisotropically)
{
    const int32_t mode = Texture::GetAnisoFilteringMode();
    Texture::SetAnisoFilteringMode(2);
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "built on the loading thread" : "packed on the main thread");
        DetailScene s(1, 8, 1);
        if (threaded)
        {
            s.details.ReleaseAtlas();
            s.details.m_PreloadTextureAtlasData.push_back(s.details.m_DetailPrototypes[0].prototypeTexture);
            bool built = false;
            std::thread loader([&] { built = s.details.BuildAtlasThreaded(); });
            loader.join();
            ASSERT_TRUE(built);
        }
        s.details.RefreshPrototypes();
        Texture2D* atlas = s.details.GetAtlasTexture();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->GetSettings().GetEffectiveAniso(), 1);
    }
    Texture::SetAnisoFilteringMode(mode);
}

TEST(DetailDatabase, APatchMeshRepeatsObjectForObjectAcrossRebuilds)
{
    DetailScene s(2, 8, 1, 2);
    DetailPrototype& p = s.details.m_DetailPrototypes[0];
    p.minWidth = 0.5f;
    p.maxWidth = 1.5f;
    p.noiseSpread = 0.3f;
    s.Fill(0, 2);
    auto listing = [&] {
        Mesh* mesh = s.details.CreatePatchMesh(1, 0, 2, s.size, 1.0f);
        EXPECT_NE(mesh, nullptr);
        std::string text;
        if (mesh == nullptr)
            return text;
        std::vector<uint8_t> positions, colours;
        uint32_t element = 0;
        mesh->GetChannelForScript(kShaderChannelVertex, 0, 3, positions, element);
        mesh->GetChannelForScript(kShaderChannelColor, 1, 4, colours, element);
        const Vector3f* v = reinterpret_cast<const Vector3f*>(positions.data());
        const ColorRGBA32* c = reinterpret_cast<const ColorRGBA32*>(colours.data());
        char line[160];
        // Each object: its first two corners (size and rotation follow from them) and colour.
        for (uint32_t o = 0; o < 20 && o * 4 < mesh->GetVertexCount(); ++o)
        {
            const Vector3f a = v[o * 4], b = v[o * 4 + 2];
            std::snprintf(line, sizeof(line), "%.3f %.3f %.3f | %.3f %.3f %.3f | %d %d %d\n", a.x, a.y, a.z, b.x, b.y,
                          b.z, c[o * 4 + 1].r, c[o * 4 + 1].g, c[o * 4 + 1].b);
            text += line;
        }
        Object::Destroy(mesh);
        return text;
    };
    const std::string first = listing();
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 20);
    // The seeded generator, the noise colours and the rotations as they were first recorded.
    const char* const golden = "32.916 4.202 0.655 | 33.593 5.608 1.257 | 149 213 33\n"
                               "33.127 4.178 0.599 | 33.650 5.565 1.315 | 152 212 32\n"
                               "39.936 3.007 3.939 | 39.253 4.498 3.222 | 137 218 34\n"
                               "36.852 3.415 2.132 | 37.385 4.867 1.343 | 143 216 33\n";
    EXPECT_EQ(first.substr(0, std::strlen(golden)), golden);
    EXPECT_EQ(listing(), first);
    // A prototype change rebuilds with the same placement (positions follow the seeds alone).
    s.details.RefreshPrototypes();
    EXPECT_EQ(listing(), first);
}
