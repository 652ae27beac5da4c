// The reflection-probe and proxy-volume state of the render jobs: each node's pair from the
// camera's probe snapshot and its volume from this frame's volume records, written to the device
// only when they change.
#include <gtest/gtest.h>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderJobState.h"

namespace
{
Vector4f Vector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f(0, 0, 0, 0);
}

uint32_t BoundTexture(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinTextureParam(name, index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().textures[index].textureID : 0;
}

RenderNode NodeAt(const Vector3f& center, uint32_t usage)
{
    RenderNode node = {};
    node.rendererData.m_Flags = usage << BaseRenderer::kReflectionProbeShift;
    node.reflectionProbeAnchorIndex = 0xFFFF;
    node.reflectionProbeSamplingBounds = AABB(center, Vector3f(1, 1, 1));
    return node;
}

// A snapshot with one probe box of side 2 at x = 1 (texture 77) and the default pair on 5.
ReflectionProbeData OneProbe()
{
    ReflectionProbeData data;
    ReflectionProbeSample sky = {};
    sky.boxExtents = Vector3f(1e30f, 1e30f, 1e30f);
    sky.textureID = 5;
    sky.hdrDecode = Vector4f(1, 1, 0, 0);
    data.defaultBlend.probes[0] = data.defaultBlend.probes[1] = sky;
    data.defaultBlend.weight = 0;
    data.cubeBoxes.push_back(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    data.cubeSamples.push_back({77, Vector4f(2, 1, 0, 0), Vector3f(1, 0, 0), 0.0f, 1, 0.0f});
    return data;
}
RenderNode NodeWithVolume(uint16_t index)
{
    RenderNode node = {};
    node.proxyVolumeIndex = index;
    return node;
}

// Volume 0: a local box of half size (2, 1, 4) around (1, 2, 3) on texture 31; volume 1: no SH yet.
void TwoVolumes(LightProbeProxyVolumeRenderData out[2])
{
    out[0].valid = true;
    out[0].textureID = 31;
    out[0].texelSizeX = 0.125f;
    out[0].boxCenter = Vector3f(1, 2, 3);
    out[0].boxExtents = Vector3f(2, 1, 4);
    out[0].worldToVolume.SetTranslate(Vector3f(-5, 0, 0));
    out[0].localSpace = true;
    out[1] = LightProbeProxyVolumeRenderData();
}
// A job's state cache over a recording device, as a render job starts it.
class RenderJobStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        batcher.Init(device, queue, false, false);
        InitRenderJobStateCache(cache, batcher);
    }
    TestGfxDevice device;
    RenderNodeQueue queue{kMemTempAlloc};
    BatchRenderer batcher;
    RenderJobStateCache cache;
};
} // namespace

TEST_F(RenderJobStateCacheTest, ReflectionProbesGoPerNodeAndEqualPairsWriteOnce)
{
    const ReflectionProbeData data = OneProbe();

    // Usage 0 samples the default pair without selection, even inside a probe box.
    SetReflectionProbes(cache, GetNodeReflectionProbes(data, NodeAt(Vector3f(1, 0, 0), 0)));
    EXPECT_EQ(1u, cache.reflectionProbeWrites);
    EXPECT_EQ(5u, BoundTexture(device, "quellin_SpecCube0"));
    EXPECT_EQ(0.0f, Vector(device, "quellin_SpecCube0_BoxMin").w);

    // Usage 2, half inside the probe: the probe at weight 0.5, the sky in slot 1.
    const RenderNode blended = NodeAt(Vector3f(0, 0, 0), 2);
    SetReflectionProbes(cache, GetNodeReflectionProbes(data, blended));
    SetReflectionProbes(cache, GetNodeReflectionProbes(data, blended));
    EXPECT_EQ(2u, cache.reflectionProbeWrites);
    EXPECT_EQ(77u, BoundTexture(device, "quellin_SpecCube0"));
    EXPECT_EQ(5u, BoundTexture(device, "quellin_SpecCube1"));
    EXPECT_EQ(Vector4f(0, -1, -1, 0.5f), Vector(device, "quellin_SpecCube0_BoxMin"));
    EXPECT_EQ(Vector4f(2, 1, 1, 1), Vector(device, "quellin_SpecCube0_BoxMax"));
    EXPECT_EQ(Vector4f(2, 1, 0, 0), Vector(device, "quellin_SpecCube0_HDR"));
    EXPECT_EQ(1.0f, Vector(device, "quellin_SpecCube1_BoxMin").w);

    // Far from every box: the default pair again.
    SetReflectionProbes(cache, GetNodeReflectionProbes(data, NodeAt(Vector3f(20, 0, 0), 1)));
    EXPECT_EQ(3u, cache.reflectionProbeWrites);
    EXPECT_EQ(5u, BoundTexture(device, "quellin_SpecCube0"));
}

TEST(ReflectionProbeCache, AnAnchoredNodeSamplesItsProbeAlone)
{
    const ReflectionProbeData data = OneProbe();
    RenderNode node = NodeAt(Vector3f(40, 0, 0), 1);
    node.reflectionProbeAnchorIndex = 0;
    node.reflectionProbeAnchorImportance = 1;
    const ReflectionProbeBlend blend = GetNodeReflectionProbes(data, node);
    EXPECT_EQ(77, blend.probes[0].textureID);
    EXPECT_EQ(1.0f, blend.weight);
}

TEST_F(RenderJobStateCacheTest, ProxyVolumesGoPerNodeAndEqualVolumesWriteOnce)
{
    EXPECT_EQ(Vector4f(0, 1, 1, 0), Vector(device, "quellin_ProbeVolumeParams")); // the default, off
    LightProbeProxyVolumeRenderData volumes[2];
    TwoVolumes(volumes);

    SetNodeProxyVolume(cache, volumes, 2, NodeWithVolume(0));
    EXPECT_EQ(cache.proxyVolumeIndex, 0);
    EXPECT_EQ(31u, BoundTexture(device, "quellin_ProbeVolumeSH"));
    EXPECT_EQ(Vector4f(1, 1, 0.125f, 0), Vector(device, "quellin_ProbeVolumeParams"));
    EXPECT_EQ(Vector4f(-1, 1, -1, 0), Vector(device, "quellin_ProbeVolumeMin"));
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.125f, 0), Vector(device, "quellin_ProbeVolumeSizeInv"));
    int matrix = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("quellin_ProbeVolumeWorldToObject", matrix));
    EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().matrices[matrix].Get(0, 3), -5.0f);

    // The same volume again writes nothing; the device values stay.
    int paramsIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("quellin_ProbeVolumeParams", paramsIndex));
    Vector4f* params = &device.GetBuiltinParamValues().vectors[paramsIndex];
    *params = Vector4f(9, 9, 9, 9);
    SetNodeProxyVolume(cache, volumes, 2, NodeWithVolume(0));
    EXPECT_EQ(Vector4f(9, 9, 9, 9), *params);

    // A volume without SH, an index past this frame's volumes and "none" all bind the default.
    for (const uint16_t index : {uint16_t(1), uint16_t(7), uint16_t(0xFFFF)})
    {
        SetNodeProxyVolume(cache, volumes, 2, NodeWithVolume(0));
        SetNodeProxyVolume(cache, volumes, 2, NodeWithVolume(index));
        EXPECT_EQ(0.0f, Vector(device, "quellin_ProbeVolumeParams").x) << index;
        EXPECT_EQ(Vector4f(1, 1, 1, 0), Vector(device, "quellin_ProbeVolumeSizeInv")) << index;
    }
}
