// The per-frame skinning of skinned mesh renderers: records prepared from the bones and the
// blend-shape weights, handed to CPU geometry jobs (the Meshes module's kernels) or to the
// device's transform-feedback skinning, once per frame for every visible renderer and on demand
// for one that became visible since.
#include <cstring>
#include <vector>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

void ForEachVisibleSkin(void (*visit)(SkinnedMeshRenderer&, void*), void* user);

namespace
{
enum
{
    kAnimatorClassID = 95,
    // Stream 0 of a skinnable mesh: position, normal and tangent.
    kSkinnedStreamChannels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent),
    kEntriesOnStack = 41,
};
constexpr float kMinimumWeight = 0.0001f;

// The CPU job: the device has mapped the output buffer into `output` before it runs.
void RunSkinGeometryJob(GeometryJobData* data)
{
    SkinGeometryJob* job = reinterpret_cast<SkinGeometryJob*>(data);
    SkinMeshInfo* info = job->info;
    job->info = nullptr;
    if (info == nullptr)
        return;
    info->outputOverride = data->vertexData;
    SkinMeshJob(info);
}

bool GpuSkinningEnabled()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->m_GpuSkinning;
}

// Stream 0 in the form the kernels read: a float position at 0, then optionally a float normal
// and a float tangent, nothing else.
bool IsSkinnableLayout(const VertexData& vertices)
{
    const StreamInfo& stream = vertices.GetStream(0);
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0 || (stream.channelMask & 1u) == 0)
        return false;
    uint32_t offset = 0;
    const int32_t channels[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    const uint8_t dimensions[3] = {3, 3, 4};
    for (int i = 0; i < 3; ++i)
    {
        if ((stream.channelMask & (1u << channels[i])) == 0)
            continue;
        const ChannelInfo& channel = vertices.GetChannel(channels[i]);
        if (channel.stream != 0 || channel.offset != offset || channel.format != kChannelFormatFloat ||
            channel.dimension != dimensions[i])
            return false;
        offset += 4u * dimensions[i];
    }
    return offset == stream.stride;
}

// Meshes given bone weights or blend shapes after their vertices keep their first layout: they
// move to the skinned one (position, normal and tangent as floats in stream 0) here.
bool EnsureSkinnableLayout(Mesh& mesh)
{
    if (IsSkinnableLayout(mesh.GetVertexData()))
        return true;
    VertexChannelFormats formats;
    mesh.GetVertexData().GetChannelFormats(formats);
    formats[kShaderChannelVertex] = {kChannelFormatFloat, 3};
    formats[kShaderChannelNormal] = {kChannelFormatFloat, 3};
    formats[kShaderChannelTangent] = {kChannelFormatFloat, 4};
    const uint32_t channels = mesh.GetAvailableChannels();
    mesh.ResizeVerticesAndChannels(mesh.GetVertexCount(), channels, channels, formats, kVertexStreamsSkinned);
    return IsSkinnableLayout(mesh.GetVertexData());
}
} // namespace

int32_t SkinnedMeshRenderer::CountActiveBlendShapes() const
{
    const int32_t m = std::min(int32_t(m_BlendShapeWeights.size()), m_BlendShapeChannelCount);
    for (int32_t i = m; i-- > 0;)
        if (m_BlendShapeWeights[size_t(i)] > kMinimumWeight)
            return i + 1;
    return 0;
}

namespace
{
SkinningPoseJobFunction s_PoseJob = nullptr;
} // namespace

void SetSkinningPoseJob(SkinningPoseJobFunction function)
{
    s_PoseJob = function;
}

SkinningPoseJobFunction GetSkinningPoseJob()
{
    return s_PoseJob;
}

