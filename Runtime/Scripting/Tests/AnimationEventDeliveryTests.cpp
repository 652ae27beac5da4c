// Animation events delivered to script behaviours: the argument each parameter kind receives,
// the error for methods that cannot take an event, and immediate destruction refused meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/AnimationEventDelivery.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace QE = QuellinEngine;
using scriptrt::Ref;

namespace Signals
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

enum class Flag : int32_t
{
    Red = 0,
    Blue = 7,
};
SCRIPT_ENUM(Flag, "Signals", Red, Blue);

class Listener : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Listener, QE::CodeBehaviour);

public:
    void Bare() { Log().push_back("bare"); }
    void Strength(float value) { Log().push_back("float:" + std::to_string(int(value * 10))); }
    void Count(int32_t value) { Log().push_back("int:" + std::to_string(value)); }
    void Label(Ref<System::String> value) { Log().push_back("string:" + value->ToUTF8()); }
    void Colour(Flag value) { Log().push_back("enum:" + std::to_string(int32_t(value))); }
    void Whole(Ref<QE::AnimationEvent> e)
    {
        Log().push_back("event:" + e->get_functionName()->ToUTF8() + ":" + std::to_string(e->get_intParameter()) + ":" +
                        e->get_stringParameter()->ToUTF8());
    }
    void Owner(Ref<QE::GameObject> go)
    {
        Log().push_back(go == nullptr ? "object:null" : "object:" + go->get_name()->ToUTF8());
    }
    void Two(int32_t, int32_t) { Log().push_back("two"); }
    void Fired(Ref<QE::AnimationEvent> e)
    {
        Log().push_back(std::string(e->get_isFiredByLegacy() ? "legacy" : "script") +
                        (e->get_animationState() != nullptr ? ":state" : ":none"));
        sender = e->get_animationState();
    }
    Ref<QE::AnimationState> sender;
    float speed;
    bool armed;
    int32_t crew;
    Ref<QE::GameObject> target;
    void Sink()
    {
        QE::Object::DestroyImmediate(Ref<QE::Object>(get_gameObject()));
        Log().push_back("sink");
    }
};
} // namespace Signals

SCRIPT_REFLECT(Signals::Listener, "Signals", SCRIPT_METHOD(Bare), SCRIPT_METHOD(Strength), SCRIPT_METHOD(Count),
               SCRIPT_METHOD(Label), SCRIPT_METHOD(Colour), SCRIPT_METHOD(Whole), SCRIPT_METHOD(Owner),
               SCRIPT_METHOD(Two), SCRIPT_METHOD(Fired), SCRIPT_METHOD(Sink), SCRIPT_FIELD(speed), SCRIPT_FIELD(armed),
               SCRIPT_FIELD(crew), SCRIPT_FIELD(target), SCRIPT_FIELD(sender, SCRIPT_NONSERIALIZED));

namespace
{
class AnimationEventDelivery : public BehaviourWorld
{
protected:
    void SetUp() override
    {
        BehaviourWorld::SetUp();
        Signals::Log().clear();
    }
    ::Component& Receiver(::GameObject& go)
    {
        AddScript(go, Signals::Listener::Class());
        return *go.GetTransformComponent();
    }
};

AnimationEvent Event(const char* name)
{
    AnimationEvent event;
    event.functionName = name;
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.data = "ahoy";
    return event;
}
} // namespace

TEST_F(AnimationEventDelivery, EachParameterKindGetsItsArgument)
{
    ::GameObject& go = MakeGameObject("mast");
    ::Component& receiver = Receiver(go);
    for (const char* name : {"Bare", "Strength", "Count", "Label", "Colour", "Whole", "Owner", "Missing"})
    {
        AnimationEvent event = Event(name);
        SendAnimationEventToScripts(event, receiver);
    }
    AnimationEvent withObject = Event("Owner");
    withObject.objectReferenceParameter = PPtr<Object>(go.GetInstanceID());
    SendAnimationEventToScripts(withObject, receiver);
    EXPECT_EQ(Signals::Log(), (std::vector<std::string>{"bare", "float:15", "int:7", "string:ahoy", "enum:7",
                                                        "event:Whole:7:ahoy", "object:null", "object:mast"}));
}

