#include "ScriptAPI/Events/PersistentEvent.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
namespace E = QuellinEngine::Events;
using FormerName = QuellinEngine::Serialization::FormerlySerializedAsAttribute;

// ---- Generic definitions ----

namespace
{
using scriptrt::ClassBuilder;
using scriptrt::ClassInfo;

constinit ClassInfo g_eventAction[4]{};
constinit ClassInfo g_listenerCall[4]{};
constinit ClassInfo g_persistentEvent[4]{};
constinit ClassInfo g_cachedListenerCall{};

enum Family
{
    kEventAction,
    kListenerCall,
    kPersistentEvent,
    kCachedListenerCall,
};

// The open record of family F at arity N (1..4).
template<Family F, int N>
void BuildDefinition(ClassBuilder& b)
{
    static constexpr const char* kNames[4][4] = {
        {"EventAction`1", "EventAction`2", "EventAction`3", "EventAction`4"},
        {"ListenerCall`1", "ListenerCall`2", "ListenerCall`3", "ListenerCall`4"},
        {"PersistentEvent`1", "PersistentEvent`2", "PersistentEvent`3", "PersistentEvent`4"},
        {"CachedListenerCall`1", "", "", ""},
    };
    ClassInfo* storage = F == kEventAction       ? &g_eventAction[N - 1]
                         : F == kListenerCall    ? &g_listenerCall[N - 1]
                         : F == kPersistentEvent ? &g_persistentEvent[N - 1]
                                                 : &g_cachedListenerCall;
    scriptrt::ClassGetter parent = F == kEventAction       ? &System::MulticastDelegate::Class
                                   : F == kPersistentEvent ? &E::PersistentEventBase::Class
                                                           : &E::BaseListenerCall::Class;
    scriptrt::BuildGenericDefinition(b, storage, "QuellinEngine.Events", kNames[F][N - 1], SCRIPTRT_IMAGE, parent);
}

#define QUELLIN_DEFINITION(STORAGE, F, N) \
    scriptrt::Registrar SCRIPTRT_CAT(g_definition_, __COUNTER__)(&STORAGE, &BuildDefinition<F, N>, SCRIPTRT_IMAGE)

QUELLIN_DEFINITION(g_eventAction[0], kEventAction, 1);
QUELLIN_DEFINITION(g_eventAction[1], kEventAction, 2);
QUELLIN_DEFINITION(g_eventAction[2], kEventAction, 3);
QUELLIN_DEFINITION(g_eventAction[3], kEventAction, 4);
QUELLIN_DEFINITION(g_listenerCall[0], kListenerCall, 1);
QUELLIN_DEFINITION(g_listenerCall[1], kListenerCall, 2);
QUELLIN_DEFINITION(g_listenerCall[2], kListenerCall, 3);
QUELLIN_DEFINITION(g_listenerCall[3], kListenerCall, 4);
QUELLIN_DEFINITION(g_persistentEvent[0], kPersistentEvent, 1);
QUELLIN_DEFINITION(g_persistentEvent[1], kPersistentEvent, 2);
QUELLIN_DEFINITION(g_persistentEvent[2], kPersistentEvent, 3);
QUELLIN_DEFINITION(g_persistentEvent[3], kPersistentEvent, 4);
QUELLIN_DEFINITION(g_cachedListenerCall, kCachedListenerCall, 1);
#undef QUELLIN_DEFINITION
} // namespace

namespace QuellinEngine::Events
{
const scriptrt::ClassInfo* EventActionDefinition1()
{
    return &g_eventAction[0];
}
const scriptrt::ClassInfo* EventActionDefinition2()
{
    return &g_eventAction[1];
}
const scriptrt::ClassInfo* EventActionDefinition3()
{
    return &g_eventAction[2];
}
const scriptrt::ClassInfo* EventActionDefinition4()
{
    return &g_eventAction[3];
}
const scriptrt::ClassInfo* ListenerCallDefinition1()
{
    return &g_listenerCall[0];
}
const scriptrt::ClassInfo* ListenerCallDefinition2()
{
    return &g_listenerCall[1];
}
const scriptrt::ClassInfo* ListenerCallDefinition3()
{
    return &g_listenerCall[2];
}
const scriptrt::ClassInfo* ListenerCallDefinition4()
{
    return &g_listenerCall[3];
}
const scriptrt::ClassInfo* PersistentEventDefinition1()
{
    return &g_persistentEvent[0];
}
const scriptrt::ClassInfo* PersistentEventDefinition2()
{
    return &g_persistentEvent[1];
}
const scriptrt::ClassInfo* PersistentEventDefinition3()
{
    return &g_persistentEvent[2];
}
const scriptrt::ClassInfo* PersistentEventDefinition4()
{
    return &g_persistentEvent[3];
}
const scriptrt::ClassInfo* CachedListenerCallDefinition()
{
    return &g_cachedListenerCall;
}
} // namespace QuellinEngine::Events

