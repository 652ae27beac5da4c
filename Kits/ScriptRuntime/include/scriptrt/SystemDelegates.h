#pragma once
// The class library's general delegate types: Action, Action`1..3, Func`1..3, Predicate`1 and
// Comparison`1. The generic ones are class templates whose closed types build their records on
// first use (image "mscorlib.dll", inflated from "Action`1" and so on).
//
//   Ref<System::Predicate<int32_t>> even = scriptrt::Lambda([](int32_t v) { return v % 2 == 0; });
//   list->RemoveAll(even);
//   Ref<System::Comparison<Ref<String>>> byLength = scriptrt::Lambda(...);
#include "scriptrt/Delegate.h"

namespace scriptrt
{
const ClassInfo* ActionDefinitionClass(int arity);
const ClassInfo* FuncDefinitionClass(int arity);
const ClassInfo* PredicateDefinitionClass();
const ClassInfo* ComparisonDefinitionClass();
template<int N>
const ClassInfo* ActionDefinition()
{
    return ActionDefinitionClass(N);
}
template<int N>
const ClassInfo* FuncDefinition()
{
    return FuncDefinitionClass(N);
}
} // namespace scriptrt

// A generic delegate class NAME (a template over TPARAMS) with signature SIG, registered as
// MANAGED in System, inflated from the definition getter DEF.
#define SCRIPTRT_GENERIC_DELEGATE(NAME, MANAGED, DEF, TPARAMS, TARGS, SIG)                                      \
    template<SCRIPTRT_UNPAREN TPARAMS>                                                                          \
    class NAME final : public ::scriptrt::DelegateOf<NAME<SCRIPTRT_UNPAREN TARGS>, SCRIPTRT_UNPAREN SIG>        \
    {                                                                                                           \
        SCRIPT_CLASS_TEMPLATE(NAME, ::System::MulticastDelegate);                                               \
        SCRIPTRT_INFLATED_CLASS("mscorlib.dll", ::scriptrt::ClassKind::Delegate, DEF, TARGS,                    \
                                ::scriptrt::detail::BuildClass<Self>(b, "System", MANAGED, "mscorlib.dll", 0,   \
                                                                     SCRIPTRT_DELEGATE_CTOR());                 \
                                ::scriptrt::detail::AddInvoke<Self>(b);                                         \
                                storage.delegateFromMethod = &Self::FromMethod);                                \
                                                                                                                \
    public:                                                                                                     \
        void ctor(::scriptrt::Ref<::System::Object> target, void* method) { this->BindHandle(target, method); } \
    }

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{

SCRIPT_DELEGATE(Action, "System", void());

SCRIPTRT_GENERIC_DELEGATE(Action1, "Action`1", &::scriptrt::ActionDefinition<1>, (class T), (T), (void(T)));
SCRIPTRT_GENERIC_DELEGATE(Action2, "Action`2", &::scriptrt::ActionDefinition<2>, (class T1, class T2), (T1, T2),
                          (void(T1, T2)));
SCRIPTRT_GENERIC_DELEGATE(Action3, "Action`3", &::scriptrt::ActionDefinition<3>, (class T1, class T2, class T3),
                          (T1, T2, T3), (void(T1, T2, T3)));
SCRIPTRT_GENERIC_DELEGATE(Func1, "Func`1", &::scriptrt::FuncDefinition<1>, (class R), (R), (R()));
SCRIPTRT_GENERIC_DELEGATE(Func2, "Func`2", &::scriptrt::FuncDefinition<2>, (class T, class R), (T, R), (R(T)));
SCRIPTRT_GENERIC_DELEGATE(Func3, "Func`3", &::scriptrt::FuncDefinition<3>, (class T1, class T2, class R), (T1, T2, R),
                          (R(T1, T2)));
SCRIPTRT_GENERIC_DELEGATE(Predicate, "Predicate`1", &::scriptrt::PredicateDefinitionClass, (class T), (T), (bool(T)));
SCRIPTRT_GENERIC_DELEGATE(Comparison, "Comparison`1", &::scriptrt::ComparisonDefinitionClass, (class T), (T),
                          (int32_t(T, T)));

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")
