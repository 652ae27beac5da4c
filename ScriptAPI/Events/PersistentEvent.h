#pragma once
// Persistent events: multicast events a script class exposes as a serialized field. Stored
// listeners (a target object, a method name, a mode and an optional stored argument) come from the
// scene or prefab data; runtime listeners are added by code. Invoke calls the stored ones first,
// in stored order, then the runtime ones in the order they were added.
//
//   class FireButton : public QuellinEngine::CodeBehaviour {
//     Ref<PersistentEvent1<int32_t>> onFire;                       // "PersistentEvent`1", serialized
//     void Awake() { onFire->AddListener(scriptrt::Bind<&FireButton::Log>(this)); }
//   };
//   onFire->Invoke(7);      // stored listeners, then runtime ones; an exception stops the walk
//
// Stored listeners become calls lazily: at the first Invoke and at the first Invoke after each
// deserialization, by looking their methods up through reflection. A destroyed target is skipped
// at each call. Generic classes take their arity as a suffix where the non-generic form shares the
// name (ListenerCall, ListenerCall1<T0> ...); all are registered under their managed names.
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine::Events
{

// How a stored listener's method is called. Other values make the listener inert.
enum class SerializedListenerMode : int32_t
{
    EventDefined = 0, // the event's own arguments
    Void = 1,
    Object = 2, // the stored engine object, of the stored type or null
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// Whether a stored listener is called: anything but Off is.
enum class ListenerCallState : int32_t
{
    Off = 0,
    Always = 1,
    RuntimeOnly = 2,
};
SCRIPT_ENUM(SerializedListenerMode, "QuellinEngine.Events", EventDefined, Void, Object, Int, Float, String, Bool);
SCRIPT_ENUM(ListenerCallState, "QuellinEngine.Events", Off, Always, RuntimeOnly);

const scriptrt::ClassInfo* ListenerCallDefinition1();
const scriptrt::ClassInfo* ListenerCallDefinition2();
const scriptrt::ClassInfo* ListenerCallDefinition3();
const scriptrt::ClassInfo* ListenerCallDefinition4();
const scriptrt::ClassInfo* CachedListenerCallDefinition();
const scriptrt::ClassInfo* PersistentEventDefinition1();
const scriptrt::ClassInfo* PersistentEventDefinition2();
const scriptrt::ClassInfo* PersistentEventDefinition3();
const scriptrt::ClassInfo* PersistentEventDefinition4();

class PersistentEventBase;
class ListenerCallList;

// The stored argument of a listener (one field per mode).
class ListenerArguments : public System::Object, public ISerializationCallbackReceiver
{
    SCRIPT_CLASS(ListenerArguments, System::Object);

public:
    void ctor() {}
    Ref<QuellinEngine::Object> get_objectArgument() { return m_ObjectArgument; }
    Ref<System::String> get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    Ref<System::String> get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }

    // Both cut ", Version=...", ", Culture=..." and ", PublicKeyToken=..." from the type name.
    void OnBeforeSerialize() override { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() override { TidyAssemblyTypeName(); }

    // Editing, for tools and tests (the stored data is normally authored).
    void SetObjectArgument(Ref<QuellinEngine::Object> value, Ref<System::String> typeName)
    {
        m_ObjectArgument = value;
        m_ObjectArgumentAssemblyTypeName = typeName;
    }
    void set_intArgument(int32_t v) { m_IntArgument = v; }
    void set_floatArgument(float v) { m_FloatArgument = v; }
    void set_stringArgument(Ref<System::String> v) { m_StringArgument = v; }
    void set_boolArgument(bool v) { m_BoolArgument = v; }

private:
    friend struct scriptrt::Reflect<ListenerArguments>;
    void TidyAssemblyTypeName();

    Ref<QuellinEngine::Object> m_ObjectArgument;
    Ref<System::String> m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    Ref<System::String> m_StringArgument;
    bool m_BoolArgument;
};

class BaseListenerCall;

// One stored listener.
class SerializedListener : public System::Object
{
    SCRIPT_CLASS(SerializedListener, System::Object);

public:
    // Mode EventDefined, empty arguments, call state RuntimeOnly.
    void ctor();
    Ref<QuellinEngine::Object> get_target() { return m_Target; }
    Ref<System::String> get_methodName() { return m_MethodName; }
    SerializedListenerMode get_mode() { return m_Mode; }
    Ref<ListenerArguments> get_arguments() { return m_Arguments; }
    ListenerCallState get_callState() { return m_CallState; }

    // A live target and a method name.
    bool IsValid();
    // The call `owner` makes of this listener, or null (off, method not found, unknown mode).
    Ref<BaseListenerCall> GetRuntimeCall(Ref<PersistentEventBase> owner);
    // An Object-mode call: the stored object when it is of the stored type (or null or destroyed),
    // else null.
    static Ref<BaseListenerCall> GetObjectCall(Ref<QuellinEngine::Object> target,
                                               Ref<System::Reflection::MethodInfo> method,
                                               Ref<ListenerArguments> arguments);

    void Set(Ref<QuellinEngine::Object> target, Ref<System::String> methodName, SerializedListenerMode mode,
             ListenerCallState state)
    {
        m_Target = target;
        m_MethodName = methodName;
        m_Mode = mode;
        m_CallState = state;
    }

private:
    friend struct scriptrt::Reflect<SerializedListener>;
    Ref<QuellinEngine::Object> m_Target;
    Ref<System::String> m_MethodName;
    SerializedListenerMode m_Mode;
    Ref<ListenerArguments> m_Arguments;
    ListenerCallState m_CallState;
};

// The stored listeners of one event, in order.
class SerializedListenerGroup : public System::Object
{
    SCRIPT_CLASS(SerializedListenerGroup, System::Object);

public:
    void ctor();
    Ref<System::Collections::Generic::List<Ref<SerializedListener>>> get_listeners() { return m_Calls; }
    // Appends the calls of the valid listeners that yield one, in order; the rest are skipped.
    void Initialize(Ref<ListenerCallList> calls, Ref<PersistentEventBase> owner);

private:
    friend struct scriptrt::Reflect<SerializedListenerGroup>;
    Ref<System::Collections::Generic::List<Ref<SerializedListener>>> m_Calls;
};

// One callable listener.
class BaseListenerCall : public System::Object
{
    SCRIPT_CLASS(BaseListenerCall, System::Object);

public:
    void ctor() {}
    // Only checks: a null target or method raises ArgumentNullException.
    void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    virtual void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args) = 0;
    // Whether this call wraps `method` on `target` (same object).
    virtual bool Find(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) = 0;
    // Whether this call's callback stands for `callback` (RemoveListener's test).
    virtual bool Wraps(Ref<System::Delegate> callback) = 0;
    // A static method or a non-engine target: yes; an engine object: while it is alive. A null
    // callback raises NullReferenceException.
    static bool AllowInvoke(Ref<System::Delegate> callback);
    // Whether the callback's target is an engine object (whose liveness AllowInvoke tests).
    static bool HasEngineTarget(const Ref<System::Delegate>& callback);
    // Nothing for null or a T; otherwise ArgumentException naming the argument's type and T.
    template<class T>
    static void ThrowOnInvalidArg(Ref<System::Object> arg)
    {
        const scriptrt::ClassInfo* klass = scriptrt::ClassOf<T>();
        if (arg.object() && arg->GetClassInfo() != klass) // null and exact matches need no more
            ThrowOnInvalidArgOfClass(arg, klass);
    }
    static void ThrowOnInvalidArgOfClass(Ref<System::Object> arg, const scriptrt::ClassInfo* klass);
    // ArgumentException for an argument array of the wrong length (null counts as empty).
    static void CheckArgumentCount(const Ref<scriptrt::Array<Ref<System::Object>>>& args, int32_t expected)
    {
        if (!args.object() || args->get_Length() != expected)
            RaiseArgumentCount(args, expected);
    }
    [[noreturn]] static void RaiseArgumentCount(const Ref<scriptrt::Array<Ref<System::Object>>>& args,
                                                int32_t expected);

protected:
    static bool SameCall(const Ref<System::Delegate>& callback, const Ref<System::Object>& target,
                         const Ref<System::Reflection::MethodInfo>& method);
    static bool SameCallback(const Ref<System::Delegate>& stored, const Ref<System::Delegate>& callback);
    // The callback of delegate class `klass` for `method` on `target` (CreateDelegate's checks).
    static Ref<System::Delegate> MakeCallback(const scriptrt::ClassInfo* klass, Ref<System::Object> target,
                                              Ref<System::Reflection::MethodInfo> method);
};

namespace detail
{
// An element of an argument array as T: unboxed for value types (null raises
// NullReferenceException), as it stands for references.
template<class T>
T ArgumentAs(const Ref<System::Object>& o)
{
    if constexpr (scriptrt::detail::IsRef<T>::value)
        return scriptrt::FromObject<typename T::element_type>(o.object());
    else
    {
        if (!o)
            scriptrt::RaiseNullReference();
        if (o->GetClassInfo() == scriptrt::ClassOf<T>())
        {
            T value;
            std::memcpy(&value, scriptrt::UnboxAddress(o.object()), sizeof(T));
            return value;
        }
        return scriptrt::Unbox<T>(o);
    }
}
} // namespace detail

// The parameterless call.
class ListenerCall : public BaseListenerCall
{
    SCRIPT_CLASS(ListenerCall, BaseListenerCall);

public:
    void ctor(Ref<EventAction> callback) { Delegate = callback; }
    void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    void add_Delegate(Ref<EventAction> value) { scriptrt::EventAdd(Delegate, value); }
    void remove_Delegate(Ref<EventAction> value) { scriptrt::EventRemove(Delegate, value); }
    // The arguments are ignored.
    void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args) override;
    // Whether the callback's target is an engine object is asked once per callback.
    void Invoke()
    {
        EventAction* callback = Delegate.get();
        if (!callback)
            scriptrt::RaiseNullReference();
        if (callback != m_CheckedCallback.get())
        {
            m_CheckedCallback = Delegate;
            m_EngineTarget = HasEngineTarget(Delegate);
        }
        if (!m_EngineTarget || AllowInvoke(Delegate))
            callback->Invoke();
    }
    bool Find(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) override
    {
        return SameCall(Delegate, target, method);
    }
    bool Wraps(Ref<System::Delegate> callback) override { return SameCallback(Delegate, callback); }

private:
    friend struct scriptrt::Reflect<ListenerCall>;
    Ref<EventAction> Delegate;
    Ref<EventAction> m_CheckedCallback; // the callback m_EngineTarget describes
    bool m_EngineTarget;
};

