#pragma once
// Transform-feedback skinning: a generated vertex program blends each vertex's bone matrices and
// writes position (and normal, tangent) into a vertex buffer with rasterisation off. Bone
// matrices reach the program as a uniform array, a uniform block or a float texture, chosen by
// the bone capacity and what the context offers.
//
//     TransformFeedbackSkinPoseBuffer pose;
//     UpdateTransformFeedbackPose(api, pose, bones, 9);           // capacity 16
//     skinning.Queue(api, job);                                   // one pass per skinned mesh
//     skinning.Run(api, ensureDestination);                       // the frame's last pass
//
// Render thread only. Programs are cached by (bones per vertex, channels, capacity, method).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GpuSkinning.h"

class GlesApi;
class DataBufferGLES;
class GfxBufferGLES;

// How bone matrices reach the program.
class TFMethod
{
public:
    enum Kind : int32_t
    {
        kUniform = 0,
        kUniformBuffer = 1,
        kTexture = 2,
    };
    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    // Room for n floats; returns where to write them.
    virtual float* Reserve(GlesApi& api, uint32_t floats) = 0;
    virtual void Commit(GlesApi& api) = 0;
    virtual void Bind(GlesApi& api, int32_t location) = 0;
    virtual void AfterDraw(GlesApi& api, int32_t location) = 0;
    virtual bool CanHandle(uint32_t bones) const = 0;
    virtual void Release(GlesApi& api) {}
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class TransformFeedbackSkinPoseBuffer : public GpuSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    uint32_t GetBoneCount() const override { return capacity; }

    uint32_t capacity = 0; // the last bone count rounded up to a multiple of 8
    std::unique_ptr<TFMethod> method;
};

// The method for a bone capacity on the current context: uniforms, else a uniform block, else a
// texture.
std::unique_ptr<TFMethod> ChooseTFMethod(uint32_t capacity);
// Writes the first three rows of each bone matrix (12 floats a bone) through the buffer's method,
// replacing the method when the new capacity is beyond it.
void UpdateTransformFeedbackPose(GlesApi& api, TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones,
                                 uint32_t count);

// The program key and texts.
uint64_t TransformFeedbackProgramKey(uint32_t bonesPerVertex, uint32_t channelFlags, uint32_t capacity, int32_t kind);
std::string TransformFeedbackVertexShaderText(int32_t level, uint32_t capacity, uint32_t bonesPerVertex,
                                              uint32_t channelFlags, int32_t kind);
std::string TransformFeedbackFragmentShaderText(int32_t level);
// Captured varyings in order.
std::vector<const char*> TransformFeedbackVaryings(uint32_t channelFlags);
// Bytes one skinned vertex takes in the destination.
uint32_t TransformFeedbackOutputStride(uint32_t channelFlags);

class TransformFeedbackSkinning
{
public:
    struct Job
    {
        GfxBufferGLES* source;
        uint32_t sourceStride;
        GfxBufferGLES* skin;
        TransformFeedbackSkinPoseBuffer* pose;
        GfxBufferGLES* destination;
        uint32_t vertexCount;
        uint32_t bonesPerVertex;
        uint32_t channelFlags;
    };
    // Gives the destination's data buffer at least `bytes` bytes.
    typedef std::function<void(GfxBufferGLES& buffer, uint32_t bytes)> EnsureBuffer;

    // Builds (or finds) the job's program and queues the job; false when the program cannot be
    // built (the job is dropped).
    bool Queue(GlesApi& api, const Job& job);
    // Runs every queued job, program by program, inside one rasteriser-discard section.
    void Run(GlesApi& api, const EnsureBuffer& ensure);
    // Deletes the cached programs and the shared fragment shader.
    void Clear(GlesApi& api);

    size_t GetProgramCount() const { return m_Programs.size(); }
    size_t GetQueuedCount() const { return m_Jobs.size(); }
    // Rasteriser-discard sections run so far.
    uint32_t GetDiscardSections() const { return m_DiscardSections; }

private:
    struct Program
    {
        uint32_t program;
        uint32_t vertexShader;
        int32_t location;
    };
    const Program* FindOrBuild(GlesApi& api, const Job& job);

    std::map<uint64_t, Program> m_Programs;
    uint32_t m_FragmentShader = 0;
    std::multimap<uint32_t, Job> m_Jobs;
    uint32_t m_DiscardSections = 0;
};
