// Light probe proxy volumes: automatic resolution, box and probe placement, when SH are computed,
// the texel layout of the SH texture, the textures' lifetime, renderers finding their volume, and
// stored values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
constexpr int32_t kVolumeClassID = 259;

// A probe set of one cell whose probes all carry `sh`: any point interpolates to `sh` exactly
// (the weights of an inner cell sum to 1).
void SetUniformProbes(LightProbes& probes, const SphericalHarmonicsL2& sh)
{
    dynamic_array<Vector3f> positions;
    positions.push_back(Vector3f(-10, -10, -10));
    positions.push_back(Vector3f(30, -10, -10));
    positions.push_back(Vector3f(-10, 30, -10));
    positions.push_back(Vector3f(-10, -10, 30));
    Tetrahedron cell = {};
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = i;
        cell.neighbors[i] = -1;
    }
    // (point - p3) to the weights of p0, p1, p2 in the frame of this cell.
    const float k = 1.0f / 40.0f;
    const float m[9] = {-k, k, 0, -k, 0, k, -k, 0, 0};
    std::memcpy(cell.matrix, m, sizeof(m));
    dynamic_array<Tetrahedron> cells;
    cells.push_back(cell);
    ASSERT_TRUE(probes.SetData(positions, dynamic_array<SphericalHarmonicsL2>(4, sh), cells,
                               dynamic_array<Vector3f>(4, Vector3f(0, 1, 0))));
}

SphericalHarmonicsL2 Ramp(float base)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = base + float(i);
    return sh;
}

// A device that can sample volumes, a scene with probes, and the manager; all restored after.
class LightProbeProxyVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        saved3D = caps.supports3DTextures;
        savedFormat6 = caps.supportsTextureFormat[kTexFormatARGBFloat];
        savedFormat20 = caps.supportsTextureFormat[kTexFormatRGBAFloat];
        savedLevel = caps.shaderLevel;
        caps.supports3DTextures = true;
        caps.supportsTextureFormat[kTexFormatARGBFloat] = true;
        caps.shaderLevel = 50;
        ownsManager = GetLightProbeProxyVolumeManager() == nullptr;
        if (ownsManager)
            CreateLightProbeProxyVolumeManager();
        previousLightmaps = GetGlobalManager(ManagerContext::kLightmapSettings);
        lightmaps = NewObject<LightmapSettings>();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, lightmaps);
        probes = NewObject<LightProbes>();
        SetUniformProbes(*probes, Ramp(1.0f));
        lightmaps->SetLightProbes(probes);
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, previousLightmaps);
        DestroyObjectChecked(lightmaps, true);
        DestroyObjectChecked(probes, true);
        if (ownsManager)
            DestroyLightProbeProxyVolumeManager();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supports3DTextures = saved3D;
        caps.supportsTextureFormat[kTexFormatARGBFloat] = savedFormat6;
        caps.supportsTextureFormat[kTexFormatRGBAFloat] = savedFormat20;
        caps.shaderLevel = savedLevel;
    }

    LightProbeProxyVolume* MakeVolume(const Vector3f& position)
    {
        GameObject* go = CreateGameObjectWithTransform("Volume");
        objects.push_back(go);
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
        return static_cast<LightProbeProxyVolume*>(AddComponentOfClass(*go, kVolumeClassID));
    }
    // A renderer using proxy volumes with half size `extents`, as a child of `parent` (or alone).
    TestRenderer* MakeChildRenderer(GameObject* parent, const Vector3f& position, const Vector3f& extents)
    {
        TestRenderer* renderer = MakeRenderer("Child", position);
        renderer->localBounds = AABB(Vector3f(0, 0, 0), extents);
        renderer->SetLightProbeUsage(2);
        Transform* transform = static_cast<Transform*>(renderer->GetGameObject().GetTransformComponent());
        if (parent != nullptr)
            transform->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
        else
            objects.push_back(renderer->GetGameObjectPtr());
        return renderer;
    }
    static LightProbeProxyVolumeManager& Manager() { return *GetLightProbeProxyVolumeManager(); }

    std::vector<GameObject*> objects;
    LightmapSettings* lightmaps = nullptr;
    LightProbes* probes = nullptr;
    Object* previousLightmaps = nullptr;
    bool ownsManager = false;
    bool saved3D = false, savedFormat6 = false, savedFormat20 = false;
    int32_t savedLevel = 0;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
} // namespace