// The typed calls: the argument array must hold one element per type argument, each null or of
// its type; then the callback runs while AllowInvoke says so.
#define QUELLIN_LISTENER_CALL(N, TEMPLATE_PARAMS, TYPES, CHECKS, CALL_ARGS)                              \
    template<TEMPLATE_PARAMS>                                                                            \
    class ListenerCall##N : public BaseListenerCall                                                      \
    {                                                                                                    \
        SCRIPT_CLASS_TEMPLATE(ListenerCall##N, BaseListenerCall);                                        \
        SCRIPT_REFLECT_TEMPLATE_IN(SCRIPTRT_IMAGE, "QuellinEngine.Events", "ListenerCall`" #N,           \
                                   &ListenerCallDefinition##N, (TYPES), SCRIPT_PRIVATE_FIELD(Delegate),  \
                                   SCRIPT_PRIVATE_FIELD(m_CheckedCallback, SCRIPT_NONSERIALIZED),        \
                                   SCRIPT_PRIVATE_FIELD(m_EngineTarget, SCRIPT_NONSERIALIZED));          \
                                                                                                         \
    public:                                                                                              \
        using Callback = EventAction##N<TYPES>;                                                          \
        void ctor(Ref<Callback> callback) { Delegate = callback; }                                       \
        void ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)                \
        {                                                                                                \
            BaseListenerCall::ctor(target, method);                                                      \
            add_Delegate(scriptrt::Cast<Callback>(MakeCallback(Callback::Class(), target, method)));     \
        }                                                                                                \
        /* A callback built without CreateDelegate's signature check (the caller has checked). */        \
        void SetUncheckedCallback(Ref<Callback> callback) { Delegate = callback; }                       \
        /* The event's own arguments, unboxed: what Invoke(args) does with a checked array. */           \
        /* Whether the callback's target is an engine object is asked once per callback. */              \
        template<class... V>                                                                             \
        void InvokeValues(const V&... values)                                                            \
        {                                                                                                \
            Callback* callback = Delegate.get();                                                         \
            if (__builtin_expect(callback && callback == m_CheckedCallback.get() && !m_EngineTarget, 1)) \
                return callback->Invoke(values...);                                                      \
            if (!callback)                                                                               \
                scriptrt::RaiseNullReference();                                                          \
            if (callback != m_CheckedCallback.get())                                                     \
            {                                                                                            \
                m_CheckedCallback = Delegate;                                                            \
                m_EngineTarget = HasEngineTarget(Delegate);                                              \
            }                                                                                            \
            if (!m_EngineTarget || AllowInvoke(Delegate))                                                \
                callback->Invoke(values...);                                                             \
        }                                                                                                \
        void add_Delegate(Ref<Callback> value) { scriptrt::EventAdd(Delegate, value); }                  \
        void remove_Delegate(Ref<Callback> value) { scriptrt::EventRemove(Delegate, value); }            \
        void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args) override                             \
        {                                                                                                \
            CheckArgumentCount(args, N);                                                                 \
            CHECKS;                                                                                      \
            if (AllowInvoke(Delegate))                                                                   \
                Delegate->Invoke(CALL_ARGS);                                                             \
        }                                                                                                \
        bool Find(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) override       \
        {                                                                                                \
            return SameCall(Delegate, target, method);                                                   \
        }                                                                                                \
        bool Wraps(Ref<System::Delegate> callback) override { return SameCallback(Delegate, callback); } \
                                                                                                         \
    protected:                                                                                           \
        Ref<Callback> Delegate;                                                                          \
                                                                                                         \
    private:                                                                                             \
        Ref<Callback> m_CheckedCallback; /* the callback m_EngineTarget describes */                     \
        bool m_EngineTarget;                                                                             \
    }