// ---- Registrations ----

SCRIPT_REFLECT(QuellinEngine::Events::ListenerArguments, "QuellinEngine.Events",
               SCRIPT_PRIVATE_FIELD(m_ObjectArgument, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "objectArgument"_s)),
               SCRIPT_PRIVATE_FIELD(m_ObjectArgumentAssemblyTypeName, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "objectArgumentAssemblyTypeName"_s)),
               SCRIPT_PRIVATE_FIELD(m_IntArgument, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "intArgument"_s)),
               SCRIPT_PRIVATE_FIELD(m_FloatArgument, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "floatArgument"_s)),
               SCRIPT_PRIVATE_FIELD(m_StringArgument, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "stringArgument"_s)),
               SCRIPT_PRIVATE_FIELD(m_BoolArgument, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver), SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Events::SerializedListener, "QuellinEngine.Events",
               SCRIPT_PRIVATE_FIELD(m_Target, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "instance"_s)),
               SCRIPT_PRIVATE_FIELD(m_MethodName, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "methodName"_s)),
               SCRIPT_PRIVATE_FIELD(m_Mode, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "mode"_s)),
               SCRIPT_PRIVATE_FIELD(m_Arguments, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "arguments"_s)),
               SCRIPT_PRIVATE_FIELD(m_CallState, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "enabled"_s), SCRIPT_ATTR(FormerName, "m_Enabled"_s)),
               SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Events::SerializedListenerGroup, "QuellinEngine.Events",
               SCRIPT_PRIVATE_FIELD(m_Calls, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "m_Listeners"_s)),
               SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Events::BaseListenerCall, "QuellinEngine.Events");
SCRIPT_REFLECT(QuellinEngine::Events::ListenerCall, "QuellinEngine.Events", SCRIPT_PRIVATE_FIELD(Delegate),
               SCRIPT_PRIVATE_FIELD(m_CheckedCallback, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_EngineTarget, SCRIPT_NONSERIALIZED));
SCRIPT_REFLECT(QuellinEngine::Events::ListenerCallList, "QuellinEngine.Events", SCRIPT_PRIVATE_FIELD(m_PersistentCalls),
               SCRIPT_PRIVATE_FIELD(m_RuntimeCalls), SCRIPT_PRIVATE_FIELD(m_ExecutingCalls),
               SCRIPT_PRIVATE_FIELD(m_NeedsUpdate), SCRIPT_CTOR());
SCRIPT_REFLECT(QuellinEngine::Events::PersistentEventBase, "QuellinEngine.Events",
               SCRIPT_PRIVATE_FIELD(m_Calls, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_PersistentCalls, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(FormerName, "m_PersistentListeners"_s)),
               SCRIPT_PRIVATE_FIELD(m_TypeName, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_CallsDirty, SCRIPT_NONSERIALIZED),
               SCRIPT_IMPLEMENTS(QuellinEngine::ISerializationCallbackReceiver), SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Events::PersistentEvent, "QuellinEngine.Events",
               SCRIPT_PRIVATE_FIELD(m_InvokeArray, SCRIPT_NONSERIALIZED), SCRIPT_CTOR(), SCRIPT_SERIALIZABLE);

