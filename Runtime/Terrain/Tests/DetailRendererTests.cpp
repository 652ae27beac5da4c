#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct StepClock : GameClock
{
    float step = 0.5f;
    int32_t frame = 50;
    double GetFixedTime() const override { return 0; }
    double GetFrameTime() const override { return 0; }
    double GetCurTime() const override { return 0; }
    int32_t GetFrameCount() const override { return frame; }
    float GetDeltaTime() const override { return step; }
};

// A 64 x 10 x 64 terrain with 8 x 8 detail patches of 4 x 4 samples, one grass-mesh layer of a
// texture quad, one object per sample; a camera at `eye` looking along +z.
struct GrassScene
{
    explicit GrassScene(int32_t patches = 8, const Vector3f& eye = Vector3f(8, 5, 8))
        : data(scene.MakeData(33, Vector3f(64, 10, 64))), details(data.GetDetailDatabase())
    {
        SetGameClock(&clock);
        Texture2D* texture = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
        scene.objects.push_back(texture->GetInstanceID());
        details.SetDetailResolution(patches, 4);
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
        grass.renderMode = 2;
        details.SetDetailPrototypes(&grass, 1);
        const int32_t R = details.GetResolution();
        std::vector<int32_t> ones(size_t(R) * size_t(R), 1);
        if (R > 0)
            details.SetDetailLayer(0, 0, R, R, 0, ones.data());
        GameObject& go = scene.Make("Eye", eye);
        camera = static_cast<Camera*>(AddComponentOfClass(go, 20));
        go.Activate();
    }
    ~GrassScene()
    {
        ClearAllIntermediateRenderers();
        SetGameClock(nullptr);
    }
    // The meshes drawn for the camera this frame.
    std::set<const Mesh*> Drawn() const
    {
        std::set<const Mesh*> meshes;
        if (const IntermediateRenderers* list = FindCameraIntermediateRenderers(*camera))
            for (uint32_t i = 0; i < list->GetCount(); ++i)
                meshes.insert(static_cast<MeshIntermediateRenderer*>(list->GetRenderer(i))->GetMesh());
        return meshes;
    }

    StepClock clock;
    TerrainScene scene;
    TerrainData& data;
    DetailDatabase& details;
    Camera* camera = nullptr;
};

Vector4f VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindProperty(FastPropertyName(name), ShaderPropertySheet::kVectorType);
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? sheet.GetVector(index) : Vector4f(0, 0, 0, 0);
}
} // namespace