#define QUELLIN_COMMA ,
#define QUELLIN_ARG(T, i) detail::ArgumentAs<T>((*args)[i])
#define QUELLIN_CHECK(T, i) ThrowOnInvalidArg<T>((*args)[i])

QUELLIN_LISTENER_CALL(1, class T0, T0, QUELLIN_CHECK(T0, 0), QUELLIN_ARG(T0, 0));
QUELLIN_LISTENER_CALL(2, class T0 QUELLIN_COMMA class T1, T0 QUELLIN_COMMA T1, QUELLIN_CHECK(T0, 0);
                      QUELLIN_CHECK(T1, 1), QUELLIN_ARG(T0, 0) QUELLIN_COMMA QUELLIN_ARG(T1, 1));
QUELLIN_LISTENER_CALL(3, class T0 QUELLIN_COMMA class T1 QUELLIN_COMMA class T2, T0 QUELLIN_COMMA T1 QUELLIN_COMMA T2,
                      QUELLIN_CHECK(T0, 0);
                      QUELLIN_CHECK(T1, 1); QUELLIN_CHECK(T2, 2), QUELLIN_ARG(T0, 0) QUELLIN_COMMA QUELLIN_ARG(T1, 1)
                                                                      QUELLIN_COMMA QUELLIN_ARG(T2, 2));
