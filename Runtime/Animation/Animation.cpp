#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Animation/LegacyBinding.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(Animation, 111, "", false, &Animation::InitializeClass, nullptr, &Animation::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const int32_t kFixedAnimationSlot = 36;
const int32_t kFrameAnimationSlot = 54;

LegacyAnimationManager* s_Manager = nullptr;
AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

// The bindings of this module's renderer classes: blend-shape weights and sprite tints and
// sprites.
const BlendshapePropertyBinding s_BlendshapeBinding;
const SpriteRendererAnimationBinding s_SpriteBinding;

double CurrentTime()
{
    return GetGameClock().GetCurTime();
}

int CompareNames(const EngineString& a, const EngineString& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}
} // namespace

// ---- Manager ---------------------------------------------------------------------------------

void LegacyAnimationListNode::InsertBefore(LegacyAnimationListNode& position)
{
    Unlink();
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

void LegacyAnimationListNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    previous = next = this;
}

LegacyAnimationManager::LegacyAnimationManager()
{
}

LegacyAnimationManager::~LegacyAnimationManager()
{
    for (LegacyAnimationListNode& head : m_Heads)
        while (head.IsLinked())
        {
            Animation* component = head.next->owner;
            head.next->Unlink();
            component->m_ListIndex = -1;
        }
}

void LegacyAnimationManager::Add(Animation& component, int32_t list)
{
    component.m_ManagerNode.InsertBefore(m_Heads[list]);
    component.m_ListIndex = list;
}

void LegacyAnimationManager::Remove(Animation& component)
{
    component.m_ManagerNode.Unlink();
    component.m_ListIndex = -1;
}

void LegacyAnimationManager::Update(int32_t list, double globalTime)
{
    // Move the whole list to a local head; each component goes back to the end of the real list
    // before its update, so that joins and leaves during the walk do not disturb it.
    LegacyAnimationListNode local;
    LegacyAnimationListNode& head = m_Heads[list];
    if (!head.IsLinked())
        return;
    local.next = head.next;
    local.previous = head.previous;
    local.next->previous = &local;
    local.previous->next = &local;
    head.next = head.previous = &head;
    while (local.IsLinked())
    {
        LegacyAnimationListNode* node = local.next;
        node->InsertBefore(head);
        node->owner->UpdateAnimation(globalTime);
    }
}

LegacyAnimationManager* GetLegacyAnimationManager()
{
    return s_Manager;
}

void LegacyAnimationFixedUpdate()
{
    if (s_Manager != nullptr && IsWorldPlayingThisFrame())
        s_Manager->Update(1, CurrentTime());
}

void LegacyAnimationUpdate()
{
    if (s_Manager != nullptr && IsWorldPlayingThisFrame())
        s_Manager->Update(0, CurrentTime());
}

// ---- Class -----------------------------------------------------------------------------------

void Animation::InitializeClass()
{
    SetAnimationClipChangedCallback(&Animation::OnClipChanged);
    s_Manager = new LegacyAnimationManager();
    s_NetworkProvider = new AnimationStateNetworkProvider();
    SetAnimationStateNetworkProvider(s_NetworkProvider);
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    if (IAnimation* animation = GetTorvikAnimationInterface())
    {
        animation->RegisterCustomBinding(137, 20, &s_BlendshapeBinding);
        animation->RegisterCustomBinding(212, 23, &s_SpriteBinding);
    }
    PlayerLoopCallbacks[kFixedAnimationSlot] = &LegacyAnimationFixedUpdate;
    PlayerLoopCallbacks[kFrameAnimationSlot] = &LegacyAnimationUpdate;
}

void Animation::CleanupClass()
{
    if (PlayerLoopCallbacks[kFixedAnimationSlot] == &LegacyAnimationFixedUpdate)
        PlayerLoopCallbacks[kFixedAnimationSlot] = nullptr;
    if (PlayerLoopCallbacks[kFrameAnimationSlot] == &LegacyAnimationUpdate)
        PlayerLoopCallbacks[kFrameAnimationSlot] = nullptr;
    SetAnimationClipChangedCallback(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
    if (GetAnimationStateNetworkProvider() == s_NetworkProvider)
        SetAnimationStateNetworkProvider(nullptr);
    delete s_NetworkProvider;
    s_NetworkProvider = nullptr;
}

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_WrapMode(kWrapDefault)
    , m_PlayAutomatically(true)
    , m_AnimatePhysics(false)
    , m_Visible(false)
    , m_CullingType(kCullingNone)
    , m_ChannelMask(0)
    , m_ActiveStateCount(0)
    , m_DirtyBits(0)
    , m_ListIndex(-1)
{
    m_ManagerNode.owner = this;
    std::fill(m_ActiveStates, m_ActiveStates + kMaxActiveStates, nullptr);
}

Animation::~Animation()
{
    m_ManagerNode.Unlink();
    ForgetRenderers();
    ReleaseStates();
}

void Animation::ReleaseStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
    DiscardBindings();
}

