#pragma once
// AnimationClip (class 74, a Motion): the animation asset. It holds keyed curves addressed by a
// '/'-separated path below the animated root (rotation, Euler, position and scale curves of
// transforms, float curves of any property, object-reference curves), its events in time order,
// its sample rate, wrap mode, bounds and legacy flag. Legacy clips are played by the Animation
// component (Animation.h).
//
//     AnimationClip* clip = NEW_OBJECT(AnimationClip);
//     clip->SetLegacy(true);
//     Vector3Curve& move = clip->AddPositionCurve("Turret");
//     move.curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 0, 0)));
//     move.curve.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(0, 2, 0)));
//     clip->AwakeAfterLoad(kDefaultAwakeFromLoad);     // the range is derived again
//     std::pair<float, float> range = clip->GetRange();  // (0, 1)
//
// Stored as "AnimationClip" version 6: the curve lists, with rotation curves bit-packed when
// "m_Compressed" is set (CompressedAnimationCurve.h), then the rates, bounds, the baked-clip size,
// the generic bindings and the events. Main thread only.

#include <cstdint>
#include <utility>

#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/KeyedVectorCurve.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

class AnimationClip;
namespace torvik
{
struct ClipMuscleConstant;
}
class AnimationState;
class Component;

// A reference to a script asset, stored under the script class's reference type name.
class ScriptAssetReference : public PPtr<Object>
{
public:
    ScriptAssetReference() = default;
    explicit ScriptAssetReference(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<CodeScript>"; }
};

// One rotation curve (quaternion keys) of the clip.
struct QuaternionCurve
{
    DECLARE_SERIALIZE_NO_PPTR(QuaternionCurve)
    EngineString path;
    KeyedQuaternionCurve curve;
    uint32_t hash = 0; // identity hash of the legacy binding, 0 until computed
};

// One Euler, position or scale curve.
struct Vector3Curve
{
    DECLARE_SERIALIZE_NO_PPTR(Vector3Curve)
    EngineString path;
    KeyedVector3Curve curve;
    uint32_t hash = 0;
};

// One curve of a single float property: component class and attribute (field path).
struct FloatCurve
{
    DECLARE_SERIALIZE(FloatCurve)
    AnimationCurve curve;
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    ScriptAssetReference script;
    uint32_t hash = 0;
};

struct PPtrKeyframe
{
    DECLARE_SERIALIZE(PPtrKeyframe)
    float time = 0.0f;
    PPtr<Object> value;
};

// A curve whose keys are object references.
struct PPtrCurve
{
    DECLARE_SERIALIZE(PPtrCurve)
    // Initialised here: an element made with `PPtrCurve{}` may not call the explicit constructor.
    dynamic_array<PPtrKeyframe> curve = dynamic_array<PPtrKeyframe>(kMemDynamicArray);
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    ScriptAssetReference script;

    // The object of the last key at or before `time` (before the first key, the first key's);
    // 0 without keys. Keys are in time order.
    int32_t Evaluate(float time) const;
};

struct AnimationClipBindingConstant
{
    DECLARE_SERIALIZE(AnimationClipBindingConstant)
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object>> pptrCurveMapping;
};

// One animation event: at "time" the method "functionName" of every script behaviour on the
// receiving game object is called, with one of the parameters as its argument.
struct AnimationEvent
{
    DECLARE_SERIALIZE(AnimationEvent)
    float time = 0.0f;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while the event is being fired, never stored.
    AnimationState* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;
};

// The legacy states playing a clip link themselves into its user list.
struct LegacyClipUserNode
{
    LegacyClipUserNode* previous = this;
    LegacyClipUserNode* next = this;
    AnimationState* state = nullptr;

    bool IsLinked() const { return next != this; }
    void InsertBefore(LegacyClipUserNode& position);
    void Unlink();
};

// Called with the clip after every load and with null when it is destroyed, with the clip's list
// of legacy users. Set by the legacy animation module.
typedef void AnimationClipChangedCallback(AnimationClip* clip, LegacyClipUserNode& users);
void SetAnimationClipChangedCallback(AnimationClipChangedCallback* callback);

class AnimationClip : public Motion
{
    QUELLIN_OBJECT_CLASS(AnimationClip, Motion)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<AnimationEvent> Events;

    AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void SetName(const char* name) override;