QUELLIN_LISTENER_CALL(4, class T0 QUELLIN_COMMA class T1 QUELLIN_COMMA class T2 QUELLIN_COMMA class T3,
                      T0 QUELLIN_COMMA T1 QUELLIN_COMMA T2 QUELLIN_COMMA T3, QUELLIN_CHECK(T0, 0);
                      QUELLIN_CHECK(T1, 1); QUELLIN_CHECK(T2, 2);
                      QUELLIN_CHECK(T3, 3), QUELLIN_ARG(T0, 0) QUELLIN_COMMA QUELLIN_ARG(T1, 1)
                                                QUELLIN_COMMA QUELLIN_ARG(T2, 2) QUELLIN_COMMA QUELLIN_ARG(T3, 3));

// A one-argument call with a stored argument, boxed once at construction; the event's own
// arguments are ignored. The Object-mode call is CachedListenerCall<Ref<QuellinEngine::Object>>,
// keeping the stored type as data, since generics are never closed over a run-time type.
template<class T>
class CachedListenerCall : public ListenerCall1<T>
{
    SCRIPT_CLASS_TEMPLATE(CachedListenerCall, ListenerCall1<T>);
    SCRIPT_REFLECT_TEMPLATE_IN(SCRIPTRT_IMAGE, "QuellinEngine.Events", "CachedListenerCall`1",
                               &CachedListenerCallDefinition, (T), SCRIPT_PRIVATE_FIELD(m_Arg1),
                               SCRIPT_PRIVATE_FIELD(m_ArgumentType));

public:
    void ctor(Ref<QuellinEngine::Object> target, Ref<System::Reflection::MethodInfo> method, T argument)
    {
        m_Arg1 = scriptrt::Array<Ref<System::Object>>::New(1);
        ListenerCall1<T>::ctor(Ref<System::Object>(target), method);
        (*m_Arg1)[0] = scriptrt::ToObjectArgument(argument);
        m_ArgumentType = Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<T>()));
    }
    void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args) override { ListenerCall1<T>::Invoke(m_Arg1); }
    Ref<System::Type> get_ArgumentType() { return m_ArgumentType; }

