#pragma once
// The callbacks of persistent events: EventAction (no argument) and EventAction1<T0> to
// EventAction4<T0..T3>, registered as "EventAction", "EventAction`1" ... "EventAction`4" in
// QuellinEngine.Events. Each closed type is its own delegate class.
//
//   Ref<EventAction1<int32_t>> cb = scriptrt::Bind<&Turret::Fire>(turret);
//   onFire->AddListener(cb);
#include <cstdint>

#include "scriptrt/Delegate.h"

namespace QuellinEngine::Events
{
using scriptrt::Ref;

SCRIPT_DELEGATE(EventAction, "QuellinEngine.Events", void());

// The open records of the generic callbacks, listener calls and events (index: the arity).
const scriptrt::ClassInfo* EventActionDefinition1();
const scriptrt::ClassInfo* EventActionDefinition2();
const scriptrt::ClassInfo* EventActionDefinition3();
const scriptrt::ClassInfo* EventActionDefinition4();

} // namespace QuellinEngine::Events

// The class record of a closed generic delegate of this image: NAME "Name`N", DEF the open
// record's getter, ARGS the parenthesised type arguments.
#define QUELLIN_EVENT_DELEGATE_CLASS(NAME, DEF, ARGS)                                                                 \
    SCRIPTRT_INFLATED_CLASS(SCRIPTRT_IMAGE, ::scriptrt::ClassKind::Delegate, DEF, ARGS,                               \
                            ::scriptrt::detail::BuildClass<Self>(b, "QuellinEngine.Events", NAME, SCRIPTRT_IMAGE, 0); \
                            ::scriptrt::detail::AddInvoke<Self>(b); storage.delegateFromMethod = &Self::FromMethod)

namespace QuellinEngine::Events
{

template<class T0>
class EventAction1 final : public scriptrt::DelegateOf<EventAction1<T0>, void(T0)>
{ // "EventAction`1"
    SCRIPT_CLASS_TEMPLATE(EventAction1, System::MulticastDelegate);
    QUELLIN_EVENT_DELEGATE_CLASS("EventAction`1", &EventActionDefinition1, (T0));
};

template<class T0, class T1>
class EventAction2 final : public scriptrt::DelegateOf<EventAction2<T0, T1>, void(T0, T1)>
{ // "EventAction`2"
    SCRIPT_CLASS_TEMPLATE(EventAction2, System::MulticastDelegate);
    QUELLIN_EVENT_DELEGATE_CLASS("EventAction`2", &EventActionDefinition2, (T0, T1));
};

template<class T0, class T1, class T2>
class EventAction3 final : public scriptrt::DelegateOf<EventAction3<T0, T1, T2>, void(T0, T1, T2)>
{ // "EventAction`3"
    SCRIPT_CLASS_TEMPLATE(EventAction3, System::MulticastDelegate);
    QUELLIN_EVENT_DELEGATE_CLASS("EventAction`3", &EventActionDefinition3, (T0, T1, T2));
};

template<class T0, class T1, class T2, class T3>
class EventAction4 final : public scriptrt::DelegateOf<EventAction4<T0, T1, T2, T3>, void(T0, T1, T2, T3)>
{ // "EventAction`4"
    SCRIPT_CLASS_TEMPLATE(EventAction4, System::MulticastDelegate);
    QUELLIN_EVENT_DELEGATE_CLASS("EventAction`4", &EventActionDefinition4, (T0, T1, T2, T3));
};

} // namespace QuellinEngine::Events
