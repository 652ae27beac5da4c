#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(AnimationClip, 74, "", false, &AnimationClip::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
AnimationClipChangedCallback* s_ClipChanged = nullptr;
const AnimationScriptingHooks* s_ScriptingHooks = nullptr;

// Transfer option: a compressed clip's packed rotation curves are neither declared, written nor read.
const uint32_t kSkipCompressedRotations = 0x2000000;

void WidenRange(std::pair<float, float>& range, float first, float last)
{
    range.first = std::min(range.first, first);
    range.second = std::max(range.second, last);
}

template<class Curves>
void WidenByKeyedCurves(std::pair<float, float>& range, const Curves& curves)
{
    for (const auto& record : curves)
        if (record.curve.GetKeyCount() != 0)
        {
            const std::pair<float, float> keys = record.curve.GetRange();
            WidenRange(range, keys.first, keys.second);
        }
}
} // namespace

// ---- Records ---------------------------------------------------------------------------------

template<class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
    if (transfer.IsReading())
        hash = 0;
}

template<class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
    if (transfer.IsReading())
        hash = 0;
}

template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
    if (transfer.IsReading())
        hash = 0;
}

template<class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template<class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

int32_t PPtrCurve::Evaluate(float time) const
{
    if (curve.empty())
        return 0;
    const PPtrKeyframe* found = std::upper_bound(curve.begin(), curve.end(), time,
                                                 [](float t, const PPtrKeyframe& key) { return t < key.time; });
    return (found == curve.begin() ? found : found - 1)->value.GetInstanceID();
}

template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
}

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

INSTANTIATE_TEMPLATE_TRANSFER(AnimationEvent)

void LegacyClipUserNode::InsertBefore(LegacyClipUserNode& position)
{
    Unlink();
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

void LegacyClipUserNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    previous = next = this;
}

void SetAnimationClipChangedCallback(AnimationClipChangedCallback* callback)
{
    s_ClipChanged = callback;
}

void SetAnimationScriptingHooks(const AnimationScriptingHooks* hooks)
{
    s_ScriptingHooks = hooks;
}

const AnimationScriptingHooks* GetAnimationScriptingHooks()
{
    return s_ScriptingHooks;
}

// ---- The clip --------------------------------------------------------------------------------

void AnimationClip::InitializeClass()
{
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Motion(label, mode)
    , m_SampleRate(60.0f)
    , m_Compressed(false)
    , m_UseHighQualityCurve(true)
    , m_Legacy(false)
    , m_WrapMode(0)
    , m_MuscleClipSize(0)
    , m_ClipAllocator(4096)
    , m_CachedRange(0.0f, 0.0f)
    , m_Bounds(Vector3f::zero(), Vector3f::zero())
{
}

AnimationClip::~AnimationClip()
{
    while (m_LegacyUsers.IsLinked())
        m_LegacyUsers.next->Unlink();
}

void AnimationClip::NotifyClipChanged(bool destroyed)
{
    if (s_ClipChanged != nullptr)
        s_ClipChanged(destroyed ? nullptr : this, m_LegacyUsers);
}

void AnimationClip::CleanupBeforeDestroy()
{
    NotifyClipChanged(true);
    while (m_LegacyUsers.IsLinked())
        m_LegacyUsers.next->Unlink();
    NotifyUsers("OnDidDeleteMotion");
    Super::CleanupBeforeDestroy();
}

void AnimationClip::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyUsers("OnDidModifyMotion");
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    NotifyClipChanged(false);
}

void AnimationClip::SetName(const char* name)
{
    const bool changed = std::strcmp(GetName(), name != nullptr ? name : "") != 0;
    Super::SetName(name);
    if (changed)
        NotifyUsers("OnDidModifyMotion");
}