TEST_F(AnimationEventDelivery, UnfitMethodsAndObjectsAreNotCalled)
{
    ::GameObject& go = MakeGameObject("mast");
    ::Component& receiver = Receiver(go);
    LogRecorder log;
    AnimationEvent two = Event("Two");
    SendAnimationEventToScripts(two, receiver);
    // A Transform where the method takes a GameObject.
    AnimationEvent transform = Event("Owner");
    transform.objectReferenceParameter = PPtr<Object>(go.GetTransformComponent()->GetInstanceID());
    SendAnimationEventToScripts(transform, receiver);
    EXPECT_TRUE(Signals::Log().empty());
    EXPECT_EQ(log.Count("Failed to call AnimationEvent Two of class"), 1u);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent Owner of class"), 1u);
}

TEST_F(AnimationEventDelivery, ImmediateDestructionIsRefusedDuringTheCall)
{
    ::GameObject& go = MakeGameObject("mast");
    ::Component& receiver = Receiver(go);
    const int32_t id = go.GetInstanceID();
    LogRecorder log;
    AnimationEvent sink = Event("Sink");
    SendAnimationEventToScripts(sink, receiver);
    EXPECT_EQ(Signals::Log(), (std::vector<std::string>{"sink"}));
    EXPECT_EQ(::Object::IDToPointer(id), &go) << "the game object outlives the handler";
    EXPECT_EQ(GetExecutionRestrictions() & kDisableImmediateDestruction, 0u) << "restored after the call";
}

// Float curves of class 114 drive the float and bool fields of the script behaviour, and its
// enabled flag; fields of other types are not bound.
TEST_F(AnimationEventDelivery, ScriptFieldCurvesDriveTheFields)
{
    ::GameObject& go = MakeGameObject("mast");
    ::CodeBehaviour* behaviour = AddScript(go, Signals::Listener::Class());
    Ref<Signals::Listener> listener(reinterpret_cast<Signals::Listener*>(behaviour->GetInstance()));
    AnimationClip* clip = static_cast<AnimationClip*>(
        ::Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapClampHold);
    const struct
    {
        const char* attribute;
        float from, to;
    } curves[] = {{"speed", 0, 10}, {"armed", 0, 1}, {"crew", 0, 8}, {"m_Enabled", 1, 0}};
    for (const auto& c : curves)
    {
        FloatCurve& record = clip->AddFloatCurve("", 114, c.attribute);
        record.curve.AddKey(Keyframe(0.0f, c.from, c.to - c.from, c.to - c.from));
        record.curve.AddKey(Keyframe(1.0f, c.to, c.to - c.from, c.to - c.from));
    }
    clip->AwakeAfterLoad(0);
    Animation* animation = static_cast<Animation*>(AddComponentOfClass(go, 111));
    dynamic_array<PPtr<AnimationClip>> clips;
    clips.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(clips);
    AnimationState* state = animation->GetState(clip);
    state->SetLastGlobalTime(0.0);
    animation->CrossFade(state, 0.0f, 0, true);
    state->SetLastGlobalTime(0.0);
    animation->UpdateAnimation(0.25);
    EXPECT_NEAR(listener->speed, 2.5f, 1e-4f);
    EXPECT_TRUE(listener->armed);
    EXPECT_EQ(listener->crew, 0) << "an int field is not bound";
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_EQ(animation->GetBoundCurves()[2].type, 0u);
    animation->UpdateAnimation(1.0);
    EXPECT_FALSE(behaviour->GetEnabled());
    DestroyObjectChecked(clip, true);
}

