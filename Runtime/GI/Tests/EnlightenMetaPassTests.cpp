// The meta pass's constants, material filter and draws, and the albedo image post-processing.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Lightmaps/EnlightenSceneMapping.h"
#include "Runtime/GI/EnlightenAlbedoRendering.h"
#include "Runtime/GI/EnlightenMetaPass.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

TEST(EnlightenMetaPass, ControlVectorsFollowFlagsAndMode)
{
    struct Case
    {
        uint32_t flags;
        int32_t mode;
        Vector4f vertex, fragment;
    };
    const Case cases[] = {
        {0, kMetaModeAll, Vector4f(0, 1, 0, 0), Vector4f(1, 0, 0, 0)},
        {kMetaOutputAlbedo, kMetaModeEmissionOnly, Vector4f(0, 1, 0, 0), Vector4f(1, 0, 0, 0)},
        {kMetaOutputRealtimeEmission, kMetaModeEmissionOnly, Vector4f(0, 1, 0, 0), Vector4f(0, 1, 0, 0)},
        {kMetaOutputBakedEmission | kMetaUseFirstLightmapUVs, kMetaModeAll, Vector4f(1, 0, 0, 0), Vector4f(1, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.vertex, ComputeMetaVertexControl(c.flags)) << c.flags;
        EXPECT_EQ(c.fragment, ComputeMetaFragmentControl(c.flags, c.mode)) << c.flags << " " << c.mode;
    }
}

TEST(EnlightenMetaPass, EmissionOnlyModeAdmitsMaterialsByTheirGIFlags)
{
    struct Case
    {
        uint32_t flags;
        int32_t mode;
        uint32_t lightmapFlags;
        bool drawn;
    };
    const Case cases[] = {
        {kMetaOutputRealtimeEmission, kMetaModeEmissionOnly, 1, true},
        {kMetaOutputRealtimeEmission, kMetaModeEmissionOnly, 5, false}, // bit 2 cancels
        {kMetaOutputRealtimeEmission, kMetaModeEmissionOnly, 2, false},
        {kMetaOutputBakedEmission, kMetaModeEmissionOnly, 2, true},
        {kMetaOutputBakedEmission, kMetaModeEmissionOnly, 6, false},
        {kMetaOutputRealtimeEmission, kMetaModeAll, 5, true}, // mode 0 draws everything
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.drawn, MetaPassAdmitsMaterial(c.flags, c.mode, c.lightmapFlags))
            << c.flags << " " << c.mode << " " << c.lightmapFlags;
}

TEST(EnlightenMetaPass, GlobalConstantsGoToTheGlobalSheet)
{
    // The device-less client starts no shader state of its own.
    const bool created = GetGlobalShaderState() == nullptr;
    if (created)
        GlobalShaderState::Create();
    GlobalShaderState* state = GetGlobalShaderState();
    ASSERT_NE(nullptr, state);
    SetMetaPassConstants(0, kMetaModeAll, 2.0f);
    const ShaderPropertySheet& sheet = state->properties;
    const int32_t boost =
        sheet.FindProperty(FastPropertyName("quellin_OneOverOutputBoost"), ShaderPropertySheet::kFloatType);
    const int32_t maximum =
        sheet.FindProperty(FastPropertyName("quellin_MaxOutputValue"), ShaderPropertySheet::kFloatType);
    const int32_t fragment =
        sheet.FindProperty(FastPropertyName("quellin_MetaFragmentControl"), ShaderPropertySheet::kVectorType);
    ASSERT_GE(boost, 0);
    ASSERT_GE(maximum, 0);
    ASSERT_GE(fragment, 0);
    EXPECT_FLOAT_EQ(0.5f, sheet.GetFloat(boost));
    EXPECT_FLOAT_EQ(0.97f, sheet.GetFloat(maximum));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), sheet.GetVector(fragment));
    EXPECT_GE(sheet.FindProperty(FastPropertyName("quellin_UseLinearSpace"), ShaderPropertySheet::kFloatType), 0);
    if (created)
        GlobalShaderState::Destroy();
}

TEST(EnlightenMetaPass, FindMetaPassWithoutMaterialIsNone)
{
    EXPECT_EQ(-1, FindMetaPass(nullptr));
}