torvik::ClipMuscleConstant* AnimationClip::GetMuscleClip() const
{
    return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::SetMuscleClip(torvik::ClipMuscleConstant* constant, uint32_t size)
{
    m_MuscleClip = constant;
    m_MuscleClipSize = constant != nullptr ? size : 0;
}

float AnimationClip::GetLength() const
{
    const torvik::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const torvik::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr ? constant->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const torvik::ClipMuscleConstant* constant = GetMuscleClip();
    if (constant == nullptr)
        return Vector3f::zero();
    return Vector3f(constant->m_AverageSpeed.x, constant->m_AverageSpeed.y, constant->m_AverageSpeed.z);
}

bool AnimationClip::IsLooping() const
{
    const torvik::ClipMuscleConstant* constant = GetMuscleClip();
    return constant != nullptr && constant->m_LoopTime;
}

namespace
{
// Whether the key stream is whole frames of known curves.
bool StreamHoldsTogether(const torvik::StreamedClip& clip)
{
    const uint32_t* words = clip.data.Get();
    const uint64_t count = words != nullptr ? clip.dataSize : 0;
    uint64_t word = 0;
    while (word < count)
    {
        if (word + 2 > count)
            return false;
        int32_t keys;
        std::memcpy(&keys, words + word + 1, 4);
        if (keys < 0 || word + 2 + uint64_t(keys) * 5 > count)
            return false;
        for (int32_t k = 0; k < keys; ++k)
        {
            int32_t curve;
            std::memcpy(&curve, words + word + 2 + uint64_t(k) * 5, 4);
            if (curve < 0 || uint32_t(curve) >= clip.curveCount)
                return false;
        }
        word += 2 + uint64_t(keys) * 5;
    }
    return true;
}
} // namespace

void AnimationClip::ValidateMuscleClip()
{
    const torvik::ClipMuscleConstant* c = m_MuscleClip;
    if (c == nullptr)
        return;
    const torvik::Clip* clip = c->m_Clip.Get();
    uint64_t curves = 0;
    bool fits = true;
    if (clip != nullptr)
    {
        const torvik::DenseClip& dense = clip->m_DenseClip;
        curves = uint64_t(clip->m_StreamedClip.curveCount) + dense.m_CurveCount + clip->m_ConstantClip.dataSize;
        fits = StreamHoldsTogether(clip->m_StreamedClip) && dense.m_FrameCount >= 0 &&
               uint64_t(dense.m_FrameCount) * dense.m_CurveCount == dense.m_SampleArraySize &&
               (dense.m_SampleArraySize == 0 || dense.m_SampleArray.Get() != nullptr);
    }
    for (int32_t index : c->m_IndexArray)
        fits = fits && index >= -1 && int64_t(index) < int64_t(curves);
    fits = fits && c->m_ValueArrayDeltaCount == curves &&
           (c->m_ValueArrayReferencePoseCount == 0 || c->m_ValueArrayReferencePoseCount == curves);
    if (fits)
        return;
    LogErrorMessage(
        FormatString("The baked animation of clip '%s' does not match its curves and is not used.", GetName()));
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
}

float AnimationClip::GetApparentSpeed() const
{
    const double angular = double(GetAverageAngularSpeed()) * 0.5;
    return static_cast<float>(double(Magnitude(GetAverageSpeed())) * (1.0 + angular * angular));
}

bool AnimationClip::IsHumanMotion() const
{
    const int32_t kAnimatorClassID = 95;
    const int32_t kLastRootMotionSlot = 13;
    torvik::InitializeRootMotionBindingNames();
    for (const FloatCurve& record : m_FloatCurves)
        if (record.classID == kAnimatorClassID &&
            torvik::FindHumanBindingIndex(CRC32(record.attribute.c_str())) > kLastRootMotionSlot)
            return true;
    return false;
}

std::pair<float, float> AnimationClip::GetRange() const
{
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    std::pair<float, float> range(kInfinity, -kInfinity);
    WidenByKeyedCurves(range, m_RotationCurves);
    WidenByKeyedCurves(range, m_EulerCurves);
    WidenByKeyedCurves(range, m_PositionCurves);
    WidenByKeyedCurves(range, m_ScaleCurves);
    WidenByKeyedCurves(range, m_FloatCurves);
    for (const PPtrCurve& record : m_PPtrCurves)
        if (!record.curve.empty())
            WidenRange(range, record.curve.front().time, record.curve.back().time + 1.0f / m_SampleRate);
    // A clip whose curves were baked and not kept is as long as its baked constant.
    if (range.first == kInfinity && range.second == -kInfinity)
        if (const torvik::ClipMuscleConstant* constant = GetMuscleClip();
            constant != nullptr && std::isfinite(constant->m_StartTime) && std::isfinite(constant->m_StopTime) &&
            constant->m_StartTime <= constant->m_StopTime)
            range = std::make_pair(constant->m_StartTime, constant->m_StopTime);
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            range.first = std::min(range.first, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            range.second = std::max(range.second, m_Events.back().time);
    }
    if (range.first == kInfinity && range.second == -kInfinity)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

QuaternionCurve& AnimationClip::AddRotationCurve(const char* path)
{
    m_RotationCurves.push_back(QuaternionCurve());
    m_RotationCurves.back().path = path;
    return m_RotationCurves.back();
}

namespace
{
Vector3Curve& AddVector3Curve(AnimationClip::Vector3Curves& curves, const char* path)
{
    curves.push_back(Vector3Curve());
    curves.back().path = path;
    return curves.back();
}
} // namespace

Vector3Curve& AnimationClip::AddEulerCurve(const char* path)
{
    return AddVector3Curve(m_EulerCurves, path);
}

Vector3Curve& AnimationClip::AddPositionCurve(const char* path)
{
    return AddVector3Curve(m_PositionCurves, path);
}

Vector3Curve& AnimationClip::AddScaleCurve(const char* path)
{
    return AddVector3Curve(m_ScaleCurves, path);
}

FloatCurve& AnimationClip::AddFloatCurve(const char* path, int32_t classID, const char* attribute)
{
    m_FloatCurves.push_back(FloatCurve());
    FloatCurve& record = m_FloatCurves.back();
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
    return record;
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    size_t at = m_Events.size();
    while (at > 0 && m_Events[at - 1].time > event.time)
        --at;
    m_Events.insert(m_Events.begin() + at, event);
}

// ---- Stored form -----------------------------------------------------------------------------

template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        dynamic_array<CompressedAnimationCurve> none;
        transfer.Transfer(none, "m_CompressedRotationCurves", kHideInEditorMask);
        return;
    }
    QuaternionCurves none;
    transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
    if ((transfer.GetFlags() & kSkipCompressedRotations) != 0)
        return;
    dynamic_array<CompressedAnimationCurve> packed;
    if constexpr (TransferFunction::IsWriting())
    {
        bool told = false;
        packed.resize_initialized(m_RotationCurves.size(), CompressedAnimationCurve());
        for (size_t i = 0; i < m_RotationCurves.size(); ++i)
        {
            packed[i].CompressQuatCurve(m_RotationCurves[i]);
            const KeyedQuaternionCurve& curve = m_RotationCurves[i].curve;
            if (!told && curve.GetKeyCount() != 0 && curve.GetKey(0).time < -0.00001f)
            {
                told = true;
                const std::string message =
                    FormatString("Animation Clip %s contains negative time keys. This may cause your animation to "
                                 "look wrong, as negative time keys are not supported in compressed animation clips!",
                                 GetName());
                LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
            }
        }
    }
    transfer.Transfer(packed, "m_CompressedRotationCurves", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastProperty())
        {
            m_RotationCurves.resize_initialized(packed.size(), QuaternionCurve());
            for (size_t i = 0; i < packed.size(); ++i)
                packed[i].DecompressQuatCurve(m_RotationCurves[i]);
        }
}