private:
    template<class>
    friend struct scriptrt::Reflect;
    friend class SerializedListener;
    Ref<scriptrt::Array<Ref<System::Object>>> m_Arg1;
    Ref<System::Type> m_ArgumentType;
};

// The call lists of an event: stored-listener calls, runtime calls, and the list Invoke walks.
class ListenerCallList : public System::Object
{
    SCRIPT_CLASS(ListenerCallList, System::Object);

public:
    void ctor();
    void AddPersistentListenerCall(Ref<BaseListenerCall> call);
    void AddListener(Ref<BaseListenerCall> call);
    // Removes every runtime call that Find(target, method) names.
    void RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method);
    // Removes every runtime call wrapping `callback`.
    void RemoveListener(Ref<System::Delegate> callback);
    void ClearPersistent();
    // Persistent calls, then runtime calls; the count is read again before each call, and an
    // exception leaves at once.
    void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args);
    // The walk Invoke makes, for callers that pass arguments their own way: prepare once, then
    // read the count again before each call.
    void PrepareWalk()
    {
        if (m_NeedsUpdate) // inline: the usual walk finds the list built
            RebuildWalk();
    }
    int32_t get_WalkCount() { return m_ExecutingCalls->get_Count(); }
    BaseListenerCall* WalkAt(int32_t i) { return (*m_ExecutingCalls)[i].get(); }
    using CallList = System::Collections::Generic::List<Ref<BaseListenerCall>>;
    // The walk list itself (rebuilt in place: the same object for the list's life).
    CallList* Walk() { return m_ExecutingCalls.get(); }
    int32_t get_Count() { return m_PersistentCalls->get_Count() + m_RuntimeCalls->get_Count(); }

private:
    friend struct scriptrt::Reflect<ListenerCallList>;
    void RebuildWalk();
    Ref<CallList> m_PersistentCalls;
    Ref<CallList> m_RuntimeCalls;
    Ref<CallList> m_ExecutingCalls;
    bool m_NeedsUpdate;
};

class PersistentEventBase : public System::Object, public ISerializationCallbackReceiver
{
    SCRIPT_CLASS(PersistentEventBase, System::Object);

public:
    void ctor();
    Ref<System::String> ToString() override;
    virtual Ref<System::Reflection::MethodInfo> FindMethod_Impl(Ref<System::String> name,
                                                                Ref<System::Object> target) = 0;
    virtual Ref<BaseListenerCall> GetDelegate(Ref<System::Object> target,
                                              Ref<System::Reflection::MethodInfo> method) = 0;

    void AddCall(Ref<BaseListenerCall> call) { m_Calls->AddListener(call); }
    void RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
    {
        m_Calls->RemoveListener(target, method);
    }
    // Rebuilds the stored-listener calls when dirty, then walks the lists.
    void Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args);

    Ref<System::Reflection::MethodInfo> FindMethod(Ref<SerializedListener> listener);
    Ref<System::Reflection::MethodInfo> FindMethod(Ref<System::String> name, Ref<System::Object> target,
                                                   SerializedListenerMode mode, Ref<System::Type> argumentType);
    // The instance method `name` with exactly these parameter types, declared on the target's
    // class or a base (public or not; a base's private methods only on that base); static methods
    // never. A null target raises NullReferenceException.
    static Ref<System::Reflection::MethodInfo> GetValidMethodInfo(
        Ref<System::Object> target, Ref<System::String> name, Ref<scriptrt::Array<Ref<System::Type>>> argumentTypes);

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void DirtySerializedListeners();
    void RebuildSerializedListenersIfNeeded()
    {
        if (m_CallsDirty) // inline: the usual Invoke finds the calls built
            RebuildSerializedListeners();
    }

    Ref<SerializedListenerGroup> get_persistentListeners() { return m_PersistentCalls; }
    Ref<ListenerCallList> get_calls() { return m_Calls; }