namespace
{
struct Pixels
{
    int32_t w, h;
    std::vector<uint8_t> data;
    Pixels(int32_t width, int32_t height, uint8_t fill = 0)
        : w(width), h(height), data(size_t(width * height * 4), fill)
    {
    }
    uint8_t* At(int32_t x, int32_t y) { return &data[size_t((y * w + x) * 4)]; }
    void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = At(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};
} // namespace

TEST(EnlightenAlbedoRendering, DilationSpreadsACoveredTexelWithinItsLabelOnly)
{
    // A 4 x 4 render (2 x 2 albedo) with one covered texel; the left half is chart 1, the right chart 2.
    Pixels image(4, 4);
    image.Set(1, 1, 200, 100, 50, 255);
    std::vector<uint32_t> labels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            labels[size_t(y * 4 + x)] = x < 2 ? 1 : 2;
    Pixels dilated(4, 4, 0xEE);
    DilateGIImage(image.data.data(), dilated.data.data(), 4, 4, {labels.data(), 4, 4});
    // Same chart, in the window: the covered colour.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 2}, std::pair{1, 2}})
    {
        EXPECT_EQ(200, dilated.At(x, y)[0]) << x << "," << y;
        EXPECT_EQ(255, dilated.At(x, y)[3]) << x << "," << y;
    }
    // In the window but the other chart, or outside the window: not written (the target's fill).
    EXPECT_EQ(0xEE, dilated.At(2, 1)[0]);
    EXPECT_EQ(0xEE, dilated.At(3, 3)[3]);

    // Without a map the other chart's neighbours take it as well.
    Pixels open(4, 4, 0xEE);
    DilateGIImage(image.data.data(), open.data.data(), 4, 4, {});
    EXPECT_EQ(200, open.At(2, 1)[0]);
}

TEST(EnlightenAlbedoRendering, DilationWeightsColoursByAlpha)
{
    Pixels image(3, 1);
    image.Set(0, 0, 255, 0, 0, 255);
    image.Set(2, 0, 0, 255, 0, 51);
    Pixels out(3, 1);
    DilateGIImage(image.data.data(), out.data.data(), 3, 1, {});
    // A = 1 + 0.2; red = 1 x 1 / 1.2, green = 1 x 0.2 / 1.2; alpha = 1.2 / 2.
    EXPECT_EQ(uint8_t(1.0f / 1.2f * 255.0f), out.At(1, 0)[0]);
    EXPECT_EQ(uint8_t(0.2f / 1.2f * 255.0f), out.At(1, 0)[1]);
    EXPECT_EQ(uint8_t(1.2f / 2.0f * 255.0f), out.At(1, 0)[3]);
}

TEST(EnlightenAlbedoRendering, PostProcessingClearsUncoveredPixelsAndDownsamples)
{
    // An uncovered pixel with colour but no covered neighbour ends as (0, 0, 0, 0).
    Pixels image(4, 4);
    image.Set(3, 3, 90, 90, 90, 0);
    image.Set(0, 0, 100, 40, 8, 255);
    std::vector<uint8_t> out(2 * 2 * 4, 0xAB);
    PostProcessGIImage(image.data.data(), 4, 4, 1, 1, out.data(), {});
    // Top-left 2 x 2 block: the covered texel and its three dilated neighbours, each 100/4.
    EXPECT_EQ(100, out[0]);
    EXPECT_EQ(40, out[1]);
    EXPECT_EQ(8, out[2]);
    EXPECT_EQ(252, out[3]); // 4 x (255 >> 2)
    // Bottom-right block holds only uncovered pixels: zero.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(0, out[12 + size_t(c)]);
}

TEST(EnlightenAlbedoRendering, LargeImagesPostProcessLikeSmallOnes)
{
    // 16 x 16 takes the heap path; its top-left 4 x 4 matches a 4 x 4 image's result.
    Pixels big(16, 16), small(4, 4);
    big.Set(1, 2, 10, 20, 30, 255);
    small.Set(1, 2, 10, 20, 30, 255);
    std::vector<uint8_t> bigOut(8 * 8 * 4), smallOut(2 * 2 * 4);
    PostProcessGIImage(big.data.data(), 16, 16, 1, 1, bigOut.data(), {});
    PostProcessGIImage(small.data.data(), 4, 4, 1, 1, smallOut.data(), {});
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(&bigOut[size_t(y * 8 * 4)], &smallOut[size_t(y * 2 * 4)], 8)) << y;
}