TEST(LightProbeProxyVolume, AutomaticResolutionTakesTheNearerPowerOfTwo)
{
    const struct
    {
        float size, density;
        int32_t expected;
    } cases[] = {
        {10.0f, 0.5f, 4},    // n 5: 5 - 4 < 8 - 5
        {12.0f, 0.5f, 8},    // n 6: a tie goes up
        {1.0f, 0.5f, 1},     // n 1
        {0.0f, 1.0f, 1},     // empty box
        {3.0f, 1.0f, 4},     // n 3: 3 - 2 < 4 - 3 is false
        {5.0f, 1.0f, 4},     // n 5
        {100.0f, 5.0f, 128}, // density clamped to 1; the volume caps later
        {100.0f, 0.0f, 1},   // density clamped to 0.01: n 1
        {std::numeric_limits<float>::infinity(), 1.0f, 65536},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculateProxyVolumeResolution(c.size, c.density), c.expected) << c.size << " " << c.density;
}

TEST(LightProbeProxyVolume, CornerPlacementPutsTwoProbesOnTheFaces)
{
    LightProbeProxyVolumeGrid grid;
    grid.resolution[0] = 2;
    grid.resolution[1] = 1;
    grid.resolution[2] = 4;
    // Extents (1, 1, 3) as the volume enlarges them for corner placement: x r/(r-1), y unchanged.
    grid.box = AABB(Vector3f(5, 0, 0), Vector3f(2, 1, 3 * 4.0f / 3.0f));
    grid.volumeToWorld.SetIdentity();
    grid.transformPositions = false;
    ExpectNear(GetProxyVolumeProbePosition(grid, 0, 0, 0), Vector3f(4, 0, -3), "first");
    ExpectNear(GetProxyVolumeProbePosition(grid, 1, 0, 3), Vector3f(6, 0, 3), "last");
    ExpectNear(GetProxyVolumeProbePosition(grid, 0, 0, 1), Vector3f(4, 0, -1), "second along z");
}

TEST_F(LightProbeProxyVolumeTest, ResolutionsAndGridFollowTheBox)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxCustom);
    volume->SetBoundingBoxSize(Vector3f(10, 12, 1));
    volume->SetProbeDensity(0.5f);
    volume->UpdateBounds();
    volume->UpdateResolution();
    EXPECT_EQ(volume->GetResolution(0), 4);
    EXPECT_EQ(volume->GetResolution(1), 8);
    EXPECT_EQ(volume->GetResolution(2), 1);

    // Corner placement with resolution 2 along x: the probes sit on the faces x = -e and x = +e.
    volume->SetResolutionMode(LightProbeProxyVolume::kResolutionCustom);
    volume->SetCustomResolution(2, 1, 1);
    volume->UpdateResolution();
    const LightProbeProxyVolumeGrid grid = volume->GetGrid();
    EXPECT_FLOAT_EQ(GetProxyVolumeProbePosition(grid, 0, 0, 0).x, -5.0f);
    EXPECT_FLOAT_EQ(GetProxyVolumeProbePosition(grid, 1, 0, 0).x, 5.0f);
    EXPECT_FLOAT_EQ(GetProxyVolumeProbePosition(grid, 0, 0, 0).y, 0.0f); // resolution 1: the centre
    // Cell centres keep the box: probes a quarter in from each face.
    volume->SetProbePositionMode(LightProbeProxyVolume::kProbesOnCellCenters);
    EXPECT_FLOAT_EQ(GetProxyVolumeProbePosition(volume->GetGrid(), 0, 0, 0).x, -2.5f);

    // Custom values 0 and 1 give 1; 100 is stored as 32.
    volume->SetCustomResolution(0, 1, 100);
    volume->UpdateResolution();
    EXPECT_EQ(volume->GetResolution(0), 1);
    EXPECT_EQ(volume->GetResolution(1), 1);
    EXPECT_EQ(volume->GetResolution(2), 32);
}