// An event fired by a legacy state carries the state's one script object.
TEST_F(AnimationEventDelivery, LegacyEventsCarryTheStatesScriptObject)
{
    ::GameObject& go = MakeGameObject("mast");
    ::CodeBehaviour* behaviour = AddScript(go, Signals::Listener::Class());
    Ref<Signals::Listener> listener(reinterpret_cast<Signals::Listener*>(behaviour->GetInstance()));
    {
        AnimationState state;
        AnimationEvent event = Event("Fired");
        event.stateSender = &state;
        SendAnimationEventToScripts(event, *go.GetTransformComponent());
        Ref<QE::AnimationState> first = listener->sender;
        SendAnimationEventToScripts(event, *go.GetTransformComponent());
        EXPECT_EQ(first, listener->sender) << "the same object each time";
        EXPECT_NE(state.GetScriptHandle(), 0u);
    } // the state frees its handle
    AnimationEvent plain = Event("Fired");
    SendAnimationEventToScripts(plain, *go.GetTransformComponent());
    EXPECT_EQ(Signals::Log(), (std::vector<std::string>{"legacy:state", "legacy:state", "script:none"}));
}

// The binding registry's script tables: float and bool fields by their place in the script
// instance, fields holding engine objects as object references (kind 9) written and read by
// instance identifier; the tables go with an unload of unused assets and come back on use.
TEST_F(AnimationEventDelivery, ScriptTablesBindFieldsAndObjectReferences)
{
    namespace Registry = AnimationBindingRegistry;
    ::GameObject& go = MakeGameObject("mast");
    ::GameObject& other = MakeGameObject("flag");
    ::CodeBehaviour* behaviour = AddScript(go, Signals::Listener::Class());
    Ref<Signals::Listener> listener(reinterpret_cast<Signals::Listener*>(behaviour->GetInstance()));
    const int32_t script = behaviour->GetScript().GetInstanceID();
    const struct
    {
        const char* field;
        bool reference;
        int32_t answer, kind;
    } cases[] = {
        {"speed", false, kBoundFloat, 5}, {"armed", false, kBoundBool, 6}, {"target", true, 1, 9},
        {"target", false, kBoundNone, 0}, {"speed", true, kBoundNone, 0},  {"sender", true, kBoundNone, 0},
        {"crew", false, kBoundNone, 0},
    };
    for (const auto& c : cases)
    {
        const GenericBinding binding = Registry::CreateGenericBinding("", 114, script, c.field, c.reference);
        BoundCurve bound;
        EXPECT_EQ(Registry::BindScriptProperty(binding, go, bound), c.answer) << c.field << c.reference;
        EXPECT_EQ(bound.bindType, c.kind) << c.field << c.reference;
    }
    EXPECT_EQ(Registry::GetScriptTableCount(), 1u);

    BoundCurve speed, target;
    Registry::BindScriptProperty(Registry::CreateGenericBinding("", 114, script, "speed", false), go, speed);
    Registry::BindScriptProperty(Registry::CreateGenericBinding("", 114, script, "target", true), go, target);
    Registry::SetBoundFloatValue(speed, 7.5f);
    EXPECT_EQ(listener->speed, 7.5f);
    EXPECT_EQ(Registry::GetBoundFloatValue(speed), 7.5f);
    EXPECT_TRUE(Registry::SetBoundObjectReference(target, other.GetInstanceID()));
    EXPECT_FALSE(Registry::SetBoundObjectReference(target, other.GetInstanceID()));
    ASSERT_NE(listener->target, nullptr);
    EXPECT_EQ(Registry::GetBoundObjectReference(target), other.GetInstanceID());
    Registry::SetBoundObjectReference(target, 0);
    EXPECT_EQ(listener->target, nullptr);

    // A binding naming another script binds nothing.
    BoundCurve none;
    EXPECT_EQ(
        Registry::BindScriptProperty(Registry::CreateGenericBinding("", 114, script + 1000, "speed", false), go, none),
        kBoundNone);

    GetGlobalCallbacks().didUnloadUnusedAssets.Invoke();
    EXPECT_EQ(Registry::GetScriptTableCount(), 0u);
    Registry::BindScriptProperty(Registry::CreateGenericBinding("", 114, script, "armed", false), go, speed);
    EXPECT_EQ(Registry::GetScriptTableCount(), 1u);
    EXPECT_EQ(speed.bindType, 6);
}
