// The proxy-volume state of the render jobs: each node's volume from this frame's volume records,
// the default volume for nodes without one (or with one that has no SH yet), written to the device
// only when the volume changes.
#include <gtest/gtest.h>

#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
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

uint32_t BoundVolume(GfxDevice& device)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinTextureParam("quellin_ProbeVolumeSH", index));
    return index >= 0 ? device.GetBuiltinParamValues().textures[index].textureID : 0;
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
} // namespace

TEST(ProxyVolumeCache, NodesBindTheirVolumeAndEqualVolumesWriteOnce)
{
    TestGfxDevice device;
    RenderNodeQueue queue(kMemTempAlloc);
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    EXPECT_EQ(Vector4f(0, 1, 1, 0), Vector(device, "quellin_ProbeVolumeParams")); // the default, off
    LightProbeProxyVolumeRenderData volumes[2];
    TwoVolumes(volumes);

    SetNodeProxyVolume(cache, volumes, 2, NodeWithVolume(0));
    EXPECT_EQ(cache.proxyVolumeIndex, 0);
    EXPECT_EQ(31u, BoundVolume(device));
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
