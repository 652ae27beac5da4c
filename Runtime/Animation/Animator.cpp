#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/AvatarEvaluation.h"
#include "Runtime/Animation/Torvik/AvatarRecords.h"
#include "Runtime/Animation/Torvik/ClipMotion.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Skeleton.h"
#include "Runtime/Animation/Torvik/StateMachine.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Animation/TorvikAnimation.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Serialize/SerializeTransfer.h"

using torvik::float3;
using torvik::float4;
using torvik::xform;

IMPLEMENT_OBJECT_CLASS_FULL(Animator, 95, "", false, &Animator::InitializeClass, nullptr, &Animator::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Animator)

namespace
{
float3 F3(const Vector3f& v)
{
    return float3(v.x, v.y, v.z);
}
float4 F4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}
Vector3f V3(const float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf Q4(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Writes into the transform's slot without notification: the frame queues the Animator's subtree
// once afterwards.
void WriteLocalPosition(Transform& t, const float3& v)
{
    if (TransformHierarchy* h = t.GetHierarchy())
        TransformHierarchy::SetLocalPositionWithoutNotification(*h, int32_t(t.GetHierarchyIndex()), V3(v));
    else
        t.SetLocalPosition(V3(v));
}
void WriteLocalRotation(Transform& t, const float4& q)
{
    const float length2 = torvik::dot(q, q);
    const Quaternionf unit = length2 > 1e-30f ? Q4(q * (1.0f / std::sqrt(length2))) : Quaternionf::identity();
    if (TransformHierarchy* h = t.GetHierarchy())
        TransformHierarchy::SetLocalRotationWithoutNotification(*h, int32_t(t.GetHierarchyIndex()), unit);
    else
        t.SetLocalRotation(unit);
}
void WriteLocalScale(Transform& t, const float3& v)
{
    if (TransformHierarchy* h = t.GetHierarchy())
        TransformHierarchy::SetLocalScaleWithoutNotification(*h, int32_t(t.GetHierarchyIndex()), V3(v));
    else
        t.SetLocalScale(V3(v));
}

enum TransformAttribute : int32_t
{
    kAttributePosition = 1,
    kAttributeRotation = 2,
    kAttributeScale = 3,
    kAttributeEuler = 4,
};

// One walked transform: its path hash below the root and its skeleton node.
struct WalkEntry
{
    uint32_t path;
    Transform* transform;
    int32_t node;
};

uint32_t AppendName(uint32_t parentCRCState, bool parentIsRoot, const char* name)
{
    uint32_t crc = parentCRCState;
    if (!parentIsRoot)
        crc = CRC32Update(crc, "/", 1);
    return CRC32Update(crc, name, std::strlen(name));
}

void Walk(Transform& node, uint32_t state, bool isRoot, std::vector<WalkEntry>& out)
{
    out.push_back({CRC32End(state), &node, -1});
    for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
    {
        Transform& child = node.GetChild(i);
        Walk(child, AppendName(state, isRoot, child.GetGameObject().GetName()), false, out);
    }
}

// Every transform below (and with) the root, depth first in child order, with its path hash.
std::vector<WalkEntry> WalkHierarchy(Transform& root)
{
    std::vector<WalkEntry> out;
    Walk(root, CRC32Begin(), true, out);
    return out;
}

int32_t ComponentCount(int32_t attribute)
{
    return attribute == kAttributeRotation ? 4 : 3;
}

bool Differs(const float* a, const float* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f)
            return true;
    return false;
}

// The target's current local value of an attribute, as the constant values store it.
void CurrentValue(const Transform& transform, int32_t attribute, float* out)
{
    switch (attribute)
    {
        case kAttributePosition:
        {
            const Vector3f p = transform.GetLocalPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            break;
        }
        case kAttributeRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            break;
        }
        case kAttributeScale:
        {
            const Vector3f s = transform.GetLocalScale();
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            break;
        }
        default:
        {
            const Vector3f e =
                QuaternionToEuler(transform.GetLocalRotation(), kRotationOrderDefault) * 57.2957763671875f;
            out[0] = e.x, out[1] = e.y, out[2] = e.z;
            break;
        }
    }
}

struct ListenerArrays
{
    AnimationBindingRegistry::BoundCurveArrays arrays;
};

void OnBoundTransformDestroyed(void* userData, Object* sender, int32_t event)
{
    if (event != kWillDestroyEvent)
        return;
    AvatarBindingSet& set = *static_cast<AvatarBindingSet*>(userData);
    for (Transform*& node : set.nodes)
        if (node == sender)
            node = nullptr;
    for (AvatarBindingSet::Exposed& exposed : set.exposed)
        if (exposed.transform == sender)
            exposed.transform = nullptr;
}

torvik::HumanPoseMask& FullMask()
{
    static torvik::HumanPoseMask mask = torvik::FullHumanPoseMask();
    return mask;
}

// The supported-message bits of script receivers of "OnAnimatorMove" and "OnAnimatorIK".
constexpr uint32_t kSupportsAnimatorMove = 64;
constexpr uint32_t kSupportsAnimatorIK = 128;
} // namespace

// ---- Class -----------------------------------------------------------------------------------

namespace
{
void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}
void HandleAssetChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearBindings();
}
void HandleComponentAdded(Component* receiver, int32_t, MessageData& data)
{
    Object* added = data.GetObject<Object>();
    if (added != nullptr && added->IsDerivedFrom(TypeOf<Renderer>()))
        static_cast<Animator*>(receiver)->UpdateCullingRenderers();
}
} // namespace

void Animator::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidModifyAnimatorController, &HandleAssetChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidModifyMotion, &HandleAssetChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidDeleteMotion, &HandleAssetChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidModifyAvatar, &HandleAssetChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidAddComponent, &HandleComponentAdded, nullptr);
    CRC32Table();
    torvik::InitializeRootMotionBindingNames();
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&Animator::OnUnloadUnusedAssets);
}

void Animator::CleanupClass()
{
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&Animator::OnUnloadUnusedAssets);
}

void Animator::OnUnloadUnusedAssets()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Animator>(), animators, false);
    for (Object* object : animators)
    {
        Animator& animator = *static_cast<Animator*>(object);
        animator.m_Clips.clear();
        animator.ReleaseGenericBindings();
    }
}

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_AllocatorA(kMemAnimation)
    , m_AllocatorB(kMemAnimation)
    , m_AllocatorC(kMemAnimation)
    , m_Recorder(kMemAnimation)
{
    m_UserNode.notify = &Animator::OnControllerMessage;
    m_UserNode.user = this;
}

Animator::~Animator()
{
    if (m_JobFence.HasGroup())
        WaitForJobFence(m_JobFence);
    ReleaseGenericBindings();
    ReleaseAvatarBindings();
}

void Animator::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::OnControllerMessage(MotionUserNode& node, const char*)
{
    static_cast<Animator*>(node.user)->ClearBindings();
}

// ---- Life cycle ------------------------------------------------------------------------------

void Animator::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((m_CallbackFlags & kCallbackWriteBack) != 0)
        return;
    ClearBindings();
    m_Output = PlayableHandle::Null();
    Rebind();
    UpdateCullingRenderers();
}

void Animator::CleanupBeforeDestroy()
{
    m_UserNode.Unlink();
    ReleaseClipUsers();
    if (Avatar* avatar = PPtr<Avatar>(m_AvatarOwnerID).Resolve())
        avatar->RemoveOwner(*this);
    m_AvatarOwnerID = 0;
    ClearBindings();
    if (m_ControllerPlayable != nullptr)
    {
        ReleaseTree(m_ControllerPlayable);
        m_ControllerPlayable->DestroyTree();
        m_ControllerPlayable = nullptr;
    }
    ForgetCullingRenderers();
    Super::CleanupBeforeDestroy();
}

void Animator::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    m_AnimatedRenderers.clear();
    ClearBindings();
    ForgetCullingRenderers();
}

void Animator::AddToManager()
{
    if (m_ControllerPlayable != nullptr)
        DirectorPlayer::Play(GetHandle(m_ControllerPlayable).record, nullptr);
    else if (AnimationPlayable* output = GetOutputPlayable())
        DirectorPlayer::Play(GetHandle(output).record, nullptr);
    if (AnimationPlayable* output = GetOutputPlayable())
        AllocateMemoryTree(output, m_EvaluationConstant);
    m_InManager = true;
}

void Animator::RemoveFromManager()
{
    m_InManager = false;
    Stop();
}

void Animator::GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list)
{
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    list.push_back({&Animator::PrepareBatch, physics ? 0 : 3});
    list.push_back({&Animator::EvaluateBatch, physics ? 1 : 4});
}

uint32_t Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeGame;
}

void Animator::ApplyUpdatePhase()
{
    PlayableGraph* graph = GetGraph();
    if (graph != nullptr && !graph->started)
        graph->updatePhase = m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3;
}

void Animator::Play(PlayableHandleRecord* record, ScriptObject* userData)
{
    DirectorPlayer::Play(record, userData);
    SyncOutputPlayable(record != nullptr ? record->playable : nullptr, 0);
    UpdateOutputCulling();
}

void Animator::PlayOwnGraph()
{
    if (m_ControllerPlayable != nullptr)
        DirectorPlayer::Play(GetHandle(m_ControllerPlayable).record, nullptr);
}

Transform* Animator::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// ---- Stored fields ---------------------------------------------------------------------------

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Resolve();
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
    ClearBindings();
    Rebind();
}

RuntimeAnimatorController* Animator::GetController() const
{
    return m_Controller.Resolve();
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    ClearBindings();
    m_Controller = controller;
    m_Output = PlayableHandle::Null();
    Rebind();
    if (m_InManager && m_ControllerPlayable != nullptr)
        PlayOwnGraph();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    UpdateCullingRenderers();
    UpdateOutputCulling();
}

void Animator::SetApplyRootMotion(bool value)
{
    if (m_ApplyRootMotion == value)
        return;
    m_ApplyRootMotion = value;
    // The motion record of the output depends on it.
    if (IsBound())
    {
        ClearBindings();
        Rebind();
    }
}

void Animator::SetHasTransformHierarchy(bool value)
{
    m_HasTransformHierarchy = value;
    ClearBindings();
    Rebind();
}

