// The open records of the class library's generic delegate types; their closed types build
// themselves (SystemDelegates.h).
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/SystemDelegates.h"

#include "scriptrt/Reflect.h"

namespace scriptrt
{

namespace
{

constinit ClassInfo g_action[4]{};
constinit ClassInfo g_func[4]{};
constinit ClassInfo g_predicate{};
constinit ClassInfo g_comparison{};

void Define(ClassBuilder& b, ClassInfo* klass, const char* name)
{
    BuildGenericDefinition(b, klass, "System", name, "mscorlib.dll", &System::MulticastDelegate::Class);
}

Registrar g_action1(
    &g_action[1], +[](ClassBuilder& b) { Define(b, &g_action[1], "Action`1"); }, "mscorlib.dll");
Registrar g_action2(
    &g_action[2], +[](ClassBuilder& b) { Define(b, &g_action[2], "Action`2"); }, "mscorlib.dll");
Registrar g_action3(
    &g_action[3], +[](ClassBuilder& b) { Define(b, &g_action[3], "Action`3"); }, "mscorlib.dll");
Registrar g_func1(
    &g_func[1], +[](ClassBuilder& b) { Define(b, &g_func[1], "Func`1"); }, "mscorlib.dll");
Registrar g_func2(
    &g_func[2], +[](ClassBuilder& b) { Define(b, &g_func[2], "Func`2"); }, "mscorlib.dll");
Registrar g_func3(
    &g_func[3], +[](ClassBuilder& b) { Define(b, &g_func[3], "Func`3"); }, "mscorlib.dll");
Registrar g_predicateRegistrar(
    &g_predicate, +[](ClassBuilder& b) { Define(b, &g_predicate, "Predicate`1"); }, "mscorlib.dll");
Registrar g_comparisonRegistrar(
    &g_comparison, +[](ClassBuilder& b) { Define(b, &g_comparison, "Comparison`1"); }, "mscorlib.dll");

} // namespace

const ClassInfo* ActionDefinitionClass(int arity)
{
    return arity >= 1 && arity <= 3 ? &g_action[arity] : nullptr;
}
const ClassInfo* FuncDefinitionClass(int arity)
{
    return arity >= 1 && arity <= 3 ? &g_func[arity] : nullptr;
}
const ClassInfo* PredicateDefinitionClass()
{
    return &g_predicate;
}
const ClassInfo* ComparisonDefinitionClass()
{
    return &g_comparison;
}

} // namespace scriptrt