// ---- Drawing --------------------------------------------------------------------------------------

namespace
{
// The recording device for the test's scope; the environment's device comes back afterwards.
struct RecordingDeviceScope
{
    GfxDevice* previous = GetGfxDevicePointer();
    // The real-device getter falls back to the main device: only a real device of its own is put back.
    GfxDevice* previousReal = GetRealGfxDevicePointer() != previous ? GetRealGfxDevicePointer() : nullptr;
    std::unique_ptr<ShaderDeviceScope> scope = std::make_unique<ShaderDeviceScope>();
    ~RecordingDeviceScope()
    {
        scope.reset();
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
    }
};
} // namespace

TEST(EnlightenMetaPass, ThreeMaterialSlotsDrawTheMetaPassThreeTimes)
{
    RecordingDeviceScope recording;
    ShaderDeviceScope& scope = *recording.scope;
    const bool createdState = GetGlobalShaderState() == nullptr;
    if (createdState)
        GlobalShaderState::Create();
    Shader* shader = MakeShader(ShaderForm("Test/Meta", {}, {FakePass("P"), FakePass("META", "Meta")}));
    ASSERT_NE(nullptr, shader);
    Mesh* mesh = NewMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetVertices(positions, 3);
    mesh->SetSubMeshCount(3, false);
    for (int32_t s = 0; s < 3; ++s)
        ASSERT_TRUE(mesh->SetIndices32(indices, 3, s, kPrimitiveTriangles, true));
    GameObject* go = CreateGameObjectWithTransform("Wall");
    auto* renderer = static_cast<MeshRenderer*>(AddComponentChecked(*go, 23, nullptr, nullptr));
    ASSERT_NE(nullptr, renderer);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetMaterialCount(3);
    Material* materials[3];
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        materials[slot] = Material::CreateMaterial(shader, 0);
        renderer->SetMaterial(materials[slot]->GetInstanceID(), slot);
    }

    const MetaRenderRequest request = {renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), Vector2f(1, 1), Vector2f(0, 0)};
    RenderMetaPass(kMetaOutputAlbedo, &request, 1, kMetaModeAll);
    EXPECT_EQ(3u, scope.device.draws.size());
    // An emission-only update skips materials that do not emit in real time.
    scope.device.draws.clear();
    materials[1]->SetLightmapFlags(1);
    RenderMetaPass(kMetaOutputRealtimeEmission, &request, 1, kMetaModeEmissionOnly);
    EXPECT_EQ(1u, scope.device.draws.size());

    DestroyObjectChecked(go, true);
    for (Material* material : materials)
        DestroyObjectChecked(material, true);
    DestroyObjectChecked(mesh, true);
    DestroyObjectChecked(shader, true);
    if (createdState)
        GlobalShaderState::Destroy();
}