void Animator::SetAllowConstantClipSamplingOptimization(bool value)
{
    m_AllowConstantClipSamplingOptimization = value;
    ClearBindings();
    Rebind();
}

// ---- Output playable -------------------------------------------------------------------------

AnimationPlayable* Animator::GetOutputPlayable() const
{
    Playable* output = GetPlayable(m_Output);
    // The Animator's own controller playable is the usual output: no type search for it.
    if (output != nullptr && output == m_ControllerPlayable)
        return m_ControllerPlayable;
    return dynamic_cast<AnimationPlayable*>(output);
}

void Animator::SyncOutputPlayable(Playable* playable, int32_t port)
{
    Playable* node = playable;
    bool first = true;
    // Playables of another kind pass their input through.
    while (node != nullptr && node->GetKind() != 0)
    {
        const int32_t input = first ? port : 0;
        first = false;
        node = input < node->GetInputCount() ? node->GetInput(input) : nullptr;
    }
    if (node == GetPlayable(m_Output) && (node != nullptr || !PlayableHandle::IsValid(m_Output)))
        return;
    ClearBindings();
    if (m_ControllerPlayable != nullptr && GetPlayable(m_Output) == m_ControllerPlayable)
    {
        m_Controller.SetInstanceID(0);
        ReleaseTree(m_ControllerPlayable);
        m_ControllerPlayable->DestroyTree();
        m_ControllerPlayable = nullptr;
    }
    m_Output = node != nullptr ? GetHandle(node) : PlayableHandle::Null();
}

void Animator::OnTopologyChanged(const FrameData&, Playable* playable, int32_t port)
{
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetController() == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    SyncOutputPlayable(playable, port);
    AnimationPlayable* output = GetOutputPlayable();
    if (output == nullptr)
        return;
    if (output->BindingsChanged() && IsBound())
    {
        WriteDefaultValues();
        m_Clips.clear();
        ReleaseGenericBindings();
        DetachControllerPlayable();
        BuildGenericBindings();
        SetupControllerPlayable();
        output->ClearBindingsChanged();
    }
    if (IsBound())
    {
        RefillEvaluationConstant();
        AllocateMemoryTree(output, m_EvaluationConstant);
    }
    m_EvaluationConstant.accumulateCycles = output->HasRootMotion();
}

void Animator::UpdateOutputCulling()
{
    if (AnimationPlayable* output = GetOutputPlayable())
        output->SetPlayState(m_CullingMode == kCullCompletely && !m_Visible ? kPlayStatePaused : kPlayStatePlaying);
}

// ---- Binding ---------------------------------------------------------------------------------

bool Animator::EnsureBound()
{
    if (!m_AvatarBindings.initialized || m_GenericBindings == nullptr)
        Rebind();
    // The speed stays 1: nothing changes it, and the controller playable plays at its own rate.
    return m_AvatarBindings.initialized && m_GenericBindings != nullptr;
}

void Animator::ClearBindings()
{
    if ((m_CallbackFlags & kCallbackWriteBack) != 0)
        return;
    GetEventManager().InvokeEvent(*this, kAnimatorEvent);
    ReleaseAvatarBindings();
    m_Clips.clear();
    ReleaseGenericBindings();
    DetachControllerPlayable();
    if (AnimationPlayable* output = GetOutputPlayable())
        output->DestroyBehaviours();
    if (!m_InManager)
        Stop();
    m_UserNode.Unlink();
    ReleaseClipUsers();
    if (Avatar* avatar = PPtr<Avatar>(m_AvatarOwnerID).Resolve())
        avatar->RemoveOwner(*this);
    m_AvatarOwnerID = 0;
}

void Animator::DetachControllerPlayable()
{
    if (m_ControllerPlayable != nullptr)
    {
        ReleaseTree(m_ControllerPlayable);
        m_ControllerPlayable->SetController(nullptr);
    }
    if (AnimationPlayable* output = GetOutputPlayable())
        output->ReleaseMemory();
    m_ControllerPlayables.clear();
    m_HasStateMachineBehaviours = false;
}

void Animator::ReleaseClipUsers()
{
    for (MotionUserNode* node : m_ClipUserNodes)
        delete node;
    m_ClipUserNodes.clear();
}

void Animator::Rebind()
{
    if ((m_CallbackFlags & kCallbackWriteBack) != 0)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    ClearBindings();
    const torvik::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = m_Avatar.Resolve())
    {
        constant = avatar->GetConstant();
        avatar->AddOwner(*this);
        m_AvatarOwnerID = avatar->GetInstanceID();
    }
    BuildAvatarBindings(constant);
    if (!m_AvatarBindings.initialized)
        return;
    BuildGenericBindings();
    SetupControllerPlayable();
    m_AnimatedRenderers.clear();
    if (m_GenericBindings != nullptr)
    {
        Object* previous = nullptr;
        for (const BoundCurve& curve : m_GenericBindings->floatCurves)
            if (curve.bindType == 22 && curve.targetObject != previous)
            {
                m_AnimatedRenderers.push_back(curve.targetObject->GetInstanceID());
                previous = curve.targetObject;
            }
    }
}

const torvik::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_AvatarBindings.initialized)
    {
        const Avatar* avatar = m_Avatar.Resolve();
        BuildAvatarBindings(avatar != nullptr ? avatar->GetConstant() : nullptr);
    }
    return m_AvatarBindings.constant;
}

Transform* Animator::FindAvatarRoot() const
{
    Transform* own = GetTransformPtr();
    const Avatar* avatar = m_Avatar.Resolve();
    const torvik::AvatarConstant* constant = avatar != nullptr ? avatar->GetConstant() : nullptr;
    if (own == nullptr || constant == nullptr || constant->m_AvatarSkeleton.IsNull() ||
        constant->m_AvatarSkeleton->m_Count == 0)
        return own;
    const torvik::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    std::vector<Transform*> candidates;
    for (const WalkEntry& entry : WalkHierarchy(*own))
        candidates.push_back(entry.transform);
    Transform* best = own;
    int32_t bestScore = 0;
    for (size_t c = 0; c < candidates.size(); ++c)
    {
        if (bestScore >= int32_t(candidates.size() - c))
            break;
        Transform& candidate = *candidates[c];
        int32_t score = 0;
        if (m_HasTransformHierarchy)
        {
            // Node j matches a child of the transform matched to its parent.
            std::vector<Transform*> matched(skeleton.m_Count, nullptr);
            std::vector<uint32_t> state(skeleton.m_Count, 0);
            std::vector<int32_t> matchesUnder(skeleton.m_Count, 0);
            matched[0] = &candidate;
            state[0] = CRC32Begin();
            for (uint32_t j = 1; j < skeleton.m_Count; ++j)
            {
                const int32_t parent = skeleton.m_Node[j].m_ParentId;
                if (parent < 0 || matched[size_t(parent)] == nullptr)
                    continue;
                Transform& p = *matched[size_t(parent)];
                const int32_t n = p.GetChildrenCount();
                for (int32_t k = 0; k < n; ++k)
                {
                    Transform& child = p.GetChild((matchesUnder[size_t(parent)] + k) % n);
                    const uint32_t s = AppendName(state[size_t(parent)], matched[size_t(parent)] == &candidate,
                                                  child.GetGameObject().GetName());
                    if (CRC32End(s) == skeleton.m_ID[j])
                    {
                        matched[j] = &child;
                        state[j] = s;
                        ++matchesUnder[size_t(parent)];
                        ++score;
                        break;
                    }
                }
            }
        }
        else
        {
            for (int32_t k = 0; k < candidate.GetChildrenCount(); ++k)
            {
                const char* name = candidate.GetChild(k).GetGameObject().GetName();
                const uint32_t hash = CRC32(name, std::strlen(name));
                for (uint32_t e = 0; e < constant->m_SkeletonNameIDCount; ++e)
                    if (constant->m_SkeletonNameIDArray[e] == hash)
                        ++score;
            }
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
    }
    return best;
}

void Animator::BuildAvatarBindings(const torvik::AvatarConstant* constant)
{
    ReleaseAvatarBindings();
    AvatarBindingSet& set = m_AvatarBindings;
    torvik::memory::Allocator& alloc = m_AllocatorB;
    if (constant == nullptr)
    {
        if (!m_HasTransformHierarchy)
            return;
        constant = torvik::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), alloc);
        set.ownsConstant = true;
    }
    set.constant = constant;
    set.memory = torvik::CreateAvatarMemory(alloc);
    set.input = torvik::CreateAvatarInput(alloc);
    set.workspace = torvik::CreateAvatarWorkspace(constant, alloc);
    set.output = torvik::CreateAvatarOutput(constant, m_HasTransformHierarchy, alloc);

    Transform* root = FindAvatarRoot();
    const torvik::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    set.nodes.assign(nodeCount, nullptr);
    set.defaultPose.assign(nodeCount, xform());
    if (root != nullptr && nodeCount > 0)
    {
        std::vector<WalkEntry> walk = WalkHierarchy(*root);
        for (WalkEntry& entry : walk)
            entry.node = torvik::FindIndexByID(skeleton, entry.path);
        if (m_HasTransformHierarchy)
        {
            std::vector<uint8_t> wanted(nodeCount, 0);
            for (uint32_t i = 0; i < constant->m_HumanSkeletonIndexCount; ++i)
            {
                const int32_t node = constant->m_HumanSkeletonIndexArray[i];
                if (node >= 0 && uint32_t(node) < nodeCount)
                    wanted[size_t(node)] = 1;
            }
            // The hips' chain up to the skeleton root is bound too.
            if (constant->m_HumanSkeletonIndexCount > 0)
                for (int32_t node = constant->m_HumanSkeletonIndexArray[0]; node >= 0;
                     node = skeleton->m_Node[uint32_t(node)].m_ParentId)
                    wanted[size_t(node)] = 1;
            for (const WalkEntry& entry : walk)
                if (entry.node >= 0 && wanted[size_t(entry.node)] && set.nodes[size_t(entry.node)] == nullptr)
                    set.nodes[size_t(entry.node)] = entry.transform;
        }
        else
        {
            for (const WalkEntry& entry : walk)
            {
                if (entry.transform->GetParent() != root)
                    continue;
                AvatarBindingSet::Exposed exposed;
                exposed.transform = entry.transform;
                exposed.nodeByPath = exposed.node = entry.node;
                if (const uint32_t rootBone = SkinnedRootBoneNameHash(entry.transform->GetGameObject()))
                {
                    const int32_t node = torvik::FindIndexByID(skeleton, rootBone);
                    if (node != -1)
                        exposed.node = node;
                }
                if (exposed.node != -1)
                    set.exposed.push_back(exposed);
            }
            for (const AvatarBindingSet::Exposed& exposed : set.exposed)
                if (!GetEventManager().HasEvent(*exposed.transform, &OnBoundTransformDestroyed, &set))
                    GetEventManager().AddEvent(*exposed.transform, &OnBoundTransformDestroyed, &set);
        }
        for (uint32_t i = 0; i < nodeCount; ++i)
            if (Transform* t = set.nodes[i])
            {
                set.defaultPose[i] = xform(F3(t->GetLocalPosition()), F4(t->GetLocalRotation()), float3(1, 1, 1));
                if (!GetEventManager().HasEvent(*t, &OnBoundTransformDestroyed, &set))
                    GetEventManager().AddEvent(*t, &OnBoundTransformDestroyed, &set);
            }
    }
    if (Transform* own = GetTransformPtr())
        set.memory->m_AvatarX = xform(F3(own->GetPosition()), F4(own->GetRotation()), F3(own->GetWorldScaleLossy()));
    set.initialized = true;
}