void Animation::DiscardBindings()
{
    m_BoundCurves.clear_dealloc();
    m_BoundTransforms.clear();
    m_DirtyBits |= kRebuildBindings;
}

void Animation::CleanupBeforeDestroy()
{
    RemoveFromManager();
    ForgetRenderers();
    Super::CleanupBeforeDestroy();
}

void Animation::Deactivate(int32_t mode)
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
    if (!m_BoundCurves.empty())
        DiscardBindings();
    Super::Deactivate(mode);
}

void Animation::RemoveFromManager()
{
    if (s_Manager != nullptr)
        s_Manager->Remove(*this);
    else
        m_ManagerNode.Unlink();
}

void Animation::AddToManager()
{
    RemoveFromManager();
    if (s_Manager == nullptr)
        return;
    GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActiveInHierarchy())
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || !(m_Visible || m_CullingType == kCullingNone) || m_States.empty())
            return;
        s_Manager->Add(*this, m_AnimatePhysics ? 1 : 0);
        return;
    }
    s_Manager->Add(*this, 0);
}

void Animation::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    ReleaseStates();
    m_Animations = clips;
}

void Animation::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    ForgetRenderers();
    if (m_CullingType == kCullingByRenderers && !m_States.empty())
        RecomputeRenderers();
    GameObject* owner = GetGameObjectPtr();
    if ((mode & (1 | 4 | 8)) != 0 && m_PlayAutomatically && owner != nullptr && owner->IsActiveInHierarchy() &&
        IsWorldPlaying())
        PlayDefault(kPlayAllLayers);
}

// ---- States ----------------------------------------------------------------------------------

void Animation::BuildStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Resolve();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            const std::string message =
                FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                             clip->GetName(), GetName());
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false,
                    CurrentTime());
        m_States.push_back(state);
    }
    if (m_CullingType == kCullingByRenderers)
        RecomputeRenderers();
    m_DirtyBits |= kRebuildBindings;
    AddToManager();
}

AnimationState* Animation::GetState(const AnimationClip* clip)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(const char* name)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (std::strcmp(state->GetName().c_str(), name) == 0)
            return state;
    return nullptr;
}

void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return CompareNames(a->GetName(), b->GetName()) > 0;
    });
    m_DirtyBits &= ~kResortStates;
    m_ActiveStateCount = 0;
}

bool Animation::InScope(const AnimationState* state, const AnimationState* target, int32_t mode) const
{
    return (mode & kPlayAllLayers) != 0 || state->GetLayer() == target->GetLayer();
}

void Animation::Play(AnimationState* state, int32_t mode)
{
    if (mode == kPlayQueue)
        QueueCrossFade(state, 0.0f, 0, 0);
    else
        CrossFade(state, 0.0f, mode, true);
}

void Animation::CrossFade(AnimationState* target, float fadeLength, int32_t mode, bool clearQueue)
{
    bool found = false;
    if (target != nullptr)
    {
        for (AnimationState* s : m_States)
        {
            if (!InScope(s, target, mode))
                continue;
            if (s == target)
            {
                if (!s->IsEnabled())
                    s->SetLastGlobalTime(CurrentTime());
                s->SetFlag(AnimationState::kEnabled, true);
                if (fadeLength > 0.001f)
                    s->SetupFade(false, 1.0f, fadeLength);
                else
                {
                    s->SetWeight(1.0f);
                    s->SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded |
                                   AnimationState::kAutoFadeOutStarted,
                               false);
                }
                s->SetAutoFadeOutLength(fadeLength);
                found = true;
            }
            else if (fadeLength > 0.001f)
                s->SetupFade(true, 0.0f, fadeLength);
            else
            {
                s->Stop();
                s->SetWeight(0.0f);
            }
        }
        if (clearQueue)
            for (size_t i = 0; i < m_Queue.size();)
            {
                if (!InScope(m_Queue[i].state, target, mode))
                {
                    ++i;
                    continue;
                }
                AnimationState* queued = m_Queue[i].state;
                queued->Stop();
                queued->SetFlag(AnimationState::kAutoDestroy | AnimationState::kDestroyPending, true);
                m_Queue.erase(m_Queue.begin() + i);
            }
    }
    if (!found)
    {
        const std::string message = FormatString(
            "The animation state %s could not be played because it is not attached to the animation component!\nYou "
            "have to provide an animation state that is attached to the same animation component.",
            target != nullptr ? target->GetName().c_str() : "");
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }
    // A state that plays again may let the component join its update list.
    if (m_ListIndex < 0)
        AddToManager();
}