TEST(EnlightenAlbedoRendering, RecordsOfATerrainChunkTakeTheChunksPartOfTheirRectangle)
{
    // Systems 0 .. 2, one renderer each (identifiers 500 .. 502); renderer 501 is a terrain of
    // 2 x 2 chunks over systems 1 .. 4, so systems 3 and 4 exist too and hold it as well.
    EnlightenSceneMapping m;
    for (int32_t s = 0; s < 5; ++s)
    {
        EnlightenSystemInformation system = {};
        system.rendererIndex = uint32_t(s < 3 ? s : 1);
        system.rendererSize = 1;
        system.inputSystemHash.u64[0] = uint64_t(900 + s);
        m.m_Systems.push_back(system);
        if (s < 3)
        {
            EnlightenRendererInformation renderer = {};
            renderer.renderer = PPtr<Object>(500 + s);
            renderer.systemId = s;
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
            m.m_Renderers.push_back(renderer);
        }
    }
    m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 2, 2});
    m.BuildRendererIndex();
    struct Case
    {
        uint64_t system;
        int32_t object;
        Vector4f st;
    };
    const Case cases[] = {
        {900, 500, Vector4f(0.5f, 0.25f, 0.1f, 0.2f)},                    // a plain renderer
        {901, 501, Vector4f(0.25f, 0.125f, 0.1f, 0.2f)},                  // chunk (0, 0)
        {904, 501, Vector4f(0.25f, 0.125f, 0.1f + 0.25f, 0.2f + 0.125f)}, // chunk (1, 1)
        {903, 501, Vector4f(0.25f, 0.125f, 0.1f, 0.2f + 0.125f)},         // chunk (0, 1)
    };
    std::vector<MetaRenderRequest> records;
    for (const Case& c : cases)
    {
        Hash128 guid;
        guid.u64[0] = c.system;
        BuildSystemMetaRecords(m, guid, records);
        ASSERT_EQ(1u, records.size()) << c.system;
        EXPECT_EQ(c.object, records[0].object) << c.system;
        EXPECT_FLOAT_EQ(c.st.x, records[0].lightmapST.x) << c.system;
        EXPECT_FLOAT_EQ(c.st.y, records[0].lightmapST.y) << c.system;
        EXPECT_FLOAT_EQ(c.st.z, records[0].lightmapST.z) << c.system;
        EXPECT_FLOAT_EQ(c.st.w, records[0].lightmapST.w) << c.system;
        EXPECT_EQ(Vector2f(1, 1), records[0].terrainTextureScale) << c.system;
        EXPECT_EQ(Vector2f(0, 0), records[0].terrainTextureOffset) << c.system;
    }
    Hash128 unknown;
    unknown.u64[0] = 12345;
    BuildSystemMetaRecords(m, unknown, records);
    EXPECT_TRUE(records.empty());
}

namespace
{
// The terrain module's answers for one terrain: its base-map material and its quad.
struct OneTerrainModule : ITerrainManager
{
    Material* material = nullptr;
    Mesh* quad = nullptr;
    Material* GetBasemapMaterial(Terrain&) override { return material; }
    Mesh* GetQuadMesh(Terrain&) override { return quad; }
};
} // namespace

TEST(EnlightenMetaPass, ATerrainDrawsItsBaseMapOnceAndPutsTheTexturePlacementBack)
{
    RecordingDeviceScope recording;
    ShaderDeviceScope& scope = *recording.scope;
    const bool createdState = GetGlobalShaderState() == nullptr;
    if (createdState)
        GlobalShaderState::Create();
    Shader* shader =
        MakeShader(ShaderForm("Test/BaseMapMeta", {{"_MainTex", kSerializedPropertyTexture, {0, 0, 0, 0}, "white"}},
                              {FakePass("P"), FakePass("META", "Meta")}));
    ASSERT_NE(nullptr, shader);
    Mesh* quad = NewMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
    quad->SetVertices(positions, 4);
    ASSERT_TRUE(quad->SetIndices32(indices, 6, 0, kPrimitiveTriangles, true));
    Material* material = Material::CreateMaterial(shader, 0);
    GameObject* go = CreateGameObjectWithTransform("Ground");
    Object* terrain = AddComponentChecked(*go, 218, nullptr, nullptr);
    ASSERT_NE(nullptr, terrain);

    OneTerrainModule module;
    module.material = material;
    module.quad = quad;
    ITerrainManager* installed = GetTerrainManagerInterface();
    SetTerrainManagerInterface(&module);
    const FastPropertyName mainTex("_MainTex");
    const MetaRenderRequest request = {terrain->GetInstanceID(), Vector4f(0.5f, 0.5f, 0.5f, 0), Vector2f(2, 3),
                                       Vector2f(0.25f, 0.75f)};
    RenderMetaPass(kMetaOutputAlbedo, &request, 1, kMetaModeAll);
    EXPECT_EQ(1u, scope.device.draws.size());
    EXPECT_EQ(Vector4f(1, 1, 0, 0), material->GetTextureScaleAndOffset(mainTex));
    // Without a base-map material nothing is drawn.
    scope.device.draws.clear();
    module.material = nullptr;
    RenderMetaPass(kMetaOutputAlbedo, &request, 1, kMetaModeAll);
    EXPECT_EQ(0u, scope.device.draws.size());
    SetTerrainManagerInterface(installed);

    DestroyObjectChecked(go, true);
    DestroyObjectChecked(material, true);
    DestroyObjectChecked(quad, true);
    DestroyObjectChecked(shader, true);
    if (createdState)
        GlobalShaderState::Destroy();
}