void Animator::ReleaseAvatarBindings()
{
    // Skinning jobs may still read the pose.
    if (m_JobFence.HasGroup())
        WaitForJobFence(m_JobFence);
    AvatarBindingSet& set = m_AvatarBindings;
    torvik::memory::Allocator& alloc = m_AllocatorB;
    for (Transform* t : set.nodes)
        if (t != nullptr)
            GetEventManager().RemoveEvent(*t, &OnBoundTransformDestroyed, &set);
    for (const AvatarBindingSet::Exposed& exposed : set.exposed)
        if (exposed.transform != nullptr)
            GetEventManager().RemoveEvent(*exposed.transform, &OnBoundTransformDestroyed, &set);
    if (set.output != nullptr)
    {
        torvik::ReleaseEvaluationOutput(set.output, alloc);
        torvik::DestroyAvatarOutput(set.output, alloc);
    }
    torvik::DestroyAvatarWorkspace(set.workspace, alloc);
    alloc.DeallocateIfSet(set.input);
    alloc.DeallocateIfSet(set.memory);
    if (set.ownsConstant)
        torvik::DestroyAvatarConstant(const_cast<torvik::AvatarConstant*>(set.constant), alloc);
    set = AvatarBindingSet();
}

void Animator::BuildGenericBindings()
{
    ReleaseGenericBindings();
    GameObject* go = GetGameObjectPtr();
    Transform* own = GetTransformPtr();
    if (go == nullptr || own == nullptr || !m_AvatarBindings.initialized)
        return;
    RuntimeAnimatorController* controller = m_Controller.Resolve();
    AnimationPlayable* output = GetOutputPlayable();
    // The clips come from the output's subtree, else from the controller.
    m_Clips.clear();
    if (output != nullptr && m_ControllerPlayable == nullptr)
    {
        std::vector<const AnimationClip*> clips;
        output->CollectClips(clips);
        for (const AnimationClip* clip : clips)
            m_Clips.push_back(const_cast<AnimationClip*>(clip));
    }
    else if (controller != nullptr)
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            if (AnimationClip* resolved = clip.Resolve())
                m_Clips.push_back(resolved);

    const AnimationSetBindings* set = nullptr;
    bool owned = false;
    if (controller != nullptr)
    {
        set = controller->GetAnimationSetBindings();
        controller->RegisterUser(m_UserNode);
    }
    else if (output != nullptr)
    {
        set = BuildAnimationSetBindings(m_Clips, 1, nullptr, m_AllocatorA);
        owned = true;
        output->RegisterUser(&m_UserNode);
        for (AnimationClip* clip : m_Clips)
        {
            MotionUserNode* node = new MotionUserNode;
            node->notify = &Animator::OnControllerMessage;
            node->user = this;
            clip->RegisterUser(*node);
            m_ClipUserNodes.push_back(node);
        }
    }
    if (set == nullptr || set->animationSet == nullptr)
    {
        if (owned)
            DestroyAnimationSetBindings(const_cast<AnimationSetBindings*>(set), m_AllocatorA);
        return;
    }

    AnimatorGenericBindings* g = new AnimatorGenericBindings;
    g->setBindings = set;
    g->ownsSetBindings = owned;
    const torvik::AvatarConstant* avatar = m_AvatarBindings.constant;
    const torvik::Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    const bool human = avatar->isHuman();
    Transform* root = FindAvatarRoot();
    std::vector<WalkEntry> walk = WalkHierarchy(*root);
    for (WalkEntry& entry : walk)
        entry.node = skeleton != nullptr ? torvik::FindIndexByID(skeleton, entry.path) : -1;
    auto walkedAt = [&](uint32_t path) -> const WalkEntry* {
        for (const WalkEntry& entry : walk)
            if (entry.path == path)
                return &entry;
        return nullptr;
    };
    auto transformTarget = [&](uint32_t path) -> Transform* {
        const WalkEntry* entry = walkedAt(path);
        if (entry == nullptr)
            return nullptr;
        if (human && entry->node >= 0 && uint32_t(entry->node) < avatar->m_HumanSkeletonReverseIndexCount &&
            avatar->m_HumanSkeletonReverseIndexArray[uint32_t(entry->node)] != -1)
            return nullptr; // the human pose writes that bone
        return entry->transform;
    };

    // The constant-clip optimisation: constant transforms already matching the scene are dropped.
    int32_t kept = set->transformBindingCount;
    if (m_AllowConstantClipSamplingOptimization && m_HasTransformHierarchy)
    {
        kept = set->varyingTransformCount;
        int32_t offset = 0;
        for (int32_t i = set->varyingTransformCount; i < set->transformBindingCount; ++i)
        {
            const AnimationSetTransformBinding& b = set->transformBindings[i];
            const int32_t n = ComponentCount(int32_t(b.attribute));
            if (const Transform* target = transformTarget(b.path))
            {
                float current[4];
                CurrentValue(*target, int32_t(b.attribute), current);
                if (Differs(set->constantValues + offset, current, n))
                    kept = i + 1;
            }
            offset += n;
        }
    }
    g->allConstantSkipped = m_AllowConstantClipSamplingOptimization && kept == set->varyingTransformCount;

    // The value constant: floats, object references, then the kept transforms.
    const torvik::ValueArrayConstant& full = *set->animationSet->valueArrayConstant;
    const uint32_t leading = uint32_t(set->floatBindingCount + set->objectReferenceBindingCount);
    const uint32_t count = std::min<uint32_t>(full.m_Count, leading + uint32_t(kept));
    g->valueConstant = torvik::CreateValueArrayConstant(torvik::kLastType, count, m_AllocatorC);
    for (uint32_t i = 0; i < count; ++i)
        g->valueConstant->m_ValueArray[i] = full.m_ValueArray[i];
    // CreateValueArrayConstant counts by its type argument: recount the groups for the copy.
    g->defaultValues = torvik::CreateValueArray(g->valueConstant, m_AllocatorC);

    if (m_HasTransformHierarchy)
    {
        int32_t groupCounters[3] = {0, 0, 0};
        for (int32_t i = 0; i < kept; ++i)
        {
            const AnimationSetTransformBinding& b = set->transformBindings[i];
            BoundCurve curve;
            curve.bindType = int32_t(b.attribute);
            Transform* target = transformTarget(b.path);
            curve.targetObject = target;
            const int32_t group = b.attribute == kAttributePosition ? 0 : b.attribute == kAttributeScale ? 2 : 1;
            const int32_t index = int32_t(g->valueConstant->m_ValueArray[leading + uint32_t(i)].m_Index);
            g->groupIndex.push_back(index);
            ++groupCounters[group];
            if (target != nullptr)
            {
                g->flags |= b.attribute == kAttributeScale ? 11 : 3;
                if (target == own)
                {
                    if (group == 0)
                        g->rootPositionCurve = index;
                    else if (group == 1)
                        g->rootRotationCurve = index;
                    else
                        g->rootScaleCurve = index;
                }
                if (group == 0)
                    g->defaultValues->m_PositionValues[uint32_t(index)] = F3(target->GetLocalPosition());
                else if (group == 1)
                    g->defaultValues->m_QuaternionValues[uint32_t(index)] = F4(target->GetLocalRotation());
                else
                    g->defaultValues->m_ScaleValues[uint32_t(index)] = F3(target->GetLocalScale());
            }
            else if (group == 1)
                g->defaultValues->m_QuaternionValues[uint32_t(index)] = torvik::quatIdentity();
            else if (group == 2)
                g->defaultValues->m_ScaleValues[uint32_t(index)] = float3(1, 1, 1);
            g->transformCurves.push_back(curve);
        }
    }

    // The skeleton index map: per avatar node the values of the transform bound to it.
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    g->skeletonIndexMap.assign(size_t(nodeCount) * 3, -1);
    for (int32_t i = 0; i < kept && nodeCount > 0; ++i)
    {
        const AnimationSetTransformBinding& b = set->transformBindings[i];
        const int32_t node = torvik::FindIndexByID(skeleton, b.path);
        if (node < 0)
            continue;
        const int32_t slot = b.attribute == kAttributePosition ? 0 : b.attribute == kAttributeScale ? 2 : 1;
        g->skeletonIndexMap[size_t(node) * 3 + size_t(slot)] =
            int32_t(g->valueConstant->m_ValueArray[leading + uint32_t(i)].m_Index);
    }

    // Without a hierarchy, exposed transforms take the scale of a node whose scale, or whose
    // parent's, is animated (human bones keep theirs).
    if (!m_HasTransformHierarchy && nodeCount > 0)
    {
        std::vector<uint8_t> scaled(nodeCount, 0);
        for (int32_t i = 0; i < kept; ++i)
            if (set->transformBindings[i].attribute == kAttributeScale)
            {
                const int32_t node = torvik::FindIndexByID(skeleton, set->transformBindings[i].path);
                if (node >= 0)
                    scaled[size_t(node)] = 1;
            }
        for (uint32_t n = 1; n < nodeCount; ++n)
        {
            const int32_t parent = skeleton->m_Node[n].m_ParentId;
            const bool humanBone = human && n < avatar->m_HumanSkeletonReverseIndexCount &&
                                   avatar->m_HumanSkeletonReverseIndexArray[n] != -1;
            if (parent >= 0 && scaled[size_t(parent)] && !humanBone)
                scaled[n] = 1;
        }
        for (AvatarBindingSet::Exposed& exposed : m_AvatarBindings.exposed)
            exposed.scale = exposed.nodeByPath >= 0 && scaled[size_t(exposed.nodeByPath)] != 0;
    }

    // Float and object-reference curves through the binding registry.
    g->floatCurves.resize(size_t(set->floatBindingCount));
    for (int32_t i = 0; i < set->floatBindingCount; ++i)
    {
        const GenericBinding& binding = set->floatBindings[i];
        BoundCurve& curve = g->floatCurves[size_t(i)];
        const WalkEntry* entry = walkedAt(binding.path);
        if (entry == nullptr || binding.classID == kClassID || AnimationBindingRegistry::IsMuscleBinding(binding))
            continue;
        if (binding.classID == 1 && entry->transform == root)
            continue; // the root's active state is not animated
        const int32_t result =
            AnimationBindingRegistry::BindProperty(binding, entry->transform->GetGameObject(), curve);
        if (result == -1)
            curve = BoundCurve();
        else
            g->defaultValues->m_FloatValues[uint32_t(i)] = AnimationBindingRegistry::GetBoundFloatValue(curve);
    }
    g->objectCurves.resize(size_t(set->objectReferenceBindingCount));
    for (int32_t i = 0; i < set->objectReferenceBindingCount; ++i)
    {
        const GenericBinding& binding = set->objectReferenceBindings[i];
        BoundCurve& curve = g->objectCurves[size_t(i)];
        const WalkEntry* entry = walkedAt(binding.path);
        if (entry == nullptr)
            continue;
        const int32_t result =
            AnimationBindingRegistry::BindProperty(binding, entry->transform->GetGameObject(), curve);
        if (result == -1)
            curve = BoundCurve();
        else
            g->defaultValues->m_IntValues[uint32_t(i)] = AnimationBindingRegistry::GetBoundObjectReference(curve);
    }
    ListenerArrays* listeners = new ListenerArrays;
    listeners->arrays.curves[0] = g->transformCurves.data();
    listeners->arrays.counts[0] = g->transformCurves.size();
    listeners->arrays.curves[1] = g->floatCurves.data();
    listeners->arrays.counts[1] = g->floatCurves.size();
    listeners->arrays.curves[2] = g->objectCurves.data();
    listeners->arrays.counts[2] = g->objectCurves.size();
    g->listenerArrays = listeners;
    for (int32_t a = 0; a < 3; ++a)
        AnimationBindingRegistry::RegisterDestroyListeners(listeners->arrays.curves[a], listeners->arrays.counts[a],
                                                           &listeners->arrays);

    // Per-layer root-motion flags from the layers' skeleton masks.
    const torvik::ControllerConstant* controllerConstant =
        controller != nullptr ? controller->GetConstant(false) : nullptr;
    if (controllerConstant != nullptr)
    {
        const uint32_t rootID = skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0
                                    ? skeleton->m_ID[uint32_t(avatar->m_RootMotionBoneIndex)]
                                    : 0;
        for (uint32_t l = 0; l < controllerConstant->m_LayerCount; ++l)
        {
            const torvik::LayerConstant& layer = *controllerConstant->m_LayerArray[l];
            const torvik::SkeletonMask* mask = layer.m_SkeletonMask.Get();
            int32_t listed = -1; // -1 not listed, 0 weight 0 or less, 1 above 0
            for (uint32_t e = 0; mask != nullptr && e < mask->m_Count; ++e)
                if (mask->m_Data[e].m_PathHash == rootID)
                {
                    listed = mask->m_Data[e].m_Weight > 0.0f ? 1 : 0;
                    break;
                }
            bool flag = listed == 1 || (l == 0 && listed == -1);
            if (!flag)
                flag = set->animationSet->hasRootMotion;
            g->layerRootMotion.push_back(flag ? 1 : 0);
        }
    }

    // The evaluation parts of the avatar output.
    torvik::AvatarOutput* out = m_AvatarBindings.output;
    torvik::ReleaseEvaluationOutput(out, m_AllocatorC);
    const bool motion =
        m_ApplyRootMotion || human || avatar->m_RootMotionBoneIndex != -1 || set->animationSet->hasRootMotion;
    torvik::InitializeEvaluationOutput(out, motion, g->valueConstant, m_AllocatorC);
    torvik::ValueArrayCopy(g->defaultValues, out->m_Values);
    m_GenericBindings = g;
}