AnimationState* Animation::CloneForQueue(AnimationState* source)
{
    BuildStates();
    if (source == nullptr || std::find(m_States.begin(), m_States.end(), source) == m_States.end())
        return nullptr;
    AnimationState* clone = new AnimationState();
    const std::string name = std::string(source->GetName().c_str()) + " - Queued Clone";
    clone->Init(name.c_str(), source->GetClip(), source->GetWrapMode(), true, CurrentTime());
    clone->SetParentName(source->GetName().c_str());
    clone->SetLayer(source->GetLayer());
    clone->SetCurves(source->GetCurves(), false);
    clone->SetDirtyBits(0);
    m_States.push_back(clone);
    m_DirtyBits |= kResortStates;
    return clone;
}

AnimationState* Animation::QueueCrossFade(AnimationState* state, float fadeLength, int32_t queueMode, int32_t mode)
{
    AnimationState* clone = CloneForQueue(state);
    if (clone == nullptr)
    {
        const std::string message = FormatString(
            "The animation state %s could not be played because it is not attached to the animation component!\nYou "
            "have to provide an animation state that is attached to the same animation component.",
            state != nullptr ? state->GetName().c_str() : "");
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoDestroy, true);
    if (queueMode != 0)
        CrossFade(clone, fadeLength, mode, true);
    else
        m_Queue.push_back(QueuedAnimation{mode, fadeLength, clone});
    return clone;
}

void Animation::PlayDefault(int32_t mode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (clip == nullptr)
        return;
    if (AnimationState* state = GetState(clip))
        Play(state, mode);
    else
        LogMessage("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__, kLogModeLog,
                   GetInstanceID());
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

// ---- Update ----------------------------------------------------------------------------------

void Animation::UpdateAnimation(double globalTime)
{
    // Synced layers: every enabled state of the layer runs at the weighted mean speed and phase.
    for (int32_t layer : m_SyncedLayers)
    {
        float speedSum = 0.0f, timeSum = 0.0f, weightSum = 0.0f;
        for (AnimationState* s : m_States)
            if (s->IsEnabled() && s->GetLayer() == layer)
            {
                const float w = std::max(s->GetWeight(), 0.0f);
                const float length = s->GetClipStopTime();
                speedSum += w * (s->GetSpeed() / length);
                timeSum += w * static_cast<float>(s->GetTime() / double(length));
                weightSum += w;
            }
        if (weightSum > 0.0001f)
            for (AnimationState* s : m_States)
                if (s->IsEnabled() && s->GetLayer() == layer)
                {
                    const float length = s->GetClipStopTime();
                    s->SetPlaybackSpeed((speedSum / weightSum) * length);
                    s->SetTime((timeSum / weightSum) * length);
                }
    }

    bool playing = false;
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateTime(globalTime, this) &&
            !state->HasFlag(AnimationState::kDestroyPending))
            stopped.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > 0.0001f)
            playing = true;
        m_DirtyBits |= static_cast<uint32_t>(state->GetDirtyBits());
        state->SetDirtyBits(0);
        if (state->HasFlag(AnimationState::kDestroyPending))
        {
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].state == state)
                    m_Queue.erase(m_Queue.begin() + q);
                else
                    ++q;
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            delete state;
            m_States.erase(m_States.begin() + i);
            m_DirtyBits |= kResortStates;
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }

    // The queue: an entry starts when the states it waits for (its layer, or all layers for mode
    // 4) are within its fade length of their end.
    float allRemaining = -1.0f, layerRemaining = -1.0f;
    int32_t computedLayer = std::numeric_limits<int32_t>::min();
    auto compute = [&](int32_t layer) {
        allRemaining = 0.0f;
        layerRemaining = 0.0f;
        computedLayer = layer;
        for (AnimationState* s : m_States)
        {
            if (!s->IsEnabled())
                continue;
            if (s->GetWrapMode() >= kWrapLoop)
            {
                allRemaining = kInfinity;
                if (s->GetLayer() == layer)
                    layerRemaining = kInfinity;
                continue;
            }
            const float remaining = static_cast<float>(double(s->GetClipStopTime()) - s->GetTime());
            allRemaining = std::max(allRemaining, remaining);
            if (s->GetLayer() == layer)
                layerRemaining = std::max(layerRemaining, remaining);
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        QueuedAnimation entry = m_Queue[i];
        const int32_t layer = entry.state->GetLayer();
        float chosen;
        if (entry.mode == kPlayAllLayers)
        {
            if (allRemaining < 0.0f)
                compute(layer);
            chosen = allRemaining;
        }
        else
        {
            if (layer != computedLayer || layerRemaining < 0.0f)
                compute(layer);
            chosen = layerRemaining;
        }
        if (entry.fadeLength >= chosen)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFade(entry.state, entry.fadeLength, entry.mode, false);
            playing = true;
            allRemaining = layerRemaining = -1.0f;
            continue;
        }
        ++i;
    }

    // States that stopped themselves are sampled once more at their final pose, barely weighted
    // (just above the threshold every pass uses): full effect where no other state plays.
    dynamic_array<float> wrappedTimes(kMemTempAlloc);
    for (AnimationState* state : stopped)
    {
        state->SetSavedWeight(state->GetWeight());
        state->SetWeight(0.0001001f);
        wrappedTimes.push_back(state->GetWrappedTime());
        state->SetWrappedTime(state->GetSavedWrappedTime());
        state->SetFlag(AnimationState::kEnabled, true);
        playing = true;
    }
    if (playing)
        LegacyBinding::SampleAndApply(*this);
    for (size_t i = 0; i < stopped.size(); ++i)
    {
        stopped[i]->SetWeight(stopped[i]->GetSavedWeight());
        stopped[i]->SetWrappedTime(wrappedTimes[i]);
        stopped[i]->SetFlag(AnimationState::kEnabled, false);
    }
}