void SkinnedMeshRenderer::BindToAnimator()
{
    UnbindFromAnimator();
    if (m_CachedMesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    if (hashes.size() != m_CachedMesh->GetBindPose().size())
    {
        LogMessage("Bones do not match bindpose.", 0, "", __LINE__, kLogModeError, m_CachedMesh->GetInstanceID());
        return;
    }
    // The animator is the nearest one on this object or above it.
    const RTTI* animatorType = TypeManager::Get().ClassIDToRTTI(kAnimatorClassID);
    IAnimation* module = GetTorvikAnimationInterface();
    if (animatorType == nullptr || module == nullptr)
        return;
    Transform* own = GetTransformForRendering();
    Component* animator = nullptr;
    Transform* animatorTransform = nullptr;
    for (Transform* t = own; t != nullptr && animator == nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if ((animator = go->QueryComponentByType(animatorType)) != nullptr)
                animatorTransform = t;
    if (animator == nullptr)
        return;
    if (m_BoneJobFence.HasGroup())
        WaitForJobFence(m_BoneJobFence);
    int32_t root = 0;
    if (animatorTransform != own)
    {
        uint32_t hash = m_CachedMesh->GetRootBoneNameHash();
        if (hash == 0)
        {
            // The path of names from below the animator down to this renderer.
            std::vector<const char*> names;
            for (Transform* t = own; t != nullptr && t != animatorTransform; t = t->GetParent())
                names.push_back(t->GetGameObject().GetName());
            uint32_t crc = CRC32Begin();
            for (size_t i = names.size(); i-- > 0;)
            {
                if (i + 1 != names.size())
                    crc = CRC32Update(crc, "/", 1);
                crc = CRC32Update(crc, names[i], std::strlen(names[i]));
            }
            hash = CRC32End(crc);
        }
        int16_t node = -1;
        if (hash == 0 || !module->MatchSkeletonBones(*animator, &hash, 1, &node))
            return;
        root = node;
    }
    std::vector<int16_t> nodes(hashes.size(), -1);
    if (!module->MatchSkeletonBones(*animator, hashes.data(), int32_t(hashes.size()), nodes.data()))
        return;
    m_SkeletonBoneMap.resize_uninitialized(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        m_SkeletonBoneMap[i] = uint16_t(nodes[i]);
    m_SkeletonRootIndex = root;
    m_BoundAnimatorID = animator->GetInstanceID();
    GetEventManager().AddEvent(*animator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int32_t event)
{
    if (event == kAnimatorEvent)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindFromAnimator();
}

void SkinnedMeshRenderer::UnbindFromAnimator()
{
    if (m_BoundAnimatorID != 0)
        if (Object* animator = Object::IDToPointer(m_BoundAnimatorID))
            GetEventManager().RemoveEvent(*animator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
    m_BoundAnimatorID = 0;
    if (m_BoneJobFence.HasGroup())
        WaitForJobFence(m_BoneJobFence);
    m_SkeletonBoneMap.clear_dealloc();
    m_SkeletonRootIndex = 0;
}

SkinningPoseJobData* SkinnedMeshRenderer::NewPoseJobData(bool withBindPoses, Matrix4x4f* output) const
{
    Component* animator = dynamic_cast<Component*>(Object::IDToPointer(m_BoundAnimatorID));
    if (animator == nullptr || m_SkeletonBoneMap.empty() || m_CachedMesh == nullptr)
        return nullptr;
    SkinningPoseJobData* data = new SkinningPoseJobData;
    data->animator = animator;
    data->ownedIndices = m_SkeletonBoneMap;
    data->boneIndices = data->ownedIndices.data();
    data->rootIndex = m_SkeletonRootIndex;
    data->boneCount = int32_t(m_SkeletonBoneMap.size());
    if (withBindPoses)
    {
        data->ownedBindPoses = m_CachedMesh->GetBindPose();
        data->bindPoses = data->ownedBindPoses.data();
    }
    data->output = output;
    return data;
}

void SkinnedMeshRenderer::DropSkinnedOutput()
{
    // What the last good skinning wrote no longer matches the bones: nothing is drawn from it.
    EndPendingSkinJob();
    if (m_CurrentBuffer != nullptr)
        m_CurrentBuffer->Release(kMemGeometry);
    m_CurrentBuffer = nullptr;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinning(SkinnedMeshRenderer& renderer, bool gpuAllowed)
{
    renderer.m_SkinNeeded = false;
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    const int32_t bindPoses = int32_t(mesh->GetBindPose().size());
    const int32_t active = renderer.CountActiveBlendShapes();
    bool withBones = false;
    if (bindPoses > 0)
    {
        if (!mesh->ValidateBoneIndices(bindPoses))
        {
            LogMessage("Bone influences do not match bones.", 0, "", __LINE__, kLogModeError, renderer.GetInstanceID());
            renderer.DropSkinnedOutput();
            return nullptr;
        }
        if (!mesh->GetBoneWeights().empty())
        {
            if (renderer.m_Bones.empty() && renderer.m_SkeletonBoneMap.empty())
                renderer.BindToAnimator();
            withBones = !renderer.m_Bones.empty() || !renderer.m_SkeletonBoneMap.empty();
        }
    }
    if (withBones && !renderer.m_Bones.empty())
    {
        // Every bind pose needs a live bone: a short list or a destroyed bone would draw the
        // vertices it moves at the origin.
        bool complete = int32_t(renderer.m_Bones.size()) >= bindPoses;
        for (int32_t i = 0; complete && i < bindPoses; ++i)
            complete = renderer.m_Bones[size_t(i)].Resolve() != nullptr;
        if (!complete)
        {
            if (!renderer.m_ReportedBadBones)
                LogMessage("Bones do not match bindpose.", 0, "", __LINE__, kLogModeError, renderer.GetInstanceID());
            renderer.m_ReportedBadBones = true;
            renderer.DropSkinnedOutput();
            return nullptr;
        }
    }
    if ((withBones || active > 0) && !EnsureSkinnableLayout(*mesh))
        return nullptr;
    bool gpu = false;
    int32_t shapes;
    if (withBones)
    {
        shapes = active;
        gpu = gpuAllowed && active == 0 && renderer.m_GPUPoseBuffer != nullptr && GpuSkinningEnabled();
    }
    else
        shapes = renderer.m_BlendShapeChannelCount > 0 ? active : 0;
    const int32_t boneCount = withBones ? bindPoses : 0;
    const int32_t bonesPerVertex = renderer.GetBonesPerVertex();
    GfxBuffer* gpuSkinBuffer = nullptr;
    if (gpu)
    {
        // The upload releases the skin buffers of changed vertices: it goes first. No skin buffer
        // on the device: skin on the CPU instead.
        if ((mesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
            mesh->UploadMeshData();
        gpuSkinBuffer = mesh->GetGPUSkinBuffer(bonesPerVertex);
        gpu = gpuSkinBuffer != nullptr;
    }

    renderer.m_ChannelMask = mesh->GetAvailableChannels();
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, shapes, false);
    if (info == nullptr)
        return nullptr;
    info->boneCount = boneCount;
    info->blendShapeCount = shapes;
    info->vertexCount = int32_t(mesh->GetVertexCount());
    info->gpuSkinning = gpu;
    if (withBones)
    {
        info->bonesPerVertex = bonesPerVertex;
        info->boneInfluences = mesh->GetSkinData(bonesPerVertex);
        Transform* root = renderer.GetRootBone();
        Matrix4x4f rootMatrix;
        if (root != nullptr)
            rootMatrix = root->GetWorldToLocalMatrixNoScale();
        else
            rootMatrix.SetIdentity();
        if (info->boneInfluences == nullptr)
        {
            SkinMeshInfo::Free(info);
            return nullptr;
        }
        if (renderer.m_Bones.empty())
        {
            // The animator path: the module's job computes the matrices from the animator's pose
            // once its evaluation is done; later readers of the pose wait for this job too.
            IAnimation* module = GetTorvikAnimationInterface();
            SkinningPoseJobData* data = renderer.NewPoseJobData(true, info->boneMatrices);
            JobFence* animatorFence =
                module != nullptr && data != nullptr ? module->GetAnimatorJobFence(*data->animator) : nullptr;
            if (animatorFence == nullptr || s_PoseJob == nullptr)
            {
                delete data;
                SkinMeshInfo::Free(info);
                return nullptr;
            }
            ScheduleJobDepends(renderer.m_BoneJobFence, s_PoseJob, data, *animatorFence);
            *animatorFence = renderer.m_BoneJobFence;
            info->fence = renderer.m_BoneJobFence;
        }
        else if (!renderer.GetSkinMatrices(rootMatrix, info->boneMatrices, boneCount))
        {
            SkinMeshInfo::Free(info);
            return nullptr;
        }
    }
    if (shapes > 0)
    {
        std::memcpy(info->blendShapeWeights, renderer.m_BlendShapeWeights.data(), size_t(shapes) * sizeof(float));
        info->blendShapes = &mesh->GetBlendShapeData();
    }
    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    info->source = vertices.GetData() + stream.offset;
    info->sourceStride = stream.stride;
    info->destinationStride = stream.stride;

    // The output: a buffer of the renderer's own, never one a render node still draws from.
    renderer.EndPendingSkinJob();
    renderer.m_CurrentBuffer = renderer.m_CurrentBuffer != nullptr ? SharedGfxBuffer::Unshare(renderer.m_CurrentBuffer)
                                                                   : SharedGfxBuffer::Create();
    if (renderer.m_CurrentBuffer == nullptr)
    {
        SkinMeshInfo::Free(info);
        return nullptr;
    }
    renderer.m_CurrentBuffer->Reserve(gpu ? 3 : 1, uint32_t(stream.stride) * mesh->GetVertexCount());
    if (gpu)
    {
        info->gpuSkinBuffer = gpuSkinBuffer;
        return info;
    }
    info->skinNormals = (stream.channelMask & (1u << kShaderChannelNormal)) != 0;
    info->normalOffset = vertices.GetChannel(kShaderChannelNormal).offset;
    info->skinTangents = (stream.channelMask & (1u << kShaderChannelTangent)) != 0;
    info->tangentOffset = vertices.GetChannel(kShaderChannelTangent).offset;
    return info;
}

void SkinnedMeshRenderer::SubmitSkinning(SkinnedMeshRenderer& renderer, SkinMeshInfo* info, bool lastGPU,
                                         GfxDevice& device, GeometryJobInstruction* entries, uint32_t& entryCount)
{
    renderer.EndPendingSkinJob();
    Mesh* mesh = renderer.m_CachedMesh;
    SharedGfxBuffer* output = renderer.m_CurrentBuffer;
    if (info->gpuSkinning)
    {
        if (info->fence.HasGroup())
            WaitForJobFence(info->fence);
        device.UpdateSkinPoseBuffer(renderer.m_GPUPoseBuffer, info->boneMatrices, uint32_t(info->boneCount));
        const SharedMeshRenderingData& rendering = mesh->GetRenderingData();
        const uint32_t channels = mesh->GetVertexData().GetStream(0).channelMask & kSkinnedStreamChannels;
        const GpuSkinningInfo pass = {uint32_t(info->sourceStride),
                                      static_cast<GfxBuffer*>(info->gpuSkinBuffer),
                                      uint32_t(info->vertexCount),
                                      uint32_t(info->bonesPerVertex),
                                      channels,
                                      lastGPU};
        device.SkinOnGPU(pass, output != nullptr ? output->GetBuffer() : nullptr, renderer.m_GPUPoseBuffer,
                         rendering.m_VertexStreams[0].buffer);
        SkinMeshInfo::Free(info);
        return;
    }
    info->sharedMeshData = mesh->AcquireSharedMeshData();
    renderer.m_GeometryJobHandle = device.AllocateGeometryJobHandle();
    renderer.m_PendingJob.info = info;
    GeometryJobInstruction& entry = entries[entryCount++];
    entry = GeometryJobInstruction{renderer.m_GeometryJobHandle,
                                   &renderer.m_PendingJob.output,
                                   output != nullptr ? output->GetBuffer() : nullptr,
                                   0,
                                   output != nullptr ? output->GetSize() : 0,
                                   nullptr,
                                   0,
                                   0};
}

bool SkinnedMeshRenderer::SkinOnDemand(SkinnedMeshRenderer& renderer)
{
    if (!IsGfxDevice())
        return false;
    SkinMeshInfo* info = PrepareSkinning(renderer, true);
    if (info == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction entry;
    uint32_t count = 0;
    SubmitSkinning(renderer, info, true, device, &entry, count);
    if (count != 0)
        device.ScheduleGeometryJobs(&RunSkinGeometryJob, &entry, count);
    return true;
}

void SkinnedMeshRenderer::UpdateAllSkinning()
{
    if (!IsGfxDevice())
        return;
    struct Prepared
    {
        std::vector<SkinnedMeshRenderer*> renderers;
        std::vector<SkinMeshInfo*> records;
        int32_t lastGPU = -1;
    } prepared;
    ForEachVisibleSkin(
        [](SkinnedMeshRenderer& renderer, void* user) {
            auto& p = *static_cast<Prepared*>(user);
            SkinMeshInfo* info = PrepareSkinning(renderer, true);
            if (info == nullptr)
                return;
            info->owned = true;
            if (info->gpuSkinning)
                p.lastGPU = int32_t(p.records.size());
            p.renderers.push_back(&renderer);
            p.records.push_back(info);
        },
        &prepared);
    if (prepared.records.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    GeometryJobInstruction stackEntries[kEntriesOnStack];
    std::vector<GeometryJobInstruction> heapEntries;
    GeometryJobInstruction* entries = stackEntries;
    if (prepared.records.size() > kEntriesOnStack)
    {
        heapEntries.resize(prepared.records.size());
        entries = heapEntries.data();
    }
    uint32_t count = 0;
    for (size_t i = 0; i < prepared.records.size(); ++i)
        SubmitSkinning(*prepared.renderers[i], prepared.records[i], int32_t(i) == prepared.lastGPU, device, entries,
                       count);
    if (count != 0)
        device.ScheduleGeometryJobs(&RunSkinGeometryJob, entries, count);
}

void SkinnedMeshRenderer::SkinningPhase()
{
    if (!IsPlayerRendering() || !IsGfxDevice() || !GetGfxDevice().IsValidState())
        return;
    UpdateAllSkinning();
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinningForShape(SkinnedMeshRenderer& renderer, const Matrix4x4f& matrix)
{
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const int32_t bindPoses = int32_t(mesh->GetBindPose().size());
    const int32_t active = renderer.CountActiveBlendShapes();
    const bool withBones = bindPoses > 0 && !mesh->GetBoneWeights().empty() && !renderer.m_Bones.empty();
    const int32_t boneCount = withBones ? bindPoses : 0;
    const int32_t shapes = withBones || renderer.m_BlendShapeChannelCount > 0 ? active : 0;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, shapes, false);
    if (info == nullptr)
        return nullptr;
    info->boneCount = boneCount;
    info->blendShapeCount = shapes;
    info->vertexCount = int32_t(mesh->GetVertexCount());
    if (withBones)
    {
        info->bonesPerVertex = renderer.GetBonesPerVertex();
        info->boneInfluences = mesh->GetSkinData(info->bonesPerVertex);
        if (info->boneInfluences == nullptr || !renderer.GetSkinMatrices(matrix, info->boneMatrices, boneCount))
        {
            SkinMeshInfo::Free(info);
            return nullptr;
        }
    }
    if (shapes > 0)
    {
        std::memcpy(info->blendShapeWeights, renderer.m_BlendShapeWeights.data(), size_t(shapes) * sizeof(float));
        info->blendShapes = &mesh->GetBlendShapeData();
    }
    return info;
}