void Animator::ReleaseGenericBindings()
{
    AnimatorGenericBindings* g = m_GenericBindings;
    if (g == nullptr)
        return;
    m_GenericBindings = nullptr;
    if (ListenerArrays* listeners = static_cast<ListenerArrays*>(g->listenerArrays))
    {
        for (int32_t a = 0; a < 3; ++a)
            AnimationBindingRegistry::UnregisterDestroyListeners(listeners->arrays.curves[a],
                                                                 listeners->arrays.counts[a], &listeners->arrays);
        delete listeners;
    }
    if (m_AvatarBindings.output != nullptr)
        torvik::ReleaseEvaluationOutput(m_AvatarBindings.output, m_AllocatorC);
    torvik::DestroyValueArray(g->defaultValues, m_AllocatorC);
    torvik::DestroyValueArrayConstant(g->valueConstant, m_AllocatorC);
    if (g->ownsSetBindings)
        DestroyAnimationSetBindings(const_cast<AnimationSetBindings*>(g->setBindings), m_AllocatorA);
    delete g;
    m_EvaluationConstant = AnimatorEvaluationConstant();
    m_ClipEntries.clear();
}

void Animator::SetupControllerPlayable()
{
    RuntimeAnimatorController* controller = m_Controller.Resolve();
    if (controller != nullptr)
    {
        if (m_ControllerPlayable == nullptr)
            m_ControllerPlayable = new AnimatorControllerPlayable;
        m_ControllerPlayable->SetController(controller);
        m_Output = GetHandle(m_ControllerPlayable);
        m_HasStateMachineBehaviours =
            m_ControllerPlayable->CreateBehaviours(this) && m_ControllerPlayable->HasBehaviours();
        if (m_InManager && GetGraph() == nullptr)
            PlayOwnGraph();
        if (m_GenericBindings != nullptr)
            if (AnimationLayerMixerPlayable* mixer = m_ControllerPlayable->GetLayerMixer())
            {
                const AnimationSet* set = m_GenericBindings->setBindings->animationSet;
                for (int32_t i = 0; i < mixer->GetLayerCount(); ++i)
                {
                    AnimationLayerMixerPlayable::LayerInfo& info = mixer->GetLayerInfo(i);
                    info.rootMotion = size_t(i) < m_GenericBindings->layerRootMotion.size() &&
                                      m_GenericBindings->layerRootMotion[size_t(i)] != 0;
                    info.valueMask = i < set->layerCount ? set->layerMasks[i] : nullptr;
                }
            }
    }
    else if (AnimationPlayable* output = GetOutputPlayable())
        m_HasStateMachineBehaviours = output->CreateBehaviours(this);
    RefillEvaluationConstant();
    if (AnimationPlayable* output = GetOutputPlayable())
    {
        AllocateMemoryTree(output, m_EvaluationConstant);
        output->PrepareOutputs(m_EvaluationConstant, nullptr);
    }
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
}

void Animator::CollectControllerPlayables()
{
    if (AnimationPlayable* output = GetOutputPlayable())
        output->CollectControllerPlayables(m_ControllerPlayables);
}

void Animator::RefillEvaluationConstant()
{
    AnimatorEvaluationConstant& c = m_EvaluationConstant;
    const bool accumulate = c.accumulateCycles;
    c = AnimatorEvaluationConstant();
    m_ClipEntries.clear();
    const AnimatorGenericBindings* g = m_GenericBindings;
    if (g == nullptr)
        return;
    const AnimationSet& set = *g->setBindings->animationSet;
    c.valueArrayConstant = g->valueConstant;
    c.defaultValues = g->defaultValues;
    c.avatarConstant = m_AvatarBindings.constant;
    c.skeletonIndexMap = g->skeletonIndexMap.empty() ? nullptr : g->skeletonIndexMap.data();
    for (int32_t i = 0; i < set.clipCount; ++i)
    {
        const AnimationSet::Clip& clip = set.clips[i];
        AnimationClipBindingEntry entry;
        entry.clip = clip.clip;
        entry.curveCount = uint32_t(clip.usedCurveCount);
        entry.bindings.m_PositionIndex = reinterpret_cast<const int16_t*>(clip.positions);
        entry.bindings.m_QuaternionIndex = reinterpret_cast<const int16_t*>(clip.quaternions);
        entry.bindings.m_EulerIndex = reinterpret_cast<const int16_t*>(clip.eulers);
        entry.bindings.m_EulerOrder = clip.rotationOrders;
        entry.bindings.m_ScaleIndex = reinterpret_cast<const int16_t*>(clip.scales);
        entry.bindings.m_FloatIndex = reinterpret_cast<const int16_t*>(clip.floats);
        entry.bindings.m_IntIndex = reinterpret_cast<const int16_t*>(clip.objectReferences);
        entry.bindings.m_ObjectReferences = clip.pptrCurveMapping != nullptr && !clip.pptrCurveMapping->empty()
                                                ? reinterpret_cast<const uint8_t*>(clip.pptrCurveMapping->data())
                                                : nullptr;
        m_ClipEntries.push_back(entry);
    }
    c.clipBindings = m_ClipEntries.empty() ? nullptr : m_ClipEntries.data();
    c.clipBindingCount = int32_t(m_ClipEntries.size());
    c.gravityWeightIndex = set.gravityWeightIndex;
    c.objectReferenceStride = uint32_t(set.objectReferenceStride);
    c.allConstantSkipped = g->allConstantSkipped;
    const Avatar* avatar = m_Avatar.Resolve();
    c.humanoid = avatar != nullptr && avatar->IsHuman();
    c.genericRootMotion =
        !c.humanoid && m_AvatarBindings.output != nullptr && m_AvatarBindings.output->m_Motion != nullptr;
    c.skipSecondPose = m_AvatarBindings.input != nullptr && m_AvatarBindings.input->m_SkipSecondHumanPose != 0;
    c.accumulateCycles = accumulate;
}