template<class TransferFunction>
void AnimationClip::ConvertOldLayout(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
    {
        static const char* const kOld[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                           "MotionQ.y", "MotionQ.z", "MotionQ.w"};
        static const char* const kNew[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
        for (FloatCurve& record : m_FloatCurves)
            if (record.classID == 95)
                for (size_t i = 0; i < sizeof(kOld) / sizeof(kOld[0]); ++i)
                    if (std::strcmp(record.attribute.c_str(), kOld[i]) == 0)
                    {
                        record.attribute = kNew[i];
                        break;
                    }
    }
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        int32_t animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        if (!transfer.DidReadLastProperty())
            animationType = 1;
        m_Legacy = animationType == 1;
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableMask);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kNotEditableMask);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditorMask);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    ConvertOldLayout(transfer);
    torvik::memory::Allocator* allocator = transfer.GetAnimationAllocator();
    transfer.SetAnimationAllocator(&m_ClipAllocator);
    uint32_t refusedSize = 0;
    if (!muscleclip::TransferMuscleClip(transfer, m_MuscleClip, m_MuscleClipSize, m_ClipAllocator, &refusedSize))
        LogErrorMessage(FormatString("The baked animation of clip '%s' claims %u bytes, more than its stored record "
                                     "can hold, and is not used.",
                                     GetName(), refusedSize));
    transfer.SetAnimationAllocator(allocator);
    if constexpr (TransferFunction::IsReading())
        ValidateMuscleClip();
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

// ---- Events ----------------------------------------------------------------------------------

bool FireAnimationEvent(AnimationEvent& event, Component& receiver, AnimationState* state, const void* stateInfo,
                        const void* clipInfo)
{
    GameObject* owner = receiver.GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActiveInHierarchy())
        return false;
    const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
    if (hooks == nullptr || hooks->sendEvent == nullptr)
        return true;
    event.stateSender = state;
    event.animatorStateInfo = stateInfo;
    event.animatorClipInfo = clipInfo;
    hooks->sendEvent(event, receiver);
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
    return true;
}

void FireAnimationEvents(AnimationClip& clip, Component& receiver, float from, float to, bool reverse,
                         const void* stateInfo, const void* clipInfo)
{
    if (from == to)
        return;
    const float length = clip.GetLength();
    float passes = 1.0f;
    if (to > length && clip.IsLooping())
        // A looping clip of length 0 has no cycles to count: one pass.
        passes = length > 0.0f ? std::floor(to / length) + 1.0f : 1.0f;
    if (!(passes >= 1.0f))
        return;
    AnimationClip::Events& events = clip.GetEvents();
    const int32_t count = static_cast<int32_t>(passes);
    if (from < to)
    {
        if (reverse)
            return;
        for (int32_t i = 0; i < count; ++i)
            for (size_t e = 0; e < events.size(); ++e)
            {
                const float t = length * float(i) + events[e].time;
                if (t > to)
                    break;
                if (from < t)
                    FireAnimationEvent(events[e], receiver, nullptr, stateInfo, clipInfo);
            }
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        for (size_t e = events.size(); e-- > 0;)
        {
            const float t = events[e].time - length * float(i);
            if (to <= t && t < from)
                FireAnimationEvent(events[e], receiver, nullptr, stateInfo, clipInfo);
            if (t <= to)
                break;
        }
}