protected:
    // For the runtime-listener forms: RemoveListener(callback) of the concrete events.
    void RemoveCallback(Ref<System::Delegate> callback) { m_Calls->RemoveListener(callback); }

private:
    friend struct scriptrt::Reflect<PersistentEventBase>;
    void RebuildSerializedListeners();
    Ref<ListenerCallList> m_Calls;
    Ref<SerializedListenerGroup> m_PersistentCalls;
    Ref<System::String> m_TypeName;
    bool m_CallsDirty;
};

// The object type a stored listener's argument type name names, or QuellinEngine.Object: the name
// is tried in the engine's image first, then as it stands.
Ref<System::Type> ResolveArgumentType(Ref<System::String> typeName);

class PersistentEvent : public PersistentEventBase
{ // "PersistentEvent"
    SCRIPT_CLASS(PersistentEvent, PersistentEventBase);

public:
    void ctor();
    void AddListener(Ref<EventAction> call) { AddCall(GetDelegate(call)); }
    void RemoveListener(Ref<EventAction> call) { RemoveCallback(call); }
    // Allocates nothing once the calls are built.
    void Invoke() { PersistentEventBase::Invoke(m_InvokeArray); }
    Ref<System::Reflection::MethodInfo> FindMethod_Impl(Ref<System::String> name, Ref<System::Object> target) override;
    Ref<BaseListenerCall> GetDelegate(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method) override;
    static Ref<BaseListenerCall> GetDelegate(Ref<EventAction> action);
    using PersistentEventBase::RemoveListener;

private:
    friend struct scriptrt::Reflect<PersistentEvent>;
    Ref<scriptrt::Array<Ref<System::Object>>> m_InvokeArray;
};

namespace detail
{
template<class... T>
Ref<scriptrt::Array<Ref<System::Type>>> TypesOf()
{
    const auto classes = scriptrt::detail::ClassesOf<T...>();
    auto types = scriptrt::Array<Ref<System::Type>>::New(int64_t(sizeof...(T)));
    for (size_t i = 0; i < sizeof...(T); ++i)
        (*types)[int64_t(i)] = Ref<System::Type>(scriptrt::ClassGetTypeObject(classes[i]));
    return types;
}
// Whether every argument is a number or an enum: boxed on the way into an argument array, and
// free of references, so the event may keep a copy outside the array.
template<class... T>
inline constexpr bool AllValues = ((std::is_arithmetic_v<T> || std::is_enum_v<T>)&&...);

template<class... T>
void BoxInto(scriptrt::Array<Ref<System::Object>>& slots, const std::tuple<T...>& values)
{
    std::apply(
        [&slots](const T&... v) {
            int64_t i = 0;
            ((slots[i++] = scriptrt::ToObjectArgument(v)), ...);
        },
        values);
}
} // namespace detail