// ---- Write-back ------------------------------------------------------------------------------

void Animator::WriteTransforms(const torvik::ValueArray* values, bool skipRoot)
{
    const AnimatorGenericBindings* g = m_GenericBindings;
    if (g == nullptr || values == nullptr)
        return;
    Transform* own = GetTransformPtr();
    const AvatarBindingSet& set = m_AvatarBindings;
    if (set.constant != nullptr && set.constant->isHuman() && set.output->m_SkeletonPose != nullptr)
    {
        const torvik::SkeletonPose& pose = *set.output->m_SkeletonPose;
        for (uint32_t i = 1; i < set.nodes.size() && i < pose.m_Count; ++i)
            if (Transform* t = set.nodes[i])
            {
                WriteLocalPosition(*t, pose.m_X[i].t);
                WriteLocalRotation(*t, pose.m_X[i].q);
            }
    }
    for (size_t i = 0; i < g->transformCurves.size(); ++i)
    {
        const BoundCurve& curve = g->transformCurves[i];
        Transform* t = static_cast<Transform*>(curve.targetObject);
        if (t == nullptr || (skipRoot && t == own))
            continue;
        const uint32_t index = uint32_t(g->groupIndex[i]);
        switch (curve.bindType)
        {
            case kAttributePosition: WriteLocalPosition(*t, values->m_PositionValues[index]); break;
            case kAttributeScale: WriteLocalScale(*t, values->m_ScaleValues[index]); break;
            default: WriteLocalRotation(*t, values->m_QuaternionValues[index]); break;
        }
    }
}

void Animator::WriteProperties(const torvik::ValueArray* values)
{
    const AnimatorGenericBindings* g = m_GenericBindings;
    if (g == nullptr || values == nullptr || (g->floatCurves.empty() && g->objectCurves.empty()))
        return;
    // Consecutive changed curves of one target tell it once.
    auto notifyRuns = [](const std::vector<BoundCurve>& curves, const std::vector<uint8_t>& changed) {
        Object* pending = nullptr;
        for (size_t i = 0; i <= curves.size(); ++i)
        {
            Object* target = i < curves.size() && changed[i] ? curves[i].targetObject : nullptr;
            if (pending != nullptr && target != pending)
            {
                pending->AwakeAfterLoad(16);
                pending = nullptr;
            }
            if (target != nullptr)
                pending = target;
        }
    };
    std::vector<uint8_t> changed(g->floatCurves.size(), 0);
    for (size_t i = 0; i < g->floatCurves.size() && i < values->m_FloatCount; ++i)
        if (g->floatCurves[i].bindType != 0)
            changed[i] = AnimationBindingRegistry::SetBoundFloatValue(g->floatCurves[i], values->m_FloatValues[i]);
    notifyRuns(g->floatCurves, changed);
    changed.assign(g->objectCurves.size(), 0);
    for (size_t i = 0; i < g->objectCurves.size() && i < values->m_IntCount; ++i)
        if (g->objectCurves[i].bindType != 0)
            changed[i] = AnimationBindingRegistry::SetBoundObjectReference(g->objectCurves[i], values->m_IntValues[i]);
    notifyRuns(g->objectCurves, changed);
}

void Animator::WriteDefaultValues()
{
    const AnimatorGenericBindings* g = m_GenericBindings;
    if (g == nullptr || !m_AvatarBindings.initialized)
        return;
    WriteProperties(m_AvatarBindings.output->m_Values);
    for (size_t i = 0; i < m_AvatarBindings.nodes.size(); ++i)
        if (Transform* t = m_AvatarBindings.nodes[i])
        {
            WriteLocalPosition(*t, m_AvatarBindings.defaultPose[i].t);
            WriteLocalRotation(*t, m_AvatarBindings.defaultPose[i].q);
        }
    WriteTransforms(g->defaultValues, false);
    if (Transform* own = GetTransformPtr())
        own->QueueChangedSubtree();
}

// ---- Parameters ------------------------------------------------------------------------------

int32_t Animator::ParameterIDFromScriptingString(const char* name)
{
    if (name == nullptr)
        return 0;
    return int32_t(CRC32(name, std::strlen(name)));
}

namespace
{
template<class F>
int32_t FanOut(std::vector<AnimationPlayable*>& playables, F&& call)
{
    if (playables.empty())
        return 0;
    int32_t result = 0;
    for (AnimationPlayable* playable : playables)
        result |= call(*static_cast<AnimatorControllerPlayable*>(playable));
    return result;
}
} // namespace

#define ANIMATOR_SETTER(body)           \
    if (GetOutputPlayable() == nullptr) \
        return kParameterNoOutput;      \
    if (m_ControllerPlayables.empty())  \
        CollectControllerPlayables();   \
    return FanOut(m_ControllerPlayables, [&](AnimatorControllerPlayable& p) { return body; })

int32_t Animator::SetFloat(int32_t id, float value)
{
    ANIMATOR_SETTER(p.SetFloat(uint32_t(id), value));
}
int32_t Animator::SetBool(int32_t id, bool value)
{
    ANIMATOR_SETTER(p.SetBool(uint32_t(id), value));
}
int32_t Animator::SetInteger(int32_t id, int32_t value)
{
    ANIMATOR_SETTER(p.SetInteger(uint32_t(id), value));
}
int32_t Animator::SetTrigger(int32_t id)
{
    ANIMATOR_SETTER(p.SetTrigger(uint32_t(id)));
}
int32_t Animator::ResetTrigger(int32_t id)
{
    ANIMATOR_SETTER(p.ResetTrigger(uint32_t(id)));
}
#undef ANIMATOR_SETTER

#define ANIMATOR_GETTER(body)                                                                            \
    if (GetOutputPlayable() == nullptr)                                                                  \
        return kParameterNoOutput;                                                                       \
    if (m_ControllerPlayables.empty())                                                                   \
        CollectControllerPlayables();                                                                    \
    if (m_ControllerPlayables.empty())                                                                   \
        return kParameterNoOutput;                                                                       \
    AnimatorControllerPlayable& p = *static_cast<AnimatorControllerPlayable*>(m_ControllerPlayables[0]); \
    return body

int32_t Animator::GetFloat(int32_t id, float& value)
{
    value = 0.0f;
    ANIMATOR_GETTER(p.GetFloat(uint32_t(id), value));
}
int32_t Animator::GetBool(int32_t id, bool& value)
{
    value = false;
    ANIMATOR_GETTER(p.GetBool(uint32_t(id), value));
}
int32_t Animator::GetInteger(int32_t id, int32_t& value)
{
    value = 0;
    ANIMATOR_GETTER(p.GetInteger(uint32_t(id), value));
}
#undef ANIMATOR_GETTER

float Animator::GetLayerWeight(int32_t layer)
{
    if (GetOutputPlayable() == nullptr)
        return -1.0f;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    if (m_ControllerPlayables.empty())
        return -1.0f;
    return static_cast<AnimatorControllerPlayable*>(m_ControllerPlayables[0])->GetLayerWeight(layer);
}

void Animator::SetLayerWeight(int32_t layer, float weight)
{
    if (GetOutputPlayable() == nullptr)
        return;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    for (AnimationPlayable* playable : m_ControllerPlayables)
        static_cast<AnimatorControllerPlayable*>(playable)->SetLayerWeight(layer, weight);
}

AnimatorStateInfoRecord Animator::GetCurrentAnimatorStateInfo(int32_t layer)
{
    AnimatorStateInfoRecord info;
    info.speed = 0.0f;
    info.speedMultiplier = 0.0f;
    if (GetOutputPlayable() == nullptr)
        return info;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    if (m_ControllerPlayables.empty())
        return info;
    AnimatorStateInfoRecord current;
    if (static_cast<AnimatorControllerPlayable*>(m_ControllerPlayables[0])->GetStateInfo(layer, 0, current))
        return current;
    return info;
}

void Animator::ReportParameterResult(int32_t result, const char* name) const
{
    const char* format = result == kParameterTypeMismatch  ? "Parameter type '%s' does not match."
                         : result == kParameterMissing     ? "Parameter '%s' does not exist."
                         : result == kParameterCurveDriven ? "Parameter '%s' is controlled by a curve."
                                                           : nullptr;
    if (format == nullptr)
        return;
    LogMessage(FormatString(format, name != nullptr ? name : "").c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
               GetInstanceID());
}

bool Animator::SendStateMachineMessages(int32_t mask)
{
    if (GetOutputPlayable() == nullptr || !m_HasStateMachineBehaviours)
        return false;
    const std::vector<AnimationPlayable*> playables = m_ControllerPlayables;
    bool any = false;
    for (AnimationPlayable* node : playables)
    {
        AnimatorControllerPlayable& p = *static_cast<AnimatorControllerPlayable*>(node);
        const torvik::ControllerConstant* constant = p.GetConstant();
        if (constant == nullptr || !p.HasBehaviours() || p.GetControllerMemory() == nullptr ||
            p.GetControllerMemory()->m_FirstEval == 0 || p.GetControllerWorkspace() == nullptr)
            continue;
        const torvik::ControllerMemory& memory = *p.GetControllerMemory();
        for (uint32_t i = 0; i < constant->m_StateMachineCount; ++i)
            for (uint32_t j = 0; j < constant->m_LayerCount; ++j)
            {
                if (constant->m_LayerArray[j]->m_StateMachineIndex != i)
                    continue;
                const torvik::StateMachineOutput& output = *p.GetControllerWorkspace()->m_StateMachineOutput[i];
                const torvik::StateMachineMemory& machine = *memory.m_StateMachineMemory[i];
                const bool exiting = (output.m_CurrentStateMessageFlags & torvik::kStateMessageExit) != 0 &&
                                     output.m_CurrentStateMessageFlags != torvik::kStateMessageNotSet;
                const int32_t words[2] = {output.m_CurrentStateMessageFlags, output.m_NextStateMessageFlags};
                const int32_t states[2] = {exiting ? machine.m_ExitStateIndex : machine.m_CurrentStateIndex,
                                           exiting ? machine.m_CurrentStateIndex : machine.m_NextStateIndex};
                for (int32_t w = 0; w < 2; ++w)
                {
                    if (words[w] == torvik::kStateMessageNotSet)
                        continue;
                    const int32_t bits = words[w] & mask;
                    AnimatorStateInfoRecord info;
                    if (bits == 0 || !p.FillStateInfo(int32_t(j), states[w], info))
                        continue;
                    for (int32_t bit = 1; bit <= 16; bit <<= 1)
                        if ((bits & bit) != 0)
                            any = SendStateMessage(p.GetSenderRecord(), info, int32_t(j), bit) || any;
                    if (!m_AvatarBindings.initialized || m_GenericBindings == nullptr)
                        return any;
                }
            }
    }
    return any;
}