TEST(DetailRenderer, WithoutPatchesOnlyTheWindAndTheFramesAdvance)
{
    GrassScene s(0);
    s.details.m_WavingGrassStrength = 2.0f;
    DetailRenderer renderer(s.data.GetInstanceID(), Vector3f(0, 0, 0));
    renderer.Render(*s.camera, 0, true, 80, 1);
    renderer.Render(*s.camera, 0, true, 80, 1);
    EXPECT_EQ(renderer.GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(renderer.GetWindTime(), 2 * 0.5f * 2.0f * 0.05f);
    for (int32_t mode = 0; mode < DetailRenderer::kModeCount; ++mode)
    {
        EXPECT_TRUE(renderer.GetPatches(mode).empty());
        EXPECT_EQ(renderer.GetProperties(mode), nullptr);
    }
    EXPECT_TRUE(s.Drawn().empty());
}

TEST(DetailRenderer, WithoutEvictionEveryPatchIsBuiltOnceAndOnlyNearOnesInViewAreDrawn)
{
    GrassScene s;
    DetailRenderer renderer(s.data.GetInstanceID(), Vector3f(0, 0, 0));
    // Billboards need their shader on the device; this program has none, so none are built.
    EXPECT_FALSE(renderer.DrawsBillboards());
    renderer.Render(*s.camera, 0, false, 20, 1);
    EXPECT_TRUE(renderer.GetPatches(0).empty());
    ASSERT_EQ(renderer.GetPatches(2).size(), 64u);
    // Texture quads are not vertex-lit meshes: their mode-1 entries are empty.
    ASSERT_EQ(renderer.GetPatches(1).size(), 64u);
    for (const auto& [key, patch] : renderer.GetPatches(1))
        EXPECT_TRUE(patch.empty);
    std::vector<const Mesh*> built;
    for (const auto& [key, patch] : renderer.GetPatches(2))
        built.push_back(patch.mesh);
    const std::set<const Mesh*> drawn = s.Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_LT(drawn.size(), 64u);
    for (const auto& [key, patch] : renderer.GetPatches(2))
    {
        const AABB& b = patch.mesh->GetBounds();
        const bool near = b.GetMax().x >= 8 - 20 && b.GetMin().x <= 8 + 20 && b.GetMin().z <= 8 + 20;
        const bool ahead = b.GetMax().z > 8;
        if (drawn.count(patch.mesh) != 0)
        {
            EXPECT_TRUE(near && ahead) << patch.x << "," << patch.z;
        }
        // The patch under the camera's far side and in front is drawn; the far corner is not.
        if (patch.x == 1 && patch.z == 2)
        {
            EXPECT_EQ(drawn.count(patch.mesh), 1u);
        }
        if (patch.x == 7 && patch.z == 7)
        {
            EXPECT_EQ(drawn.count(patch.mesh), 0u);
        }
        if (patch.z == 0)
        {
            EXPECT_EQ(drawn.count(patch.mesh), 0u) << "behind the camera";
        }
    }
    // A second frame builds nothing again.
    ClearAllIntermediateRenderers();
    renderer.Render(*s.camera, 0, false, 20, 1);
    size_t i = 0;
    for (const auto& [key, patch] : renderer.GetPatches(2))
        EXPECT_EQ(patch.mesh, built[i++]);
    EXPECT_EQ(s.Drawn(), drawn);
}

TEST(DetailRenderer, EvictionFreesThePatchesLeftBehind)
{
    GrassScene s;
    DetailRenderer renderer(s.data.GetInstanceID(), Vector3f(0, 0, 0));
    renderer.Render(*s.camera, 0, true, 10, 1);
    // Centre patch (1, 1), reach ceil(8 * 10 / 64) + 1 = 3: columns and rows 0 .. 4.
    ASSERT_EQ(renderer.GetPatches(2).size(), 25u);
    const Mesh* kept = renderer.GetPatches(2).at(3 + 3 * 8).mesh;
    s.camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(40, 5, 40));
    renderer.Render(*s.camera, 0, true, 10, 1);
    // Centre (5, 5): 2 .. 7 both ways; the others went at the end of the frame.
    EXPECT_EQ(renderer.GetPatches(2).size(), 36u);
    for (const auto& [key, patch] : renderer.GetPatches(2))
    {
        EXPECT_GE(patch.x, 2);
        EXPECT_GE(patch.z, 2);
    }
    EXPECT_EQ(renderer.GetPatches(2).at(3 + 3 * 8).mesh, kept) << "still in range: kept";
}

TEST(DetailRenderer, EachModeGetsTheFramesWindAndCameraValues)
{
    GrassScene s;
    s.details.m_WavingGrassSpeed = 0.5f;
    s.details.m_WavingGrassAmount = 0.25f;
    s.details.m_WavingGrassStrength = 1.0f;
    DetailRenderer renderer(s.data.GetInstanceID(), Vector3f(2, 0, 1));
    renderer.Render(*s.camera, 0, true, 20, 1);
    struct Case
    {
        int32_t mode;
        float amount;
    };
    const Case cases[] = {{0, 0.25f * 6}, {1, 0}, {2, 0.25f * 6}};
    for (const Case& c : cases)
    {
        const ShaderPropertySheet* sheet = renderer.GetProperties(c.mode);
        ASSERT_NE(sheet, nullptr);
        const int32_t distance =
            sheet->FindProperty(FastPropertyName("_maxDistanceSqr"), ShaderPropertySheet::kFloatType);
        ASSERT_GE(distance, 0);
        EXPECT_FLOAT_EQ(sheet->GetFloat(distance), 400);
        EXPECT_EQ(VectorOf(*sheet, "_CameraPosition"), Vector4f(6, 5, 7, 1.0f / 400));
        EXPECT_EQ(VectorOf(*sheet, "_WaveAndDistance"), Vector4f(0.5f * 0.05f, 0.5f * 0.4f, c.amount, 400)) << c.mode;
        EXPECT_EQ(VectorOf(*sheet, "_CameraRight"), Vector4f(1, 0, 0, 0));
        EXPECT_EQ(VectorOf(*sheet, "_CameraUp"), Vector4f(0, 1, 0, 0));
        const Vector4f tint = VectorOf(*sheet, "_WavingTint");
        EXPECT_NEAR(tint.x, 0.7f, 1e-6f);
        EXPECT_NEAR(tint.w, 0.0f, 1e-6f);
    }
}