    // Motion queries from the baked constant: without one the length is 0, the speeds 0 and
    // nothing loops.
    float GetLength() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;

    // The baked constant when the clip holds one and "m_MuscleClipSize" is not 0, else null.
    torvik::ClipMuscleConstant* GetMuscleClip() const;
    // The constant as held, also with a size of 0 (null before the first read or write).
    torvik::ClipMuscleConstant* GetStoredMuscleClip() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Takes a constant made in the clip's allocator (GetClipAllocator) and the byte size of its
    // parts.
    void SetMuscleClip(torvik::ClipMuscleConstant* constant, uint32_t size);
    torvik::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    bool IsLegacy() const override { return m_Legacy; }

    // (start, stop) in seconds over every keyed curve and event; (0, 1) without any. Cached until
    // the next AwakeAfterLoad.
    std::pair<float, float> GetRange() const;
    float GetRangeStop() const { return GetRange().second; }

    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    bool HasEvents() const { return !m_Events.empty(); }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

    QuaternionCurve& AddRotationCurve(const char* path);
    Vector3Curve& AddEulerCurve(const char* path);
    Vector3Curve& AddPositionCurve(const char* path);
    Vector3Curve& AddScaleCurve(const char* path);
    FloatCurve& AddFloatCurve(const char* path, int32_t classID, const char* attribute);
    // Keeps the events in time order (after events of the same time).
    void AddEvent(const AnimationEvent& event);

    LegacyClipUserNode& GetLegacyUsers() { return m_LegacyUsers; }

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void ConvertOldLayout(TransferFunction& transfer);
    void NotifyClipChanged(bool destroyed);
    // Drops a read constant whose arrays do not fit its curve counts (one error naming the clip).
    void ValidateMuscleClip();

    LegacyClipUserNode m_LegacyUsers;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    bool m_Legacy;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    uint32_t m_MuscleClipSize;
    torvik::memory::ChainedAllocator m_ClipAllocator;
    torvik::ClipMuscleConstant* m_MuscleClip = nullptr;
    AnimationClipBindingConstant m_ClipBindingConstant;
    mutable std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};

// Fires the events passed while a time in the clip moved from `from` to `to` (clip seconds),
// forward (from < to, reverse false) or backward (from > to); a looping clip passes its events once
// per cycle. Each goes to FireAnimationEvent with the receiver.
void FireAnimationEvents(AnimationClip& clip, Component& receiver, float from, float to, bool reverse,
                         const void* stateInfo, const void* clipInfo);
// Calls the event's method on every script behaviour of the receiver's game object that has one
// (through the hooks the scripting layer installs). False when that game object is inactive.
bool FireAnimationEvent(AnimationEvent& event, Component& receiver, AnimationState* state, const void* stateInfo,
                        const void* clipInfo);

// What firing events needs of the script side, installed by the engine start-up (the scripting
// layer sits above the animation module). Without a table no script method is called.
struct AnimationScriptingHooks
{
    // Calls `event.functionName` on every script behaviour of `receiver`'s game object that has
    // such a method, with the argument its parameter asks for; logs the errors of unfit methods.
    void (*sendEvent)(AnimationEvent& event, Component& receiver) = nullptr;
    // Frees the handle that keeps a state's script object (AnimationState::GetScriptHandle).
    void (*releaseStateHandle)(uint32_t handle) = nullptr;
    // The binding registry's view of script behaviours: the instance identifier of the script a
    // behaviour runs; its script instance's memory and class (false without an instance); the
    // native class a field of the behaviour's script holds (-1 when it holds no engine object)
    // and the field's offset in the script instance; the instance identifier of the object in a
    // script object field, and storing one there (true when the field changed).
    int32_t (*behaviourScript)(Component& behaviour) = nullptr;
    bool (*scriptInstanceMemory)(Component& behaviour, void*& memory, int32_t& size,
                                 const void*& scriptClass) = nullptr;
    int32_t (*scriptFieldClassID)(Component& behaviour, const char* fieldName, uint32_t& offset) = nullptr;
    int32_t (*readObjectField)(const void* address) = nullptr;
    bool (*writeObjectField)(void* address, int32_t instanceID) = nullptr;
};
void SetAnimationScriptingHooks(const AnimationScriptingHooks* hooks);
const AnimationScriptingHooks* GetAnimationScriptingHooks();

void RegisterClass_AnimationClip();
