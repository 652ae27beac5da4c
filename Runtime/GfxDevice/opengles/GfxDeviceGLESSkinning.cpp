// The GLES device's GPU skinning: pose buffers and passes of transform-feedback skinning.
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

GpuSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!GetGlesCaps().hasGPUSkinning)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    delete poseBuffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, uint32_t boneCount)
{
    if (poseBuffer == nullptr)
        return;
    UpdateTransformFeedbackPose(m_Api, *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* poseBuffer,
                              GfxBuffer* source)
{
    if (poseBuffer != nullptr && destination != nullptr && source != nullptr)
    {
        const TransformFeedbackSkinning::Job job = {static_cast<GfxBufferGLES*>(source),
                                                    info.sourceStride,
                                                    static_cast<GfxBufferGLES*>(info.skinBuffer),
                                                    static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer),
                                                    static_cast<GfxBufferGLES*>(destination),
                                                    info.vertexCount,
                                                    info.bonesPerVertex,
                                                    info.channelFlags};
        m_Skinning.Queue(m_Api, job);
    }
    if (!info.lastThisFrame)
        return;
    m_Skinning.Run(m_Api, [this](GfxBufferGLES& buffer, uint32_t bytes) {
        if (buffer.data == nullptr || uint32_t(buffer.data->GetSize()) < bytes)
        {
            // Written by the GPU: storage of its own kind, no contents to keep.
            buffer.Update(3, buffer.mode, bytes, nullptr);
        }
    });
    // Everything the passes bound went through the GL layer's cache, so the device's next draw
    // binds its own program, textures and attributes again.
}
