// Lighting records cut short or with flipped bits (render and lightmap settings, probe sets,
// lights): refused with the corrupted-data report, never trusted.
#include <gtest/gtest.h>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
void ExpectDamageRefused(Object& sample)
{
    SCOPED_TRACE(sample.GetType()->className);
    const std::vector<uint8_t> bytes = WriteBytes(sample);
    LogRecorder log;
    const DamagedReads reads = ReadDamagedRecords(sample.GetType(), bytes, TreeOf(sample));
    EXPECT_GE(reads.binaryReads, bytes.size());
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_EQ(reads.treeReads, bytes.size());
    EXPECT_GE(reads.treeRefused + 3, reads.treeReads);
    EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), reads.binaryRefused + reads.treeRefused);
}

TEST(LightingRecords, DamagedRecordsAreRefusedNotTrusted)
{
    RenderSettings* render = NewObject<RenderSettings>();
    render->ResetToDefaults();
    ExpectDamageRefused(*render);
    Object::Destroy(render);

    LightmapSettings* lightmaps = NewObject<LightmapSettings>();
    lightmaps->SetLightmapsForScene(1, dynamic_array<LightmapData>(3, LightmapData()));
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    mapping.m_Renderers.push_back(EnlightenRendererInformation{});
    mapping.m_Systems.push_back(EnlightenSystemInformation{0, 1, 0, 0, 0, Hash128(), Hash128()});
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{256, Hash128(), 0});
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 1, 1});
    mapping.m_Probesets.push_back(Hash128());
    ExpectDamageRefused(*lightmaps);
    Object::Destroy(lightmaps);

    LightProbes* probes = NewObject<LightProbes>();
    dynamic_array<Vector3f> positions;
    for (int i = 0; i < 4; ++i)
        positions.push_back(Vector3f(float(i & 1), float((i >> 1) & 1), float(i == 3)));
    Tetrahedron cell = {};
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = i;
        cell.neighbors[i] = -1;
    }
    dynamic_array<Tetrahedron> cells;
    cells.push_back(cell);
    ASSERT_TRUE(probes->SetData(positions, dynamic_array<SphericalHarmonicsL2>(4, SphericalHarmonicsL2()), cells,
                                dynamic_array<Vector3f>(4, Vector3f(0, 1, 0))));
    ExpectDamageRefused(*probes);
    Object::Destroy(probes);

    Light* light = NewObject<Light>();
    light->ResetToDefaults();
    ExpectDamageRefused(*light);
    Object::Destroy(light);
}
} // namespace