TEST_F(LightProbeProxyVolumeTest, BoxesWithoutQualifyingRenderers)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(3, 4, 5));
    // A child that does not use proxy volumes does not count.
    TestRenderer* plain = MakeChildRenderer(volume->GetGameObjectPtr(), Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    plain->SetLightProbeUsage(1);

    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxAutomaticWorld);
    volume->UpdateBounds();
    ExpectNear(volume->GetBox().m_Center, Vector3f(3, 4, 5), "world centre");
    ExpectNear(volume->GetBox().m_Extent, Vector3f(0.5f, 0.5f, 0.5f), "world extents");

    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxAutomaticLocal);
    volume->UpdateBounds();
    ExpectNear(volume->GetBox().m_Center, Vector3f(0, 0, 0), "local centre");
    ExpectNear(volume->GetWorldBounds().m_Center, Vector3f(3, 4, 5), "local box in the world");
}

TEST_F(LightProbeProxyVolumeTest, BoxesWrapTheActiveRenderersOfTheHierarchy)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(10, 0, 0));
    GameObject* root = volume->GetGameObjectPtr();
    MakeChildRenderer(root, Vector3f(8, 0, 0), Vector3f(1, 1, 1));
    TestRenderer* far = MakeChildRenderer(root, Vector3f(14, 0, 0), Vector3f(1, 2, 1));
    TestRenderer* hidden = MakeChildRenderer(root, Vector3f(40, 0, 0), Vector3f(1, 1, 1));
    hidden->GetGameObject().SetActive(false);
    MakeChildRenderer(root, Vector3f(-40, 0, 0), Vector3f(0, 0, 0)); // no size: skipped

    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxAutomaticWorld);
    volume->UpdateBounds();
    ExpectNear(volume->GetBox().m_Center, Vector3f(11, 0, 0), "world centre");
    ExpectNear(volume->GetBox().m_Extent, Vector3f(4, 2, 1), "world extents");

    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxAutomaticLocal);
    volume->UpdateBounds();
    ExpectNear(volume->GetBox().m_Center, Vector3f(1, 0, 0), "local centre");

    // Custom mode takes its size and origin from the automatic local box once.
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxCustom);
    volume->UpdateBounds();
    ExpectNear(volume->GetBoundingBoxSize(), Vector3f(8, 4, 2), "custom size");
    ExpectNear(volume->GetBoundingBoxOrigin(), Vector3f(1, 0, 0), "custom origin");
    ExpectNear(volume->GetWorldBounds().m_Center, Vector3f(11, 0, 0), "custom box in the world");
    static_cast<Transform*>(far->GetGameObject().GetTransformComponent())->SetPosition(Vector3f(30, 0, 0));
    volume->UpdateBounds();
    ExpectNear(volume->GetBoundingBoxSize(), Vector3f(8, 4, 2), "custom size stays");

    // The render data maps the world into the custom box's space.
    const LightProbeProxyVolumeRenderData data = volume->GetRenderData();
    EXPECT_TRUE(data.localSpace);
    ExpectNear(data.worldToVolume.MultiplyPoint3(Vector3f(11, 0, 0)), Vector3f(0, 0, 0), "world to volume");
}