namespace QuellinEngine::Events
{

namespace
{
Ref<System::String> Text(const std::string& utf8)
{
    return System::String::FromUTF8(utf8);
}

bool IsPrimitive(const scriptrt::ClassInfo* k)
{
    return k && Ref<System::Type>(scriptrt::ClassGetTypeObject(k))->get_IsPrimitive();
}

std::string NameOf(const scriptrt::ClassInfo* k)
{
    return k ? scriptrt::ClassGetFullName(k) : std::string("null");
}
} // namespace

// ---- ListenerArguments ----

void ListenerArguments::TidyAssemblyTypeName()
{
    if (!m_ObjectArgumentAssemblyTypeName || m_ObjectArgumentAssemblyTypeName->get_Length() == 0)
        return;
    const std::string name = m_ObjectArgumentAssemblyTypeName->ToUTF8();
    size_t cut = std::string::npos;
    for (const char* marker : {", Version=", ", Culture=", ", PublicKeyToken="})
        cut = std::min(cut, name.find(marker));
    if (cut != std::string::npos)
        m_ObjectArgumentAssemblyTypeName = Text(name.substr(0, cut));
}

// ---- SerializedListener ----

void SerializedListener::ctor()
{
    m_Mode = SerializedListenerMode::EventDefined;
    m_Arguments = ListenerArguments::New();
    m_CallState = ListenerCallState::RuntimeOnly;
}

bool SerializedListener::IsValid()
{
    return m_Target != nullptr && m_MethodName && m_MethodName->get_Length() > 0;
}

Ref<BaseListenerCall> SerializedListener::GetRuntimeCall(Ref<PersistentEventBase> owner)
{
    if (!owner || m_CallState == ListenerCallState::Off)
        return nullptr;
    Ref<System::Reflection::MethodInfo> method = owner->FindMethod(Ref<SerializedListener>(this));
    if (!method)
        return nullptr;
    Ref<ListenerArguments> arguments = m_Arguments ? m_Arguments : ListenerArguments::New();
    Ref<System::Object> target(m_Target.object());
    switch (m_Mode)
    {
        case SerializedListenerMode::EventDefined: return owner->GetDelegate(target, method);
        case SerializedListenerMode::Void: return ListenerCall::New(target, method);
        case SerializedListenerMode::Object: return GetObjectCall(m_Target, method, arguments);
        case SerializedListenerMode::Int:
            return CachedListenerCall<int32_t>::New(m_Target, method, arguments->get_intArgument());
        case SerializedListenerMode::Float:
            return CachedListenerCall<float>::New(m_Target, method, arguments->get_floatArgument());
        case SerializedListenerMode::String:
            return CachedListenerCall<Ref<System::String>>::New(m_Target, method, arguments->get_stringArgument());
        case SerializedListenerMode::Bool:
            return CachedListenerCall<bool>::New(m_Target, method, arguments->get_boolArgument());
    }
    return nullptr;
}

Ref<BaseListenerCall> SerializedListener::GetObjectCall(Ref<QuellinEngine::Object> target,
                                                        Ref<System::Reflection::MethodInfo> method,
                                                        Ref<ListenerArguments> arguments)
{
    Ref<System::Type> type = ResolveArgumentType(arguments ? arguments->get_objectArgumentAssemblyTypeName() : nullptr);
    Ref<QuellinEngine::Object> argument = arguments ? arguments->get_objectArgument() : nullptr;
    // Only a live argument is checked; a missing or destroyed one passes as it stands.
    if (argument != nullptr && !scriptrt::IsSubclassOf(argument->GetClassInfo(), type->Info()) &&
        argument->GetClassInfo() != type->Info())
        argument = nullptr;
    if (!target || !method)
        scriptrt::RaiseArgumentNull(!target ? "target" : "method");
    // One instantiation over QuellinEngine.Object for every argument type: the method takes the
    // stored type, which the check above guarantees, so its callback is made without the
    // delegate signature check (which would ask for an exact QuellinEngine.Object parameter).
    using Call = CachedListenerCall<Ref<QuellinEngine::Object>>;
    Ref<Call> call = scriptrt::New<Call>();
    call->m_Arg1 = scriptrt::Array<Ref<System::Object>>::New(1);
    call->SetUncheckedCallback(Ref<Call::Callback>(
        static_cast<Call::Callback*>(Call::Callback::FromMethod(target.object(), method->Record()))));
    (*call->m_Arg1)[0] = Ref<System::Object>(argument.object());
    call->m_ArgumentType = type;
    return call;
}

// ---- SerializedListenerGroup ----

void SerializedListenerGroup::ctor()
{
    m_Calls = System::Collections::Generic::List<Ref<SerializedListener>>::New();
}

void SerializedListenerGroup::Initialize(Ref<ListenerCallList> calls, Ref<PersistentEventBase> owner)
{
    if (!m_Calls)
        return;
    for (int32_t i = 0; i < m_Calls->get_Count(); ++i)
    {
        Ref<SerializedListener> listener = (*m_Calls)[i];
        if (!listener || !listener->IsValid())
            continue;
        if (Ref<BaseListenerCall> call = listener->GetRuntimeCall(owner))
            calls->AddPersistentListenerCall(call);
    }
}

// ---- Listener calls ----

void BaseListenerCall::ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    if (!target)
        scriptrt::RaiseArgumentNull("target");
    if (!method)
        scriptrt::RaiseArgumentNull("method");
}