// ---- Culling ---------------------------------------------------------------------------------

void Animator::ForgetCullingRenderers()
{
    for (int32_t id : m_CullingRenderers)
        if (Object* renderer = Object::IDToPointer(id))
            GetEventManager().RemoveEvent(*renderer, &Animator::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

bool Animator::AnyCullingRendererVisible() const
{
    for (int32_t id : m_CullingRenderers)
        if (const Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id)))
            if (renderer->IsVisibleInScene())
                return true;
    return false;
}

namespace
{
void CollectRenderers(Transform& node, std::vector<int32_t>& out)
{
    if (Renderer* renderer = node.GetGameObject().QueryComponent<Renderer>())
        out.push_back(renderer->GetInstanceID());
    for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
        CollectRenderers(node.GetChild(i), out);
}
} // namespace

void Animator::UpdateCullingRenderers()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    ForgetCullingRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    if (Transform* own = GetTransformPtr())
        CollectRenderers(*own, m_CullingRenderers);
    for (int32_t id : m_CullingRenderers)
        GetEventManager().AddEvent(*Object::IDToPointer(id), &Animator::OnRendererEvent, this);
    m_Visible = AnyCullingRendererVisible();
}

void Animator::OnRendererEvent(void* userData, Object* sender, int32_t event)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (event)
    {
        case kBecameVisibleEvent: self.OnVisibilityChanged(true); break;
        case kBecameInvisibleEvent: self.OnVisibilityChanged(self.AnyCullingRendererVisible()); break;
        case kWillDestroyEvent:
        {
            std::vector<int32_t>& list = self.m_CullingRenderers;
            const int32_t id = sender->GetInstanceID();
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == id)
                {
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            self.OnVisibilityChanged(self.AnyCullingRendererVisible());
            break;
        }
        default: break;
    }
}

void Animator::OnVisibilityChanged(bool visible)
{
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    if (becameVisible)
    {
        const float dt = GetGameClock().GetDeltaTime();
        if (dt == 0.0f || GetGraph() == nullptr)
            return;
        if (EnsureBound())
        {
            const bool catchUp = m_CullingMode == kCullCompletely || m_AvatarBindings.memory->m_FirstEval;
            m_AvatarBindings.memory->m_FirstEval = true;
            if (m_ControllerPlayable != nullptr)
            {
                GetDirectorManager().UpdateTime(GetGraph(), dt);
                const std::vector<PlayerBatchRecord> batch{{GetGraph(), this, 0, m_ControllerPlayable}};
                UpdateAnimators(batch, catchUp, true, true);
            }
        }
    }
    UpdateOutputCulling();
}

// ---- Root motion -----------------------------------------------------------------------------

float4 Animator::RootRotation() const
{
    if (!m_AvatarBindings.initialized)
        return torvik::quatIdentity();
    const float4 q = m_AvatarBindings.memory->m_AvatarX.q;
    const float len2 = torvik::dot(q, q);
    if (!(len2 > 1e-30f))
        return torvik::quatIdentity();
    return q * (1.0f / std::sqrt(len2));
}

void Animator::EvaluateRootMotion()
{
    m_DeltaPosition = m_Velocity = m_AngularVelocity = Vector3f(0, 0, 0);
    AnimationPlayable* root = m_ControllerPlayable != nullptr ? m_ControllerPlayable : GetOutputPlayable();
    AvatarBindingSet& set = m_AvatarBindings;
    if (root == nullptr || set.output == nullptr || set.output->m_Values == nullptr)
        return;
    const AnimatorEvaluationConstant& constant = m_EvaluationConstant;
    torvik::AnimationOutput view;
    view.m_Values = set.output->m_Values;
    view.m_ValueMask = set.output->m_ValueMask;
    view.m_Motion = set.output->m_Motion;
    view.m_HumanPoseA = set.output->m_HumanPoseB;
    view.m_HumanPoseB = set.input->m_SkipSecondHumanPose ? nullptr : set.output->m_HumanPoseA;
    AnimationEvaluationInput input;
    input.avatarInput = set.input;
    input.humanMask = &FullMask();
    if (root->NeedsPoseRefresh())
        root->PrepareOutputs(constant, nullptr);
    if (root->NeedsMemoryRefresh())
        AllocateMemoryTree(root, constant);
    AnimationEvaluationOutput out{&view, 0};
    AnimationPlayable::ClearOutput(constant, input, out);
    root->Evaluate(constant, input, out);
    AnimationPlayable::FinishOutput(constant, input, out);
    set.input->m_FootIK = out.flags;

    const bool human = constant.humanoid;
    if (human)
        torvik::EvaluateBodyMotion(set.constant, set.input, set.memory, set.workspace, set.output);
    torvik::MotionOutput* motion = set.output->m_Motion;
    if (motion == nullptr || !(human || constant.genericRootMotion))
        return;
    const float h = human && !set.constant->m_Human.IsNull() ? set.constant->m_Human->m_Scale : 1.0f;
    if (human)
        motion->targetX.t = motion->targetX.t * float3(h, h, h);
    const float4 r = RootRotation();
    const float3 s = set.memory->m_AvatarX.s;
    const float3 v(motion->velocity.x, motion->velocity.y, motion->velocity.z);
    const float3 w(motion->angularVelocity.x, motion->angularVelocity.y, motion->angularVelocity.z);
    const float dt = motion->dt;
    m_DeltaPosition = V3(torvik::quatMulVec(r, v * float3(dt, dt, dt) * s * float3(h, h, h)));
    m_Velocity = V3(torvik::quatMulVec(r, v * s * float3(h, h, h)));
    m_AngularVelocity = V3(torvik::quatMulVec(r, w));
    torvik::AccumulateRootMotion(set.constant, motion, set.memory->m_AvatarX);
}