TEST(DetailRenderer, TheTerrainRebuildsItsPatchesOnDensityAndLayerChanges)
{
    GrassScene s;
    Terrain& terrain = s.scene.MakeTerrain("Ground", &s.data);
    terrain.m_DetailObjectDistance = 20;
    CullingParameters all = {};
    all.cullingMask = 0xFFFFFFFFu;
    GetTerrainManagerInterface()->CullAllTerrains(*s.camera, all);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const DetailRenderer& details = *terrain.GetRendererSets()[0].details;
    ASSERT_FALSE(details.GetPatches(2).empty());
    const uint32_t fullVertices = details.GetPatches(2).at(9).mesh->GetVertexCount();
    // A new density empties the caches at once; the next cull rebuilds with it.
    terrain.SetDetailObjectDensity(0.5f);
    EXPECT_TRUE(details.GetPatches(2).empty());
    ClearAllIntermediateRenderers();
    GetTerrainManagerInterface()->CullAllTerrains(*s.camera, all);
    ASSERT_NE(details.GetPatches(2).at(9).mesh, nullptr);
    EXPECT_EQ(details.GetPatches(2).at(9).mesh->GetVertexCount(), fullVertices / 2);
    // A layer write drops exactly the patches it changed (a block over patches 1 and 2 of row 1).
    std::set<int32_t> before;
    for (const auto& [key, patch] : details.GetPatches(2))
        before.insert(key);
    const int32_t twos[2] = {2, 2};
    s.details.SetDetailLayer(7, 5, 2, 1, 0, twos);
    std::set<int32_t> after;
    for (const auto& [key, patch] : details.GetPatches(2))
        after.insert(key);
    std::set<int32_t> expected = before;
    expected.erase(1 + 1 * 8);
    expected.erase(2 + 1 * 8);
    EXPECT_EQ(after, expected);
}

// The batcher joins render nodes into one run while their property sheets' hashes agree and
// draws the run with the first node's sheet; the draw-key sort groups by the same hash. Each
// render's sheets are hashed once filled: the vertex-lit mode's sheet (no waving) differs from
// the two waving modes' (equal values, equal hashes), two terrains' sheets (other camera
// positions) and two frames' sheets (the camera moved) differ, and every patch drawn carries its
// mode's sheet with that hash.
TEST(DetailRenderer, EachRendersSheetsAreHashedOnceFilled)
{
    GrassScene s;
    s.details.m_WavingGrassAmount = 0.25f;
    DetailRenderer first(s.data.GetInstanceID(), Vector3f(0, 0, 0));
    DetailRenderer second(s.data.GetInstanceID(), Vector3f(4, 0, 2));
    std::set<uint32_t> earlier;
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        first.Render(*s.camera, 0, false, 20, 1);
        second.Render(*s.camera, 0, false, 20, 1);
        std::set<uint32_t> hashes;
        for (const DetailRenderer* renderer : {&first, &second})
            for (int32_t mode = 0; mode < DetailRenderer::kModeCount; ++mode)
            {
                ShaderPropertySheet* sheet = renderer->GetProperties(mode);
                ASSERT_NE(sheet, nullptr);
                const uint32_t kept = sheet->GetHash();
                EXPECT_NE(kept, 0u) << "mode " << mode << ", frame " << frame;
                EXPECT_EQ(kept, sheet->ComputeHash()) << "mode " << mode << ", frame " << frame;
                hashes.insert(kept);
            }
        for (const DetailRenderer* renderer : {&first, &second})
        {
            EXPECT_EQ(renderer->GetProperties(0)->GetHash(), renderer->GetProperties(2)->GetHash());
            EXPECT_NE(renderer->GetProperties(1)->GetHash(), renderer->GetProperties(2)->GetHash());
        }
        EXPECT_EQ(hashes.size(), 4u) << "frame " << frame;
        for (uint32_t hash : hashes)
            EXPECT_EQ(earlier.count(hash), 0u) << "frame " << frame << ": the camera moved, the sheets changed";
        earlier = hashes;

        // Every grass patch drawn holds one of the two renderers' mode-2 sheets, hashed.
        const IntermediateRenderers* list = FindCameraIntermediateRenderers(*s.camera);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->GetCount(), 0u);
        for (uint32_t i = 0; i < list->GetCount(); ++i)
        {
            const ShaderPropertySheet* drawn = list->GetRenderer(i)->GetRendererData().m_CustomProperties;
            ASSERT_NE(drawn, nullptr);
            EXPECT_TRUE(drawn == first.GetProperties(2) || drawn == second.GetProperties(2)) << i;
            EXPECT_NE(drawn->GetHash(), 0u) << i;
        }
        ClearAllIntermediateRenderers();
        s.camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10, 5, 9));
    }
}