bool BaseListenerCall::AllowInvoke(Ref<System::Delegate> callback)
{
    if (!callback)
        scriptrt::RaiseNullReference();
    Ref<System::Object> target = callback->get_Target();
    if (!target)
        return true;
    // Not `if (auto o = As<...>)`: a destroyed engine object already tests false there.
    if (scriptrt::Is<QuellinEngine::Object>(target))
        return scriptrt::FromObject<QuellinEngine::Object>(target.object()) != nullptr;
    return true;
}

bool BaseListenerCall::HasEngineTarget(const Ref<System::Delegate>& callback)
{
    return callback && scriptrt::Is<QuellinEngine::Object>(callback->get_Target());
}

void BaseListenerCall::ThrowOnInvalidArgOfClass(Ref<System::Object> arg, const scriptrt::ClassInfo* klass)
{
    if (!arg)
        return;
    const scriptrt::ClassInfo* given = arg->GetClassInfo();
    if (klass->IsValueType() ? scriptrt::CanUnboxAs(given, klass) : scriptrt::IsInstanceOf(arg.object(), klass))
        return;
    scriptrt::Throw(System::ArgumentException::New(
        Text("Passed argument 'args[0]' is of the wrong type. Type:" + NameOf(given) + " Expected:" + NameOf(klass))));
}

void BaseListenerCall::RaiseArgumentCount(const Ref<scriptrt::Array<Ref<System::Object>>>& args, int32_t expected)
{
    scriptrt::Throw(System::ArgumentException::New(
        Text("Passed argument 'args' is invalid size. Expected size is " + std::to_string(expected))));
}

bool BaseListenerCall::SameCall(const Ref<System::Delegate>& callback, const Ref<System::Object>& target,
                                const Ref<System::Reflection::MethodInfo>& method)
{
    if (!callback)
        return false;
    if (callback->get_Target().object() != target.object())
        return false;
    Ref<System::Reflection::MethodInfo> own = callback->get_Method();
    return own ? own->Equals(Ref<System::Object>(method.object())) : !method;
}

bool BaseListenerCall::SameCallback(const Ref<System::Delegate>& stored, const Ref<System::Delegate>& callback)
{
    return stored && callback && stored->Equals(Ref<System::Object>(callback.object()));
}

Ref<System::Delegate> BaseListenerCall::MakeCallback(const scriptrt::ClassInfo* klass, Ref<System::Object> target,
                                                     Ref<System::Reflection::MethodInfo> method)
{
    return System::Delegate::CreateDelegate(Ref<System::Type>(scriptrt::ClassGetTypeObject(klass)), target, method);
}

void ListenerCall::ctor(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    BaseListenerCall::ctor(target, method);
    add_Delegate(scriptrt::Cast<EventAction>(MakeCallback(EventAction::Class(), target, method)));
}

void ListenerCall::Invoke(Ref<scriptrt::Array<Ref<System::Object>>>)
{
    Invoke();
}

// ---- ListenerCallList ----

void ListenerCallList::ctor()
{
    m_PersistentCalls = CallList::New();
    m_RuntimeCalls = CallList::New();
    m_ExecutingCalls = CallList::New();
    m_NeedsUpdate = true;
}