#define QUELLIN_PERSISTENT_EVENT(N, TEMPLATE_PARAMS, TYPES, PARAMS, STORE, FIELDS, FIELD_REGS, ASSIGN, TIE)   \
    template<TEMPLATE_PARAMS>                                                                                 \
    class PersistentEvent##N : public PersistentEventBase                                                     \
    {                                                                                                         \
        SCRIPT_CLASS_TEMPLATE(PersistentEvent##N, PersistentEventBase);                                       \
        SCRIPT_REFLECT_TEMPLATE_IN(SCRIPTRT_IMAGE, "QuellinEngine.Events", "PersistentEvent`" #N,             \
                                   &PersistentEventDefinition##N, (TYPES),                                    \
                                   SCRIPT_PRIVATE_FIELD(m_InvokeArray, SCRIPT_NONSERIALIZED), FIELD_REGS,     \
                                   SCRIPT_PRIVATE_FIELD(m_CurrentBoxed, SCRIPT_NONSERIALIZED), SCRIPT_CTOR(), \
                                   SCRIPT_SERIALIZABLE);                                                      \
                                                                                                              \
    public:                                                                                                   \
        using Callback = EventAction##N<TYPES>;                                                               \
        using Call = ListenerCall##N<TYPES>;                                                                  \
        void ctor() { m_InvokeArray = scriptrt::Array<Ref<System::Object>>::New(N); }                         \
        void AddListener(Ref<Callback> call) { AddCall(GetDelegate(call)); }                                  \
        void RemoveListener(Ref<Callback> call) { RemoveCallback(call); }                                     \
        using PersistentEventBase::RemoveListener;                                                            \
        /* Value-type arguments are boxed into the event's one argument array. */                             \
        void Invoke(PARAMS)                                                                                   \
        {                                                                                                     \
            if constexpr (detail::AllValues<TYPES>)                                                           \
            {                                                                                                 \
                ASSIGN;                                                                                       \
                m_CurrentBoxed = false;                                                                       \
                InvokeCurrent();                                                                              \
            }                                                                                                 \
            else                                                                                              \
            {                                                                                                 \
                auto& slots = *m_InvokeArray;                                                                 \
                STORE;                                                                                        \
                PersistentEventBase::Invoke(m_InvokeArray);                                                   \
            }                                                                                                 \
        }                                                                                                     \
        Ref<System::Reflection::MethodInfo> FindMethod_Impl(Ref<System::String> name,                         \
                                                            Ref<System::Object> target) override              \
        {                                                                                                     \
            return GetValidMethodInfo(target, name, detail::TypesOf<TYPES>());                                \
        }                                                                                                     \
        Ref<BaseListenerCall> GetDelegate(Ref<System::Object> target,                                         \
                                          Ref<System::Reflection::MethodInfo> method) override                \
        {                                                                                                     \
            return Call::New(target, method);                                                                 \
        }                                                                                                     \
        static Ref<BaseListenerCall> GetDelegate(Ref<Callback> action) { return Call::New(action); }          \
                                                                                                              \
    private:                                                                                                  \
        template<class>                                                                                       \
        friend struct scriptrt::Reflect;                                                                      \
        /* The walk of number and enum arguments: the built-in typed calls take the current values as they    \
           stand (a nested Invoke replaces them, as it replaces the array's boxes); the array is boxed        \
           only for a call of another class, once per Invoke. Inlined into Invoke, with the rare paths        \
           kept out of line, so a call goes from the walk straight to the callback. */                        \
        __attribute__((always_inline)) void InvokeCurrent()                                                   \
        {                                                                                                     \
            RebuildSerializedListenersIfNeeded();                                                             \
            ListenerCallList* calls = get_calls().get();                                                      \
            calls->PrepareWalk();                                                                             \
            /* The walk list is rebuilt in place, so it is one object for the whole walk. */                  \
            ListenerCallList::CallList* walk = calls->Walk();                                                 \
            const scriptrt::ClassInfo* typed = Call::Class();                                                 \
            for (int32_t i = 0; i < walk->get_Count(); ++i)                                                   \
            {                                                                                                 \
                BaseListenerCall* call = (*walk)[i].get();                                                    \
                if (__builtin_expect(call && call->GetClassInfo() == typed, 1))                               \
                    std::apply([call](const auto&... v) { static_cast<Call*>(call)->InvokeValues(v...); },    \
                               std::tie(TIE));                                                                \
                else                                                                                          \
                    InvokeWithArray(call);                                                                    \
            }                                                                                                 \
        }                                                                                                     \
        /* A call of another class takes the argument array, boxed once per Invoke. */                        \
        __attribute__((noinline)) void InvokeWithArray(BaseListenerCall* call)                                \
        {                                                                                                     \
            if (!m_CurrentBoxed)                                                                              \
            {                                                                                                 \
                detail::BoxInto(*m_InvokeArray, std::tie(TIE));                                               \
                m_CurrentBoxed = true;                                                                        \
            }                                                                                                 \
            if (!call)                                                                                        \
                scriptrt::RaiseNullReference();                                                               \
            call->Invoke(m_InvokeArray);                                                                      \
        }                                                                                                     \
        Ref<scriptrt::Array<Ref<System::Object>>> m_InvokeArray;                                              \
        FIELDS                                                                                                \
        bool m_CurrentBoxed;                                                                                  \
    }

QUELLIN_PERSISTENT_EVENT(1, class T0, T0, T0 arg0, slots[0] = scriptrt::ToObjectArgument(arg0), T0 m_Arg0;
                         , SCRIPT_PRIVATE_FIELD(m_Arg0, SCRIPT_NONSERIALIZED), m_Arg0 = arg0, m_Arg0);
QUELLIN_PERSISTENT_EVENT(2, class T0 QUELLIN_COMMA class T1, T0 QUELLIN_COMMA T1, T0 arg0 QUELLIN_COMMA T1 arg1,
                         slots[0] = scriptrt::ToObjectArgument(arg0);
                         slots[1] = scriptrt::ToObjectArgument(arg1), T0 m_Arg0; T1 m_Arg1;
                         ,
                         SCRIPT_PRIVATE_FIELD(m_Arg0, SCRIPT_NONSERIALIZED)
                             QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg1, SCRIPT_NONSERIALIZED),
                         m_Arg0 = arg0;
                         m_Arg1 = arg1, m_Arg0 QUELLIN_COMMA m_Arg1);
