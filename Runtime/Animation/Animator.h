#pragma once
// Animator (class 95, a DirectorPlayer): animates its game object's hierarchy from a playable
// graph, normally the AnimatorControllerPlayable it makes for its controller. Twice per update
// the Director hands all Animators of a phase to one batch call: prepare (state machines, root
// motion, animation events, behaviour messages) and evaluate (pose, IK passes, transforms and
// properties written back).
//
//     Animator* animator = gameObject.QueryComponent<Animator>();
//     animator->SetController(controller);             // rebinds
//     animator->SetFloat(Animator::ParameterIDFromScriptingString("Speed"), 2.0f);
//     animator->SetApplyRootMotion(true);               // the object follows the clips' motion
//
// Binding resolves the clips' curves once against the hierarchy (AnimatorBindingState): the
// avatar's runtime records, the transforms of its skeleton, and every transform, float and
// object-reference curve with the default values read from the scene. Parameter operations
// answer bit sets: 1 done, 2 another type, 4 no such parameter, 16 driven by a curve, 64 no
// output; 0 when the output has no controller playable. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Director/DirectorManager.h"

class AnimationClip;
class Avatar;
class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;
struct AnimationSetBindings;

namespace torvik
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarWorkspace;
struct AvatarOutput;
struct SkeletonMatrixPose;
struct ValueArray;
struct ValueArrayConstant;
} // namespace torvik

// The avatar's runtime records and the skeleton nodes bound to transforms.
struct AvatarBindingSet
{
    const torvik::AvatarConstant* constant = nullptr;
    torvik::AvatarInput* input = nullptr;
    torvik::AvatarOutput* output = nullptr;
    torvik::AvatarMemory* memory = nullptr;
    torvik::AvatarWorkspace* workspace = nullptr;
    // Per avatar skeleton node its transform (null when unbound) and its pose at bind time.
    std::vector<Transform*> nodes;
    std::vector<torvik::xform> defaultPose;
    // Without a transform hierarchy: the root's children that follow a skeleton node (its own by
    // path, or a skinned renderer's root bone), with whether they take its scale too.
    struct Exposed
    {
        Transform* transform = nullptr;
        int32_t nodeByPath = -1;
        int32_t node = -1;
        bool scale = false;
    };
    std::vector<Exposed> exposed;
    bool ownsConstant = false;
    bool initialized = false;
};

// The clips' curves resolved against the hierarchy.
struct AnimatorGenericBindings
{
    // Transform curves: bindType holds the attribute (1 position, 2 rotation, 3 scale, 4 Euler),
    // targetObject the Transform. Then the float and the object-reference curves.
    std::vector<BoundCurve> transformCurves;
    std::vector<BoundCurve> floatCurves;
    std::vector<BoundCurve> objectCurves;
    // Per transform curve its value index within its group (positions, rotations, scales).
    std::vector<int32_t> groupIndex;
    int32_t flags = 0; // 3 when a transform curve is bound, 11 when a bound one animates scale
    bool allConstantSkipped = false;
    int32_t rootPositionCurve = -1;
    int32_t rootRotationCurve = -1;
    int32_t rootScaleCurve = -1;
    // The evaluation's values: the set's constant without the dropped constant transforms.
    torvik::ValueArrayConstant* valueConstant = nullptr;
    torvik::ValueArray* defaultValues = nullptr;
    std::vector<int32_t> skeletonIndexMap; // three value indices per avatar skeleton node
    std::vector<uint8_t> layerRootMotion;  // per controller layer
    const AnimationSetBindings* setBindings = nullptr;
    bool ownsSetBindings = false;
    // The three arrays as the destroy listeners clear them.
    void* listenerArrays = nullptr;
};

// The clip of an event an Animator fires, handed to the event with its state.
struct AnimatorClipInfoRecord
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