void ListenerCallList::AddPersistentListenerCall(Ref<BaseListenerCall> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void ListenerCallList::AddListener(Ref<BaseListenerCall> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

void ListenerCallList::RemoveListener(Ref<System::Object> target, Ref<System::Reflection::MethodInfo> method)
{
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
        if ((*m_RuntimeCalls)[i]->Find(target, method))
            m_RuntimeCalls->RemoveAt(i);
    m_NeedsUpdate = true;
}

void ListenerCallList::RemoveListener(Ref<System::Delegate> callback)
{
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
        if ((*m_RuntimeCalls)[i]->Wraps(callback))
            m_RuntimeCalls->RemoveAt(i);
    m_NeedsUpdate = true;
}

void ListenerCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

void ListenerCallList::Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    PrepareWalk();
    for (int32_t i = 0; i < m_ExecutingCalls->get_Count(); ++i)
        (*m_ExecutingCalls)[i]->Invoke(args);
}

void ListenerCallList::RebuildWalk()
{
    // In place: an invocation from inside a listener that rebuilds the list leaves the outer
    // walk going on by index over the rebuilt list.
    m_ExecutingCalls->Clear();
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        m_ExecutingCalls->Add((*m_PersistentCalls)[i]);
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        m_ExecutingCalls->Add((*m_RuntimeCalls)[i]);
    m_NeedsUpdate = false;
}

// ---- PersistentEventBase ----

void PersistentEventBase::ctor()
{
    m_Calls = ListenerCallList::New();
    m_PersistentCalls = SerializedListenerGroup::New();
    m_TypeName = GetType()->get_AssemblyQualifiedName();
    m_CallsDirty = true;
}

Ref<System::String> PersistentEventBase::ToString()
{
    return Text(System::Object::ToString()->ToUTF8() + " " + GetType()->get_FullName()->ToUTF8());
}

void PersistentEventBase::Invoke(Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    RebuildSerializedListenersIfNeeded();
    m_Calls->Invoke(args);
}

void PersistentEventBase::OnAfterDeserialize()
{
    DirtySerializedListeners();
    m_TypeName = GetType()->get_AssemblyQualifiedName();
}

void PersistentEventBase::DirtySerializedListeners()
{
    if (!m_Calls)
        m_Calls = ListenerCallList::New();
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

void PersistentEventBase::RebuildSerializedListeners()
{
    if (!m_Calls)
        m_Calls = ListenerCallList::New();
    if (!m_PersistentCalls)
        m_PersistentCalls = SerializedListenerGroup::New();
    m_PersistentCalls->Initialize(m_Calls, Ref<PersistentEventBase>(this));
    m_CallsDirty = false;
}

Ref<System::Type> ResolveArgumentType(Ref<System::String> typeName)
{
    Ref<System::Type> fallback = scriptrt::typeof<QuellinEngine::Object>();
    if (!typeName || typeName->get_Length() == 0)
        return fallback;
    const std::string name = typeName->ToUTF8();
    // The engine's image is the default assembly of a bare name; a name with an assembly keeps it.
    if (name.find(',') == std::string::npos)
    {
        const std::string qualified = name + ", QuellinEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
        if (const scriptrt::ClassInfo* k = scriptrt::ClassFromTypeName(qualified.data(), qualified.size()))
            return Ref<System::Type>(scriptrt::ClassGetTypeObject(k));
    }
    if (const scriptrt::ClassInfo* k = scriptrt::ClassFromTypeName(name.data(), name.size()))
        return Ref<System::Type>(scriptrt::ClassGetTypeObject(k));
    return fallback;
}

Ref<System::Reflection::MethodInfo> PersistentEventBase::FindMethod(Ref<SerializedListener> listener)
{
    Ref<ListenerArguments> arguments = listener->get_arguments();
    Ref<System::Type> argumentType =
        ResolveArgumentType(arguments ? arguments->get_objectArgumentAssemblyTypeName() : nullptr);
    return FindMethod(listener->get_methodName(), Ref<System::Object>(listener->get_target().object()),
                      listener->get_mode(), argumentType);
}

Ref<System::Reflection::MethodInfo> PersistentEventBase::FindMethod(Ref<System::String> name,
                                                                    Ref<System::Object> target,
                                                                    SerializedListenerMode mode,
                                                                    Ref<System::Type> argumentType)
{
    auto one = [](const scriptrt::ClassInfo* k) {
        auto types = scriptrt::Array<Ref<System::Type>>::New(1);
        (*types)[0] = Ref<System::Type>(scriptrt::ClassGetTypeObject(k));
        return types;
    };
    switch (mode)
    {
        case SerializedListenerMode::EventDefined: return FindMethod_Impl(name, target);
        case SerializedListenerMode::Void:
            return GetValidMethodInfo(target, name, scriptrt::Array<Ref<System::Type>>::New(0));
        case SerializedListenerMode::Object:
            return GetValidMethodInfo(target, name,
                                      one(argumentType ? argumentType->Info() : QuellinEngine::Object::Class()));
        case SerializedListenerMode::Int: return GetValidMethodInfo(target, name, one(scriptrt::ClassOf<int32_t>()));
        case SerializedListenerMode::Float: return GetValidMethodInfo(target, name, one(scriptrt::ClassOf<float>()));
        case SerializedListenerMode::String:
            return GetValidMethodInfo(target, name, one(scriptrt::ClassOf<Ref<System::String>>()));
        case SerializedListenerMode::Bool: return GetValidMethodInfo(target, name, one(scriptrt::ClassOf<bool>()));
    }
    return nullptr;
}

Ref<System::Reflection::MethodInfo> PersistentEventBase::GetValidMethodInfo(
    Ref<System::Object> target, Ref<System::String> name, Ref<scriptrt::Array<Ref<System::Type>>> argumentTypes)
{
    if (!target)
        scriptrt::RaiseNullReference();
    if (!name)
        return nullptr;
    const std::string text = name->ToUTF8();
    const int32_t count = argumentTypes ? argumentTypes->get_Length() : 0;
    const scriptrt::ClassInfo* types[8] = {};
    if (count > 8)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Type> t = (*argumentTypes)[i];
        if (!t)
            return nullptr;
        types[i] = t->Info();
    }
    constexpr int32_t kInstancePublicNonPublic = 52;
    const scriptrt::ClassInfo* root = System::Object::Class();
    for (const scriptrt::ClassInfo* k = target->GetClassInfo(); k && k != root; k = k->parent)
    {
        const scriptrt::MethodInfo* m =
            scriptrt::FindMethodByBinding(k, text.c_str(), kInstancePublicNonPublic, types, count);
        if (!m)
            continue;
        bool agree = true;
        for (int32_t i = 0; i < count && agree; ++i)
        {
            const scriptrt::ClassInfo* p = m->parameters[uint32_t(i)]->klass;
            agree = IsPrimitive(p) == IsPrimitive(types[i]);
        }
        if (agree)
            return scriptrt::MethodObject(m);
    }
    return nullptr;
}

// ---- PersistentEvent ----

void PersistentEvent::ctor()
{
    m_InvokeArray = scriptrt::Array<Ref<System::Object>>::New(0);
}

Ref<System::Reflection::MethodInfo> PersistentEvent::FindMethod_Impl(Ref<System::String> name,
                                                                     Ref<System::Object> target)
{
    return GetValidMethodInfo(target, name, scriptrt::Array<Ref<System::Type>>::New(0));
}

Ref<BaseListenerCall> PersistentEvent::GetDelegate(Ref<System::Object> target,
                                                   Ref<System::Reflection::MethodInfo> method)
{
    return ListenerCall::New(target, method);
}

Ref<BaseListenerCall> PersistentEvent::GetDelegate(Ref<EventAction> action)
{
    return ListenerCall::New(action);
}

} // namespace QuellinEngine::Events

// The instantiations the engine's own code makes.
template class QuellinEngine::Events::CachedListenerCall<int32_t>;
template class QuellinEngine::Events::CachedListenerCall<float>;
template class QuellinEngine::Events::CachedListenerCall<bool>;
template class QuellinEngine::Events::CachedListenerCall<Ref<System::String>>;
template class QuellinEngine::Events::CachedListenerCall<Ref<QuellinEngine::Object>>;