QUELLIN_PERSISTENT_EVENT(3, class T0 QUELLIN_COMMA class T1 QUELLIN_COMMA class T2,
                         T0 QUELLIN_COMMA T1 QUELLIN_COMMA T2, T0 arg0 QUELLIN_COMMA T1 arg1 QUELLIN_COMMA T2 arg2,
                         slots[0] = scriptrt::ToObjectArgument(arg0);
                         slots[1] = scriptrt::ToObjectArgument(arg1);
                         slots[2] = scriptrt::ToObjectArgument(arg2), T0 m_Arg0; T1 m_Arg1; T2 m_Arg2;
                         ,
                         SCRIPT_PRIVATE_FIELD(m_Arg0, SCRIPT_NONSERIALIZED)
                             QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg1, SCRIPT_NONSERIALIZED)
                                 QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg2, SCRIPT_NONSERIALIZED),
                         m_Arg0 = arg0;
                         m_Arg1 = arg1; m_Arg2 = arg2, m_Arg0 QUELLIN_COMMA m_Arg1 QUELLIN_COMMA m_Arg2);
QUELLIN_PERSISTENT_EVENT(4, class T0 QUELLIN_COMMA class T1 QUELLIN_COMMA class T2 QUELLIN_COMMA class T3,
                         T0 QUELLIN_COMMA T1 QUELLIN_COMMA T2 QUELLIN_COMMA T3,
                         T0 arg0 QUELLIN_COMMA T1 arg1 QUELLIN_COMMA T2 arg2 QUELLIN_COMMA T3 arg3,
                         slots[0] = scriptrt::ToObjectArgument(arg0);
                         slots[1] = scriptrt::ToObjectArgument(arg1); slots[2] = scriptrt::ToObjectArgument(arg2);
                         slots[3] = scriptrt::ToObjectArgument(arg3), T0 m_Arg0; T1 m_Arg1; T2 m_Arg2; T3 m_Arg3;
                         ,
                         SCRIPT_PRIVATE_FIELD(m_Arg0, SCRIPT_NONSERIALIZED)
                             QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg1, SCRIPT_NONSERIALIZED)
                                 QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg2, SCRIPT_NONSERIALIZED)
                                     QUELLIN_COMMA SCRIPT_PRIVATE_FIELD(m_Arg3, SCRIPT_NONSERIALIZED),
                         m_Arg0 = arg0;
                         m_Arg1 = arg1; m_Arg2 = arg2;
                         m_Arg3 = arg3, m_Arg0 QUELLIN_COMMA m_Arg1 QUELLIN_COMMA m_Arg2 QUELLIN_COMMA m_Arg3);

#undef QUELLIN_LISTENER_CALL
#undef QUELLIN_PERSISTENT_EVENT
#undef QUELLIN_ARG
#undef QUELLIN_CHECK
#undef QUELLIN_COMMA

} // namespace QuellinEngine::Events