class Animator : public DirectorPlayer
{
    QUELLIN_OBJECT_CLASS(Animator, DirectorPlayer)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kClassID = 95;

    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    enum CallbackFlags : uint32_t
    {
        kCallbackRootMotion = 2,
        kCallbackIK = 4,
        kCallbackEvents = 8,
        kCallbackWriteBack = 16,
    };
    enum : int32_t
    {
        kParameterNoOutput = 64,
    };

    Animator(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list) override;
    void OnTopologyChanged(const FrameData& frame, Playable* playable, int32_t port) override;
    uint32_t GetTimeUpdateMode() const override;
    void Play(PlayableHandleRecord* record, ScriptObject* userData) override;
    void ApplyUpdatePhase() override;

    // Stored fields.
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    // Null when unset, unresolvable or of another class.
    RuntimeAnimatorController* GetController() const;
    void SetController(RuntimeAnimatorController* controller);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value);
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value);
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value);

    // Binding.
    bool EnsureBound();
    void Rebind();
    void ClearBindings();
    void WriteDefaultValues();
    bool IsInitialized() const { return m_AvatarBindings.initialized; }
    bool IsBound() const { return m_GenericBindings != nullptr; }
    void SyncOutputPlayable(Playable* playable, int32_t port);
    void SetupControllerPlayable();
    AnimationPlayable* GetOutputPlayable() const;
    AnimatorControllerPlayable* GetOwnedControllerPlayable() const { return m_ControllerPlayable; }
    const AvatarBindingSet& GetAvatarBindingSet() const { return m_AvatarBindings; }
    const AnimatorGenericBindings* GetGenericBindings() const { return m_GenericBindings; }
    const AnimatorEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    const torvik::AvatarConstant* GetAvatarConstant();
    uint32_t GetCallbackFlags() const { return m_CallbackFlags; }

    // The frame: a batch of the Director's records.
    static void UpdateAnimators(const std::vector<PlayerBatchRecord>& batch, bool doPrepare, bool doEvaluate,
                                bool force);
    bool IsVisible() const { return m_Visible; }
    void OnVisibilityChanged(bool visible);
    // The renderers below the Animator that decide its visibility (none in culling mode 0).
    void UpdateCullingRenderers();
    const std::vector<int32_t>& GetCullingRenderers() const { return m_CullingRenderers; }

    // Parameters, layers and states.
    static int32_t ParameterIDFromScriptingString(const char* name);
    int32_t SetFloat(int32_t id, float value);
    int32_t SetBool(int32_t id, bool value);
    int32_t SetInteger(int32_t id, int32_t value);
    int32_t SetTrigger(int32_t id);
    int32_t ResetTrigger(int32_t id);
    int32_t GetFloat(int32_t id, float& value);
    int32_t GetBool(int32_t id, bool& value);
    int32_t GetInteger(int32_t id, int32_t& value);
    float GetLayerWeight(int32_t layer);
    void SetLayerWeight(int32_t layer, float weight);
    AnimatorStateInfoRecord GetCurrentAnimatorStateInfo(int32_t layer);
    // Logs the message of results 2, 4 and 16 (warnings, the Animator as context).
    void ReportParameterResult(int32_t result, const char* name) const;
    // Sends the due behaviour messages of the mask; true when a method ran without an exception.
    bool SendStateMachineMessages(int32_t mask);

    // Root motion of the last prepare step, in world space.
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetAngularVelocity() const { return m_AngularVelocity; }
    void OnTransformChanged(int32_t mask);

    // The pose for skinning: the avatar skeleton's global matrices and the node's global rotation;
    // `temporary` is set when the pose was built for the call (the caller frees it with
    // ReleaseSkinningPose).
    const torvik::SkeletonMatrixPose* GetSkinningPose(int32_t node, torvik::float4& rotation,
                                                      torvik::SkeletonMatrixPose*& temporary);
    void ReleaseSkinningPose(torvik::SkeletonMatrixPose* temporary);
    JobFence& GetJobFence() { return m_JobFence; }

    // The recorder: 0 off, 1 record each evaluated frame, 2 drive the Animator from the recording.
    // In playback the controller no longer advances: each frame shows the recorded frame at the
    // playback time (the last one not after it), with no root motion of its own; leaving playback
    // lets the controller go on from the frame shown.
    enum RecorderMode : int32_t
    {
        kRecorderOff = 0,
        kRecorderRecord = 1,
        kRecorderPlayback = 2,
    };
    AvatarPlayback& GetRecorder() { return m_Recorder; }
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int32_t mode);
    // Drops what was recorded and records from the next evaluation: the last frameCount frames,
    // or every frame for 0 or less.
    void StartRecording(int32_t frameCount);
    void StopRecording();
    // Playback starts at the first recorded frame; without a recording it shows nothing new.
    void StartPlayback();
    void StopPlayback();
    float GetPlaybackTime() const { return m_PlaybackTime; }
    // Kept within the recording (from its first to its newest frame's time).
    void SetPlaybackTime(float time);
    // The first and newest recorded frame's time, -1 without a recording.
    float GetRecorderStartTime() const;
    float GetRecorderStopTime() const;