TEST_F(LightProbeProxyVolumeTest, ShAreWrittenAsThreeVectorsPerProbe)
{
    const SphericalHarmonicsL2 sh = Ramp(1.0f);
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxCustom);
    volume->SetBoundingBoxSize(Vector3f(4, 4, 4));
    volume->SetResolutionMode(LightProbeProxyVolume::kResolutionCustom);
    volume->SetCustomResolution(4, 2, 8); // 256 probes: four batches of 64
    Manager().Update();
    ASSERT_TRUE(Manager().IsSupported());
    Texture3D* texture = volume->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetDepth(), 8);
    EXPECT_EQ(texture->GetFormat(), kTexFormatARGBFloat);
    EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    const float* texels = reinterpret_cast<const float*>(texture->GetData());
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t j = 0; j < 2; ++j)
            for (int32_t i = 0; i < 4; ++i)
                for (int32_t c = 0; c < 3; ++c)
                {
                    const float* v = texels + size_t((k * 2 + j) * 16 + i + c * 4) * 4;
                    const float expected[4] = {sh.GetCoefficient(c, 3), sh.GetCoefficient(c, 1),
                                               sh.GetCoefficient(c, 2),
                                               sh.GetCoefficient(c, 0) - sh.GetCoefficient(c, 6)};
                    for (int e = 0; e < 4; ++e)
                        ASSERT_NEAR(v[e], expected[e], 1e-3f) << i << " " << j << " " << k << " channel " << c;
                }
    const LightProbeProxyVolumeRenderData& data = Manager().GetRenderData()[0];
    EXPECT_TRUE(data.valid);
    EXPECT_FLOAT_EQ(data.texelSizeX, 1.0f / 16.0f);
    EXPECT_EQ(data.textureID, int32_t(texture->GetTextureID()));
    EXPECT_EQ(volume->GetManagerIndex(), 0);

    // Without format 6 the constant term comes first.
    float fallback[4];
    ProxyVolumeTexelOfChannel(sh, 1, false, fallback);
    EXPECT_FLOAT_EQ(fallback[0], sh.GetCoefficient(1, 0) - sh.GetCoefficient(1, 6));
    EXPECT_FLOAT_EQ(fallback[1], sh.GetCoefficient(1, 3));
    EXPECT_FLOAT_EQ(fallback[3], sh.GetCoefficient(1, 2));
}

TEST_F(LightProbeProxyVolumeTest, RefreshModesDecideWhenShAreComputedAgain)
{
    const struct
    {
        int32_t mode;
        bool recomputesOnProbeChange;
    } cases[] = {
        {LightProbeProxyVolume::kRefreshAutomatic, true},
        {LightProbeProxyVolume::kRefreshEveryFrame, true},
        {LightProbeProxyVolume::kRefreshViaScripting, false},
    };
    for (const auto& c : cases)
    {
        SetUniformProbes(*probes, Ramp(1.0f));
        LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
        volume->SetRefreshMode(c.mode);
        Manager().Update(); // a new volume starts dirty
        ASSERT_NE(volume->GetTexture(), nullptr) << c.mode;
        EXPECT_FALSE(volume->IsDirty());
        const int32_t slot = volume->GetCurrentTextureSlot();
        EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(volume->GetTexture()->GetData())[0], 1.0f + 3.0f);

        // New probes: automatic volumes hear of it through the light-probes-changed callback.
        LightProbes* other = NewObject<LightProbes>();
        SetUniformProbes(*other, Ramp(100.0f));
        lightmaps->SetLightProbes(other);
        Manager().Update();
        const float first = reinterpret_cast<const float*>(volume->GetTexture()->GetData())[0];
        EXPECT_EQ(volume->GetCurrentTextureSlot() != slot, c.recomputesOnProbeChange) << c.mode;
        EXPECT_FLOAT_EQ(first, c.recomputesOnProbeChange ? 103.0f : 4.0f) << c.mode;

        // A changed setting recomputes unless the volume waits to be asked.
        const int32_t before = volume->GetCurrentTextureSlot();
        volume->SetProbePositionMode(LightProbeProxyVolume::kProbesOnCellCenters);
        Manager().Update();
        EXPECT_EQ(volume->GetCurrentTextureSlot() != before, c.recomputesOnProbeChange) << c.mode;

        // Marked dirty, every mode computes.
        volume->MarkDirty();
        Manager().Update();
        EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(volume->GetTexture()->GetData())[0], 103.0f) << c.mode;
        EXPECT_FALSE(volume->IsDirty());

        lightmaps->SetLightProbes(probes);
        DestroyObjectChecked(other, true);
        DestroyObjectChecked(objects.back(), true);
        objects.pop_back();
    }
}