void Animator::ApplyRootMotion()
{
    m_CallbackFlags |= kCallbackRootMotion;
    GameObject* go = GetGameObjectPtr();
    bool handledByScript = false;
    if (go != nullptr && (go->GetSupportedMessages() & kSupportsAnimatorMove) != 0)
    {
        MessageData data;
        go->SendMessageAny(kOnAnimatorMove, data);
        handledByScript = true;
    }
    const uint32_t saved = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    const bool handledByBehaviour = SendStateMachineMessages(torvik::kStateMessageMove);
    SetExecutionRestrictions(saved);
    Transform* own = GetTransformPtr();
    if (!m_AvatarBindings.initialized || m_GenericBindings == nullptr || own == nullptr)
    {
        m_CallbackFlags &= ~uint32_t(kCallbackRootMotion);
        return;
    }
    if (!handledByScript && !handledByBehaviour && m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
    const AnimatorGenericBindings& g = *m_GenericBindings;
    const torvik::ValueArray* values = m_AvatarBindings.output->m_Values;
    bool wrote = false;
    if (values != nullptr)
    {
        if (!m_ApplyRootMotion && g.rootPositionCurve >= 0)
            WriteLocalPosition(*own, values->m_PositionValues[uint32_t(g.rootPositionCurve)]), wrote = true;
        if (!m_ApplyRootMotion && g.rootRotationCurve >= 0)
            WriteLocalRotation(*own, values->m_QuaternionValues[uint32_t(g.rootRotationCurve)]), wrote = true;
        if (g.rootScaleCurve >= 0)
            WriteLocalScale(*own, values->m_ScaleValues[uint32_t(g.rootScaleCurve)]), wrote = true;
    }
    if (wrote)
        own->QueueChangedSubtree();
    m_AvatarBindings.memory->m_AvatarX.t = F3(own->GetPosition());
    m_AvatarBindings.memory->m_AvatarX.q = F4(own->GetRotation());
    m_CallbackFlags &= ~uint32_t(kCallbackRootMotion);
}

void Animator::ApplyBuiltinRootMotion()
{
    AnimatorMoveRecord record;
    record.positionDelta = m_DeltaPosition;
    record.rotation = Q4(RootRotation());
    const torvik::MotionOutput* motion =
        m_AvatarBindings.output != nullptr ? m_AvatarBindings.output->m_Motion : nullptr;
    record.gravityWeight = motion != nullptr ? motion->gravityWeight : 0.0f;
    record.handled = false;
    if (GameObject* go = GetGameObjectPtr())
    {
        MessageData data;
        data.SetObject(nullptr, &record);
        go->SendMessageAny(kOnAnimatorMoveBuiltin, data);
    }
    if (!m_AvatarBindings.initialized || m_GenericBindings == nullptr || record.handled)
        return;
    if (m_Velocity == Vector3f(0, 0, 0) && m_AngularVelocity == Vector3f(0, 0, 0))
        return;
    if (Transform* own = GetTransformPtr())
        own->SetPositionAndRotation(V3(m_AvatarBindings.memory->m_AvatarX.t), record.rotation);
}

void Animator::OnTransformChanged(int32_t mask)
{
    if (!m_AvatarBindings.initialized)
        return;
    Transform* own = GetTransformPtr();
    if (own == nullptr)
        return;
    xform& x = m_AvatarBindings.memory->m_AvatarX;
    if ((mask & 1) != 0)
        x.t = F3(own->GetPosition());
    if ((mask & 2) != 0)
        x.q = F4(own->GetRotation());
    if ((mask & 8) != 0)
        x.s = F3(own->GetWorldScaleLossy());
}

// ---- Recorder --------------------------------------------------------------------------------

void Animator::SetRecorderMode(int32_t mode)
{
    if (mode < kRecorderOff || mode > kRecorderPlayback)
        mode = kRecorderOff;
    if (m_RecorderMode == kRecorderPlayback && mode != kRecorderPlayback && m_ControllerPlayable != nullptr)
    {
        // The controller goes on from the frame shown last.
        if (torvik::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
            memory->m_InPlayback = false;
    }
    m_RecorderMode = mode;
}

void Animator::StartRecording(int32_t frameCount)
{
    SetRecorderMode(kRecorderOff);
    m_Recorder.SetCapacity(frameCount > 0 ? frameCount : 0);
    m_PlaybackTime = 0.0f;
    SetRecorderMode(kRecorderRecord);
}

void Animator::StopRecording()
{
    if (m_RecorderMode == kRecorderRecord)
        SetRecorderMode(kRecorderOff);
}

void Animator::StartPlayback()
{
    if (m_RecorderMode == kRecorderPlayback)
        return;
    SetRecorderMode(kRecorderPlayback);
    m_PlaybackTime = std::max(GetRecorderStartTime(), 0.0f);
    // The graph's own frame leaves the controller where it is from now on.
    if (m_ControllerPlayable != nullptr)
        if (torvik::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
            memory->m_InPlayback = true;
}

void Animator::StopPlayback()
{
    if (m_RecorderMode == kRecorderPlayback)
        SetRecorderMode(kRecorderOff);
}

float Animator::GetRecorderStartTime() const
{
    return m_Recorder.GetStart() == -1 ? -1.0f : m_Recorder.GetFrames()[size_t(m_Recorder.GetStart())].time;
}

float Animator::GetRecorderStopTime() const
{
    return m_Recorder.GetStop() == -1 ? -1.0f : m_Recorder.GetFrames()[size_t(m_Recorder.GetStop())].time;
}

void Animator::SetPlaybackTime(float time)
{
    if (!std::isfinite(time))
        return;
    if (m_Recorder.GetStart() != -1)
        time = std::min(std::max(time, GetRecorderStartTime()), GetRecorderStopTime());
    m_PlaybackTime = time;
}

void Animator::PlayRecordedFrame()
{
    if (m_Recorder.GetStart() == -1 || m_AvatarBindings.memory == nullptr)
        return;
    AvatarPlayback::Frame frame;
    m_Recorder.PlayFrame(m_PlaybackTime, frame);
    if (frame.avatarMemory != nullptr)
    {
        torvik::AvatarMemory& memory = *m_AvatarBindings.memory;
        const bool ready = memory.m_SkeletonPoseOutputReady;
        memory = *frame.avatarMemory;
        memory.m_SkeletonPoseOutputReady = ready;
    }
    AnimatorControllerPlayable* own = m_ControllerPlayable;
    torvik::ControllerMemory* live = own != nullptr ? own->GetControllerMemory() : nullptr;
    const torvik::ControllerMemory* recorded = frame.controllerMemory;
    if (live == nullptr || recorded == nullptr)
        return;
    // A recording of another controller (rebound since) has another shape: it is not applied.
    size_t liveSize = own->GetMemoryBlobSize();
    if (liveSize == 0)
    {
        torvik::ControllerMemory* probe = torvik::CopyControllerMemoryContiguous(*live, m_AllocatorC, liveSize);
        m_AllocatorC.Deallocate(probe);
    }
    if (liveSize != frame.controllerMemorySize || live->m_StateMachineCount != recorded->m_StateMachineCount ||
        live->m_LayerCount != recorded->m_LayerCount)
        return;
    own->RestoreMemory(recorded, frame.controllerMemorySize, m_AllocatorA);
    // The state machines rebuild the graph from the recorded memory without advancing it.
    own->Update(0.0f, true);
}

// ---- Frame -----------------------------------------------------------------------------------

void Animator::PrepareBatch(const std::vector<PlayerBatchRecord>& records)
{
    UpdateAnimators(records, true, false, false);
}

void Animator::EvaluateBatch(const std::vector<PlayerBatchRecord>& records)
{
    UpdateAnimators(records, false, true, false);
}

void Animator::FireQueuedEvents()
{
    if ((m_CallbackFlags & kCallbackEvents) != 0)
        return;
    m_CallbackFlags |= kCallbackEvents;
    std::vector<AnimationClipEventInfo> infos;
    infos.swap(m_ClipInfos);
    if (GetOutputPlayable() != nullptr)
        for (const AnimationClipEventInfo& info : infos)
        {
            if (!IsBound() || info.clip == nullptr)
                continue;
            AnimatorClipInfoRecord clipInfo{info.clipInstanceID, info.weight};
            const bool reverse = info.direction < 0.0f;
            FireAnimationEvents(const_cast<AnimationClip&>(*info.clip), *this, info.previousTime, info.time, reverse,
                                &info.state, &clipInfo);
        }
    m_CallbackFlags &= ~uint32_t(kCallbackEvents);
}

void Animator::SendIKPass(int32_t pass)
{
    m_CallbackFlags |= kCallbackIK;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && (go->GetSupportedMessages() & kSupportsAnimatorIK) != 0)
    {
        MessageData data;
        data.SetInt(pass);
        go->SendMessageAny(kOnAnimatorIK, data);
    }
    const uint32_t saved = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    SendStateMachineMessages(torvik::kStateMessageIK);
    SetExecutionRestrictions(saved);
    m_CallbackFlags &= ~uint32_t(kCallbackIK);
}

namespace
{
Animator* AnimatorOf(const PlayerBatchRecord& record)
{
    return record.player != nullptr && record.player->IsDerivedFrom<Animator>() ? static_cast<Animator*>(record.player)
                                                                                : nullptr;
}
} // namespace

void Animator::UpdateAnimators(const std::vector<PlayerBatchRecord>& batch, bool doPrepare, bool doEvaluate, bool force)
{
    const float dt =
        batch.empty() ? 0.0f : float(batch[0].graph->frameData.time - batch[0].graph->frameData.previousTime);
    const float unscaledDt = GetGameClock().GetUnscaledDeltaTime();
    std::vector<Animator*> selected;
    if (doPrepare)
    {
        for (const PlayerBatchRecord& record : batch)
        {
            Animator* animator = AnimatorOf(record);
            if (animator == nullptr || record.playable == nullptr)
                continue;
            // Skinning jobs of the last frame may still read the pose.
            if (animator->m_JobFence.HasGroup())
                WaitForJobFence(animator->m_JobFence);
            animator->SyncOutputPlayable(record.playable, record.port);
            if (animator->GetOutputPlayable() == nullptr || !(force || animator->GetEnabled()) ||
                !animator->EnsureBound())
                continue;
            if (!animator->m_AvatarBindings.memory->m_FirstEval && animator->m_CullingMode == kCullCompletely &&
                !animator->m_Visible)
                continue;
            selected.push_back(animator);
        }
        for (Animator* animator : selected)
        {
            AvatarBindingSet& set = animator->m_AvatarBindings;
            const bool playback = animator->m_RecorderMode == kRecorderPlayback;
            const float delta = playback                                                            ? 0.0f
                                : animator->m_UpdateMode == kUpdateUnscaledTime && IsWorldPlaying() ? unscaledDt
                                                                                                    : dt;
            if (playback)
                animator->PlayRecordedFrame();
            set.input->m_DeltaTime = delta;
            set.input->m_LinearVelocityBlending = animator->m_LinearVelocityBlending ? 1 : 0;
            set.memory->m_SkeletonPoseOutputReady = false;
            if (force && !playback && animator->m_ControllerPlayable != nullptr)
            {
                AnimatorControllerPlayable& own = *animator->m_ControllerPlayable;
                torvik::ControllerMemory* memory = own.GetControllerMemory();
                if (memory != nullptr && memory->m_FirstEval == 0 && (delta != 0.0f || !animator->GetEnabled()))
                    memory->m_FirstEval = 1;
                own.Update(delta, true);
            }
            animator->RefillEvaluationConstantIfStale();
        }
        for (Animator* animator : selected)
        {
            animator->EvaluateRootMotion();
            if (AnimationPlayable* output = animator->GetOutputPlayable())
                if ((animator->m_CallbackFlags & kCallbackEvents) == 0 && animator->MayPlayClipsWithEvents(output))
                    output->CollectClipInfos(animator->m_ClipInfos, 1.0f);
        }
        const uint32_t saved = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
        for (Animator* animator : selected)
        {
            if (!animator->IsBound())
                continue;
            animator->FireQueuedEvents();
            if (animator->IsBound())
                animator->SendStateMachineMessages(torvik::kStateMessageEnter | torvik::kStateMessageExit |
                                                   torvik::kStateMessageUpdate);
        }
        SetExecutionRestrictions(saved);
        for (Animator* animator : selected)
        {
            if (!animator->IsBound() || !animator->m_AvatarBindings.initialized)
                continue;
            animator->ApplyRootMotion();
            for (AnimationPlayable* playable : animator->m_ControllerPlayables)
                static_cast<AnimatorControllerPlayable*>(playable)->NoteFirstEvaluationApplied();
            if (!animator->m_Visible && dt != 0.0f)
                animator->m_AvatarBindings.memory->m_FirstEval = false;
        }
    }
    if (!doEvaluate)
        return;
    std::vector<Animator*> evaluate;
    std::vector<Animator*> humans;
    int32_t passes = 0;
    for (const PlayerBatchRecord& record : batch)
    {
        Animator* animator = AnimatorOf(record);
        if (animator == nullptr || !(force || animator->GetEnabled()) || !animator->IsBound() ||
            !animator->m_AvatarBindings.initialized || !animator->m_Visible)
            continue;
        if (animator->m_JobFence.HasGroup())
            WaitForJobFence(animator->m_JobFence);
        evaluate.push_back(animator);
        for (AnimationPlayable* playable : animator->m_ControllerPlayables)
        {
            const AnimatorControllerPlayable& p = *static_cast<AnimatorControllerPlayable*>(playable);
            passes = std::max(passes, p.IsValid() ? p.LayerCount() : 0);
        }
        AvatarBindingSet& set = animator->m_AvatarBindings;
        if (animator->m_EvaluationConstant.humanoid)
        {
            humans.push_back(animator);
            set.workspace->m_HumanPosePending = 1;
        }
        set.workspace->m_WritePending = 1;
    }
    auto retarget = [](Animator* animator) {
        AvatarBindingSet& set = animator->m_AvatarBindings;
        bool single = set.input->m_SkipSecondHumanPose != 0;
        if (!single)
        {
            single = true;
            for (AnimationPlayable* playable : animator->m_ControllerPlayables)
                if (static_cast<AnimatorControllerPlayable*>(playable)->LayerCount() > 1)
                    single = false;
        }
        torvik::RetargetAvatarHumanPose(set.constant, set.input, set.output, set.memory, set.workspace, single);
    };
    auto ik = [](Animator* animator) {
        AvatarBindingSet& set = animator->m_AvatarBindings;
        if (set.workspace->m_HumanPosePending)
            torvik::EvaluateAvatarIK(set.constant, set.input, set.output, set.memory, set.workspace, true);
    };
    auto write = [](Animator* animator) {
        AvatarBindingSet& set = animator->m_AvatarBindings;
        if (!set.workspace->m_WritePending || !animator->IsBound())
            return;
        set.workspace->m_WritePending = 0;
        if (animator->m_EvaluationConstant.humanoid)
            torvik::WriteAvatarSkeletonPose(set.constant, set.input, set.output, set.memory, set.workspace);
        if (animator->m_HasTransformHierarchy)
            animator->WriteTransforms(set.output->m_Values, true);
        else
            animator->WriteSkeletonMatrices();
    };
    if (!humans.empty())
    {
        for (Animator* a : humans)
            retarget(a);
        for (Animator* a : humans)
            ik(a);
        for (Animator* a : humans)
            write(a);
    }
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        bool sentAny = false;
        for (Animator* animator : humans)
        {
            bool send = false;
            for (AnimationPlayable* playable : animator->m_ControllerPlayables)
            {
                const AnimatorControllerPlayable& p = *static_cast<AnimatorControllerPlayable*>(playable);
                const torvik::ControllerConstant* c = p.GetConstant();
                if (c != nullptr && p.IsValid() && uint32_t(pass) < c->m_LayerCount &&
                    c->m_LayerArray[uint32_t(pass)]->m_IKPass)
                    send = true;
                if (!animator->IsBound())
                    break;
            }
            if (send)
                animator->SendIKPass(pass);
            if (animator->IsBound())
            {
                AvatarBindingSet& set = animator->m_AvatarBindings;
                set.workspace->m_HumanPosePending = send ? 1 : 0;
                set.workspace->m_WritePending = send ? 1 : 0;
            }
            sentAny = sentAny || send;
        }
        if (sentAny)
        {
            for (Animator* a : humans)
                if (a->IsBound())
                    ik(a);
            for (Animator* a : humans)
                write(a);
        }
    }
    for (Animator* animator : evaluate)
        write(animator);
    const uint32_t saved = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    for (Animator* animator : evaluate)
    {
        GameObject* go = animator->GetGameObjectPtr();
        if (go != nullptr && go->IsActiveInHierarchy() && animator->IsBound())
        {
            animator->m_CallbackFlags |= kCallbackWriteBack;
            animator->WriteProperties(animator->m_AvatarBindings.output->m_Values);
            animator->m_CallbackFlags &= ~uint32_t(kCallbackWriteBack);
        }
        if (Transform* own = animator->GetTransformPtr())
            own->QueueChangedSubtree();
        if (animator->m_RecorderMode == kRecorderRecord && animator->m_AvatarBindings.memory != nullptr)
        {
            torvik::ControllerMemory* memory = animator->m_ControllerPlayable != nullptr
                                                   ? animator->m_ControllerPlayable->GetControllerMemory()
                                                   : nullptr;
            animator->m_Recorder.RecordFrame(*animator->m_AvatarBindings.memory, memory, dt);
        }
        if (dt != 0.0f && animator->m_AvatarBindings.memory != nullptr)
            animator->m_AvatarBindings.memory->m_FirstEval = false;
    }
    SetExecutionRestrictions(saved);
}

bool Animator::MayPlayClipsWithEvents(const AnimationPlayable* output) const
{
    // A tree of the Animator's own controller plays only clips of the bound set (its clip
    // playables' sampling state is made from the set's bindings, and rebinding releases it), and
    // only clips with events have infos to collect. Events may be added to a clip at any time:
    // asked every frame.
    if (m_ControllerPlayable == nullptr || output != m_ControllerPlayable)
        return true;
    for (const AnimationClipBindingEntry& entry : m_ClipEntries)
        if (entry.clip != nullptr && entry.clip->HasEvents())
            return true;
    return false;
}

void Animator::RefillEvaluationConstantIfStale()
{
    // The evaluation constant follows the input's second-pose flag and the output's root motion.
    m_EvaluationConstant.skipSecondPose = m_AvatarBindings.input->m_SkipSecondHumanPose != 0;
}

// ---- Pose for skinning -----------------------------------------------------------------------

void Animator::WriteSkeletonMatrices()
{
    AvatarBindingSet& set = m_AvatarBindings;
    const torvik::AvatarConstant* avatar = set.constant;
    const torvik::Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    torvik::AvatarOutput* out = set.output;
    if (skeleton == nullptr || skeleton->m_Count == 0 || out->m_SkeletonPose == nullptr || out->m_MatrixPose == nullptr)
        return;
    const bool human = avatar->isHuman();
    const AnimatorGenericBindings* g = m_GenericBindings;
    torvik::SkeletonPoseFromValueArray(skeleton, avatar->m_AvatarSkeletonPose.Get(), out->m_Values,
                                       g->skeletonIndexMap.data(), out->m_SkeletonPose,
                                       human ? avatar->m_HumanSkeletonReverseIndexArray.Get() : nullptr, 1);
    if (!human)
        out->m_SkeletonPose->m_X[0] = set.memory->m_AvatarX;
    // Sampled between keys, rotation curves give quaternions off unit length; transforms keep
    // only their direction, and so must the pose the skinned meshes read.
    for (uint32_t i = 1; i < out->m_SkeletonPose->m_Count; ++i)
    {
        float4& q = out->m_SkeletonPose->m_X[i].q;
        const float length2 = torvik::dot(q, q);
        q = length2 > 1e-30f ? q * (1.0f / std::sqrt(length2)) : torvik::quatIdentity();
    }
    torvik::SkeletonPoseToMatrices(out->m_SkeletonPose, out->m_MatrixPose);
    torvik::SkeletonPoseComputeGlobal(skeleton, out->m_MatrixPose, out->m_MatrixPose);

    // The exposed transforms follow their nodes, relative to the root node.
    const xform& r = out->m_SkeletonPose->m_X[0];
    const float3 s(std::fabs(r.s.x) < 1e-9f ? 1.0f : r.s.x, std::fabs(r.s.y) < 1e-9f ? 1.0f : r.s.y,
                   std::fabs(r.s.z) < 1e-9f ? 1.0f : r.s.z);
    const float4 inverse = torvik::quatConj(r.q);
    for (const AvatarBindingSet::Exposed& exposed : set.exposed)
    {
        if (exposed.transform == nullptr)
            continue;
        const torvik::AffineX& n = out->m_MatrixPose->m_X[uint32_t(exposed.node)];
        const float3 t(n.m_Col[3].x, n.m_Col[3].y, n.m_Col[3].z);
        const float3 position = torvik::quatMulVec(inverse, t - r.t) / s;
        float4 rotation =
            torvik::quatMul(inverse, torvik::SkeletonGetGlobalRotation(skeleton, out->m_SkeletonPose, exposed.node));
        if (r.s.y * r.s.z < 0)
            rotation.x = -rotation.x;
        if (r.s.x * r.s.z < 0)
            rotation.y = -rotation.y;
        if (r.s.x * r.s.y < 0)
            rotation.z = -rotation.z;
        WriteLocalPosition(*exposed.transform, position);
        WriteLocalRotation(*exposed.transform, rotation);
        if (exposed.scale)
        {
            const float4 back = torvik::quatConj(rotation);
            float scale[3];
            for (int k = 0; k < 3; ++k)
            {
                const float3 axis(n.m_Col[k].x, n.m_Col[k].y, n.m_Col[k].z);
                const float3 local = torvik::quatMulVec(back, torvik::quatMulVec(inverse, axis) / s);
                scale[k] = k == 0 ? local.x : k == 1 ? local.y : local.z;
            }
            WriteLocalScale(*exposed.transform, float3(scale[0], scale[1], scale[2]));
        }
    }
    set.memory->m_SkeletonPoseOutputReady = true;
}

const torvik::SkeletonMatrixPose* Animator::GetSkinningPose(int32_t node, float4& rotation,
                                                            torvik::SkeletonMatrixPose*& temporary)
{
    temporary = nullptr;
    AvatarBindingSet& set = m_AvatarBindings;
    if (!set.initialized || set.output == nullptr || set.output->m_MatrixPose == nullptr)
        return nullptr;
    const torvik::Skeleton* skeleton = set.constant->m_AvatarSkeleton.Get();
    if (set.memory->m_SkeletonPoseOutputReady)
    {
        rotation = torvik::SkeletonGetGlobalRotation(skeleton, set.output->m_SkeletonPose, node);
        return set.output->m_MatrixPose;
    }
    torvik::memory::TorvikAllocator temp(kMemTempAlloc);
    torvik::SkeletonPose* pose = torvik::CreateSkeletonPose(skeleton, temp);
    torvik::SkeletonPoseCopy(set.constant->m_DefaultPose.Get(), pose);
    pose->m_X[0] = set.memory->m_AvatarX;
    torvik::SkeletonMatrixPose* matrices = torvik::CreateSkeletonMatrixPose(skeleton, m_AllocatorB);
    torvik::SkeletonPoseToMatrices(pose, matrices);
    torvik::SkeletonPoseComputeGlobal(skeleton, matrices, matrices);
    rotation = torvik::SkeletonGetGlobalRotation(skeleton, pose, node);
    torvik::DestroySkeletonPose(pose, temp);
    temporary = matrices;
    return matrices;
}

void Animator::ReleaseSkinningPose(torvik::SkeletonMatrixPose* temporary)
{
    if (temporary != nullptr)
        torvik::DestroySkeletonPose(temporary, m_AllocatorB);
}
