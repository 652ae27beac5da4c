#include "Runtime/Bindings/Tests/BindingsTestClasses.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "scriptrt/Reflect.h"

IMPLEMENT_OBJECT_CLASS(BindingsTestGadget, 90101, "")

void RegisterBindingsTestClasses()
{
    RegisterClass_BindingsTestGadget();
}

const RTTI* ScriptBehaviourType()
{
    return TypeOf<CodeBehaviour>();
}

SCRIPT_REFLECT(BindingsTest::IDamageable, "BindingsTest", SCRIPT_METHOD(Armor));
SCRIPT_REFLECT(BindingsTest::Hull, "BindingsTest", SCRIPT_IMPLEMENTS(BindingsTest::IDamageable), SCRIPT_METHOD(Armor));
SCRIPT_REFLECT(BindingsTest::ArmouredHull, "BindingsTest");
SCRIPT_REFLECT(BindingsTest::Sail, "BindingsTest");