TEST_F(LightProbeProxyVolumeTest, DevicesThatCannotSampleVolumesStillGetRenderData)
{
    const struct
    {
        const char* name;
        void (*limit)(GraphicsCaps&);
    } cases[] = {
        {"no 3D textures", [](GraphicsCaps& caps) { caps.supports3DTextures = false; }},
        {"shader level 35", [](GraphicsCaps& caps) { caps.shaderLevel = 35; }},
        {"no float formats",
         [](GraphicsCaps& caps) {
             caps.supportsTextureFormat[kTexFormatARGBFloat] = false;
             caps.supportsTextureFormat[kTexFormatRGBAFloat] = false;
         }},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        struct
        {
            bool volumes, format6, format20;
            int32_t level;
        } const saved = {caps.supports3DTextures, caps.supportsTextureFormat[kTexFormatARGBFloat],
                         caps.supportsTextureFormat[kTexFormatRGBAFloat], caps.shaderLevel};
        c.limit(caps);
        LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
        Manager().Update();
        EXPECT_FALSE(Manager().IsSupported()) << c.name;
        EXPECT_EQ(volume->GetTexture(0), nullptr) << c.name;
        EXPECT_EQ(volume->GetTexture(1), nullptr) << c.name;
        EXPECT_TRUE(volume->IsDirty()) << c.name;
        ASSERT_EQ(Manager().GetRenderData().size(), 1u) << c.name;
        EXPECT_FALSE(Manager().GetRenderData()[0].valid) << c.name;
        caps.supports3DTextures = saved.volumes;
        caps.shaderLevel = saved.level;
        caps.supportsTextureFormat[kTexFormatARGBFloat] = saved.format6;
        caps.supportsTextureFormat[kTexFormatRGBAFloat] = saved.format20;
        DestroyObjectChecked(objects.back(), true);
        objects.pop_back();
    }
    // A scene without probes computes nothing either.
    lightmaps->SetLightProbes(nullptr);
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    Manager().Update();
    EXPECT_EQ(volume->GetTexture(0), nullptr);
    EXPECT_EQ(Manager().GetRenderData().size(), 1u);
}

TEST_F(LightProbeProxyVolumeTest, AResolutionChangeRecreatesBothTextures)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    volume->SetResolutionMode(LightProbeProxyVolume::kResolutionCustom);
    volume->SetCustomResolution(2, 2, 2);
    Manager().Update();
    volume->MarkDirty();
    Manager().Update(); // both slots in use now
    const int32_t before[2] = {volume->GetTexture(0)->GetInstanceID(), volume->GetTexture(1)->GetInstanceID()};
    volume->MarkDirty();
    Manager().Update();
    EXPECT_EQ(volume->GetTexture(0)->GetInstanceID(), before[0]); // same size: kept
    EXPECT_EQ(volume->GetTexture(1)->GetInstanceID(), before[1]);

    volume->SetCustomResolution(4, 2, 2);
    Manager().Update();
    for (int slot = 0; slot < 2; ++slot)
    {
        ASSERT_NE(volume->GetTexture(slot), nullptr);
        EXPECT_NE(volume->GetTexture(slot)->GetInstanceID(), before[slot]);
        EXPECT_EQ(volume->GetTexture(slot)->GetDataWidth(), 16);
        EXPECT_EQ(Object::IDToPointer(before[slot]), nullptr) << "old texture destroyed";
    }

    // A resolution no volume texture can take leaves the volume without SH, not broken.
    volume->SetCustomResolution(3, 2, 2);
    Manager().Update();
    EXPECT_EQ(volume->GetTexture(0), nullptr);
    EXPECT_FALSE(Manager().GetRenderData()[0].valid);
}