// ---- Culling ---------------------------------------------------------------------------------

void Animation::ForgetRenderers()
{
    for (Renderer* renderer : m_Renderers)
        GetEventManager().RemoveEvent(*renderer, &Animation::OnRendererEvent, this);
    m_Renderers.clear();
}

bool Animation::AnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

namespace
{
void CollectRenderers(Transform& node, dynamic_array<Renderer*>& out)
{
    if (Renderer* renderer = node.GetGameObject().QueryComponent<Renderer>())
        out.push_back(renderer);
    for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
        CollectRenderers(node.GetChild(i), out);
}
} // namespace

void Animation::RecomputeRenderers()
{
    ForgetRenderers();
    GameObject* owner = GetGameObjectPtr();
    Transform* root = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
        CollectRenderers(*root, m_Renderers);
    for (Renderer* renderer : m_Renderers)
        GetEventManager().AddEvent(*renderer, &Animation::OnRendererEvent, this);
    SetVisible(AnyRendererVisible());
}

void Animation::OnRendererEvent(void* userData, Object* sender, int32_t event)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (event)
    {
        case kBecameVisibleEvent: self.SetVisible(true); break;
        case kBecameInvisibleEvent: self.SetVisible(self.AnyRendererVisible()); break;
        case kWillDestroyEvent:
        {
            dynamic_array<Renderer*>& list = self.m_Renderers;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == sender)
                {
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            self.SetVisible(self.AnyRendererVisible());
            break;
        }
        default: break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_ListIndex >= 0;
    AddToManager();
    if (!wasListed && m_ListIndex >= 0)
        UpdateAnimation(CurrentTime());
}

// ---- Clip changes ----------------------------------------------------------------------------

void Animation::OnClipChanged(AnimationClip* clip, LegacyClipUserNode& users)
{
    // A destroyed clip's states unlink themselves as they forget it.
    LegacyClipUserNode* node = users.next;
    while (node != &users)
    {
        LegacyClipUserNode* next = node->next;
        node->state->OnClipChanged(clip);
        node = next;
    }
}

// ---- Stored form -----------------------------------------------------------------------------

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool onlyIfVisible = false;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        m_CullingType = onlyIfVisible ? kCullingByRenderers : kCullingNone;
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullingByRenderers;
}
