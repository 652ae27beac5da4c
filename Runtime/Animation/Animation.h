#pragma once
// Animation (class 111, a Behaviour): the legacy way of playing clips. It keeps one
// AnimationState per legacy clip of "m_Animations" and plays them directly onto the transforms,
// active flags, fields and material values below its game object: states play, cross-fade, queue
// behind each other, add onto each other and blend per layer. With "m_PlayAutomatically" it plays
// its default clip ("m_Animation") when it awakens in a playing world.
//
//     Animation* animation = gameObject.QueryComponent<Animation>();
//     AnimationState* walk = animation->GetState(walkClip);
//     animation->CrossFade(walk, 0.3f, Animation::kPlayAllLayers, true);
//     animation->QueueCrossFade(run, 0.3f, 0, 0);     // starts when the others (nearly) end
//
// The LegacyAnimationManager advances every enabled component once per frame (positions 36 and
// 54 of the player loop); sampling and blending are LegacyBinding's (LegacyBinding.h). Main
// thread only.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Renderer;
class Transform;
class IAnimationBinding;

// One bound property: what a curve of the component's clips drives.
struct LegacyBoundCurve
{
    void* targetAddress = nullptr; // Transform / field address, material index, or the binding's value
    uint32_t type = 0;             // 0 unbound; 1-12 as LegacyBinding.h lists; else a custom binding's kind
    const IAnimationBinding* customBinding = nullptr;
    Object* target = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;
    uint64_t customValue = 0; // the custom binding's value (an attribute hash, a channel)
};

// The manager's intrusive list link of one component (or a list head, with no owner).
struct LegacyAnimationListNode
{
    LegacyAnimationListNode* previous = this;
    LegacyAnimationListNode* next = this;
    Animation* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void InsertBefore(LegacyAnimationListNode& position);
    void Unlink();
};

class Animation : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum PlayMode : int32_t
    {
        kPlaySameLayer = 0,
        kPlayQueue = 1, // Play only: queue the state
        kPlayAllLayers = 4,
    };
    enum CullingType : int32_t
    {
        kCullingNone = 0,
        kCullingByRenderers = 1,
    };
    enum DirtyBits : uint32_t
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };
    enum
    {
        kMaxActiveStates = 32,
    };

    struct QueuedAnimation
    {
        int32_t mode;
        float fadeLength;
        AnimationState* state;
    };

    typedef dynamic_array<AnimationState*> States;

    Animation(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Playing
    void BuildStates();
    AnimationState* GetState(const AnimationClip* clip);
    AnimationState* GetState(const char* name);
    void Play(AnimationState* state, int32_t mode);
    void CrossFade(AnimationState* state, float fadeLength, int32_t mode, bool clearQueue);
    AnimationState* QueueCrossFade(AnimationState* state, float fadeLength, int32_t queueMode, int32_t mode);
    void PlayDefault(int32_t mode);
    void Stop();
    bool IsPlaying() const;
    // One update: synced layers, states' time, the queue, then sampling of what plays.
    void UpdateAnimation(double globalTime);

    // ---- Culling
    void SetVisible(bool visible);
    void RecomputeRenderers();
    static void OnRendererEvent(void* userData, Object* sender, int32_t event);

    // The clip-change callback of every clip.
    static void OnClipChanged(AnimationClip* clip, LegacyClipUserNode& users);

    // ---- Fields
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool physics) { m_AnimatePhysics = physics; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }
    bool IsVisible() const { return m_Visible; }
    void SetDefaultClip(AnimationClip* clip) { m_Animation = clip; }
    AnimationClip* GetDefaultClip() const { return m_Animation; }
    // Replaces the clip list; the states are built again at the next look-up.
    void SetClips(const dynamic_array<PPtr<AnimationClip>>& clips);
    const dynamic_array<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void AddSyncedLayer(int32_t layer) { m_SyncedLayers.push_back(layer); }

    States& GetStates() { return m_States; }
    const dynamic_array<QueuedAnimation>& GetQueue() const { return m_Queue; }
    uint32_t GetDirtyBits() const { return m_DirtyBits; }
    void SetDirtyBits(uint32_t bits) { m_DirtyBits = bits; }
    int32_t GetManagerList() const { return m_ListIndex; } // -1 none, 0 update, 1 fixed step

    // ---- What the binding keeps on the component
    dynamic_array<LegacyBoundCurve>& GetBoundCurves() { return m_BoundCurves; }
    dynamic_array<Transform*>& GetBoundTransforms() { return m_BoundTransforms; }
    uint32_t& GetChannelMask() { return m_ChannelMask; }
    AnimationState** GetActiveStates() { return m_ActiveStates; }
    int32_t& GetActiveStateCount() { return m_ActiveStateCount; }
    dynamic_array<Renderer*>& GetRenderers() { return m_Renderers; }

    // Sorts the states by layer (highest first), then by name in descending byte order.
    void SortStates();

private:
    friend class LegacyAnimationManager;

    AnimationState* CloneForQueue(AnimationState* source);
    bool InScope(const AnimationState* state, const AnimationState* target, int32_t mode) const;
    void ReleaseStates();
    void ForgetRenderers();
    bool AnyRendererVisible() const;
    void DiscardBindings();

    int32_t m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    int32_t m_CullingType;
    dynamic_array<Transform*> m_BoundTransforms;
    uint32_t m_ChannelMask;
    dynamic_array<Renderer*> m_Renderers;
    dynamic_array<LegacyBoundCurve> m_BoundCurves;
    States m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int32_t m_ActiveStateCount;
    uint32_t m_DirtyBits;
    int32_t m_ListIndex;
    LegacyAnimationListNode m_ManagerNode;
    dynamic_array<int32_t> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations;
    dynamic_array<QueuedAnimation> m_Queue;
};

// Advances the components: the update list at frame time, the fixed-step list at fixed time.
class LegacyAnimationManager
{
public:
    LegacyAnimationManager();
    ~LegacyAnimationManager();

    // list 0: the update list, 1: the fixed-step list. Appends at the end (leaving any list).
    void Add(Animation& component, int32_t list);
    void Remove(Animation& component);
    // Updates every component of the list with the current time, tolerating components that
    // join or leave during the walk.
    void Update(int32_t list, double globalTime);
    bool IsEmpty(int32_t list) const { return !m_Heads[list].IsLinked(); }

private:
    LegacyAnimationListNode m_Heads[2];
};

// Created at the class's registration; null before and after.
LegacyAnimationManager* GetLegacyAnimationManager();

// The player-loop entries: 36 in the fixed-step group, 54 after the behaviours' update.
void LegacyAnimationFixedUpdate();
void LegacyAnimationUpdate();

void RegisterClass_Animation();