TEST_F(LightProbeProxyVolumeTest, RenderersFindTheirVolumeOrFallBackToProbes)
{
    LightProbeProxyVolume* own = MakeVolume(Vector3f(0, 0, 0));
    LightProbeProxyVolume* shared = MakeVolume(Vector3f(5, 0, 0));
    // A renderer on the volume's own object.
    TestRenderer* onVolume = static_cast<TestRenderer*>(AddComponentOfClass(*own->GetGameObjectPtr(), 99048));
    onVolume->SetLightProbeUsage(2);
    TestRenderer* elsewhere = MakeChildRenderer(nullptr, Vector3f(9, 0, 0), Vector3f(1, 1, 1));
    Manager().Update();
    ASSERT_EQ(Manager().GetRenderData().size(), 2u);
    EXPECT_EQ(ProxyVolumeIndexForRenderer(*onVolume), own->GetManagerIndex());
    EXPECT_EQ(ProxyVolumeIndexForRenderer(*elsewhere), -1);

    RenderNode node;
    FlattenBasicData(*elsewhere, node, 0.0f);
    EXPECT_EQ(node.proxyVolumeIndex, 0xFFFF);
    EXPECT_EQ((node.rendererData.m_Flags >> BaseRenderer::kLightProbeShift) & 3u, 1u) << "samples probes instead";
    FlattenBasicData(*onVolume, node, 0.0f);
    EXPECT_EQ(node.proxyVolumeIndex, uint16_t(own->GetManagerIndex()));
    EXPECT_EQ((node.rendererData.m_Flags >> BaseRenderer::kLightProbeShift) & 3u, 2u);

    // A disabled volume hands out no index.
    own->SetEnabled(false);
    Manager().Update();
    EXPECT_EQ(ProxyVolumeIndexForRenderer(*onVolume), -1);
    EXPECT_EQ(shared->GetManagerIndex(), 0);
    EXPECT_EQ(Manager().GetRenderData().size(), 1u);
}

TEST_F(LightProbeProxyVolumeTest, StoredValuesOutOfRangeAreBroughtIntoRange)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        int32_t resolution[3];
        float density;
        Vector3f size;
        int32_t expectedResolution[3];
        float expectedDensity;
        Vector3f expectedSize;
    } cases[] = {
        {{0, 100, -7}, -1.0f, Vector3f(-2, 3, nan), {1, 32, 1}, 0.01f, Vector3f(0, 3, 0)},
        {{2, 32, 16}, 5.0f, Vector3f(inf, inf, inf), {2, 32, 16}, 1.0f, Vector3f(inf, inf, inf)},
        {{4, 4, 4}, nan, Vector3f(1, 1, 1), {4, 4, 4}, 0.01f, Vector3f(1, 1, 1)},
    };
    for (const auto& c : cases)
    {
        // The volume's own fields close its record: three modes, the custom resolution, the
        // density, the box size and origin, the position mode.
        LightProbeProxyVolume* fresh = NewObject<LightProbeProxyVolume>();
        std::vector<uint8_t> bytes = WriteBytes(*fresh);
        DestroyObjectChecked(fresh, true);
        ASSERT_GE(bytes.size(), 56u);
        uint8_t* at = bytes.data() + bytes.size() - 56 + 12;
        std::memcpy(at, c.resolution, 12);
        std::memcpy(at + 12, &c.density, 4);
        std::memcpy(at + 16, &c.size, 12);
        LightProbeProxyVolume* stored = NewObject<LightProbeProxyVolume>();
        ASSERT_TRUE(ReadBytes(*stored, bytes, false));
        stored->CheckConsistency(); // as loading does
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(stored->GetCustomResolution(axis), c.expectedResolution[axis]) << axis;
        EXPECT_FLOAT_EQ(stored->GetProbeDensity(), c.expectedDensity);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(stored->GetBoundingBoxSize()[axis], c.expectedSize[axis]) << axis;
        DestroyObjectChecked(stored, true);
    }
    // Setters apply the same rules: a volume never works on a grid wider than 32 or a negative box.
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kBoxCustom);
    volume->SetResolutionMode(LightProbeProxyVolume::kResolutionCustom);
    volume->SetCustomResolution(0, 100, -3);
    volume->SetBoundingBoxSize(Vector3f(-4, 2, 2));
    Manager().Update();
    EXPECT_EQ(volume->GetResolution(0), 1);
    EXPECT_EQ(volume->GetResolution(1), 32);
    EXPECT_EQ(volume->GetResolution(2), 1);
    EXPECT_EQ(volume->GetBox().m_Extent.x, 0.0f);
    EXPECT_TRUE(Manager().GetRenderData()[0].valid);
}