private:
    friend struct AnimatorFrame;

    void BuildAvatarBindings(const torvik::AvatarConstant* constant);
    void ReleaseAvatarBindings();
    void BuildGenericBindings();
    void ReleaseGenericBindings();
    void DetachControllerPlayable();
    void RefillEvaluationConstant();
    void CollectControllerPlayables();
    Transform* FindAvatarRoot() const;
    Transform* GetTransformPtr() const;
    void UpdateOutputCulling();
    void ForgetCullingRenderers();
    bool AnyCullingRendererVisible() const;
    static void OnRendererEvent(void* userData, Object* sender, int32_t event);
    static void OnUnloadUnusedAssets();
    void PlayOwnGraph();
    void ReleaseClipUsers();
    void RefillEvaluationConstantIfStale();
    void WriteSkeletonMatrices();
    void PlayRecordedFrame();

    void EvaluateRootMotion();
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    void WriteTransforms(const torvik::ValueArray* values, bool skipRoot);
    void WriteProperties(const torvik::ValueArray* values);
    void SendIKPass(int32_t pass);
    void FireQueuedEvents();
    // False when the output's tree cannot give a clip event info this frame.
    bool MayPlayClipsWithEvents(const AnimationPlayable* output) const;
    torvik::float4 RootRotation() const;

    static void PrepareBatch(const std::vector<PlayerBatchRecord>& records);
    static void EvaluateBatch(const std::vector<PlayerBatchRecord>& records);
    static void OnControllerMessage(MotionUserNode& node, const char* message);

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    AnimatorEvaluationConstant m_EvaluationConstant;
    bool m_Visible = true;
    uint32_t m_CallbackFlags = 0;
    torvik::memory::TorvikAllocator m_AllocatorA;
    torvik::memory::TorvikAllocator m_AllocatorB;
    torvik::memory::TorvikAllocator m_AllocatorC;
    AvatarBindingSet m_AvatarBindings;
    AnimatorGenericBindings* m_GenericBindings = nullptr;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
    float m_Speed = 1.0f;
    bool m_HasStateMachineBehaviours = false;
    MotionUserNode m_UserNode;
    std::vector<MotionUserNode*> m_ClipUserNodes;
    int32_t m_AvatarOwnerID = 0;
    AvatarPlayback m_Recorder;
    int32_t m_RecorderMode = kRecorderOff;
    float m_PlaybackTime = 0.0f;
    std::vector<AnimationClipEventInfo> m_ClipInfos;
    std::vector<AnimationPlayable*> m_ControllerPlayables;
    std::vector<AnimationClip*> m_Clips;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    PlayableHandle m_Output;
    JobFence m_JobFence;
    std::vector<int32_t> m_CullingRenderers;
    std::vector<int32_t> m_AnimatedRenderers;
    std::vector<AnimationClipBindingEntry> m_ClipEntries;
    bool m_InManager = false;
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kDontAnimateFlag);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kDontAnimateFlag);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
    }
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kDontAnimateFlag);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                      kDontAnimateFlag);
    transfer.Align();
}

void RegisterClass_Animator();
