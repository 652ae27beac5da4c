#include "Runtime/Bindings/Tests/BindingsTestClasses.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "scriptrt/Reflect.h"

RTTI BindingsTestScriptBehaviour::s_TypeRecord = {
    nullptr, nullptr, "CodeBehaviour", "", 114, 0, RTTI::kUndefinedRuntimeTypeIndex, 0, false, false};
TypeRegistrationRecord BindingsTestScriptBehaviour::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<BindingsTestScriptBehaviour, false>(114, "", nullptr, nullptr, nullptr,
                                                                          "CodeBehaviour");
}
IMPLEMENT_OBJECT_CLASS(BindingsTestGadget, 90101, "")

void RegisterBindingsTestClasses()
{
    if (TypeManager::Get().ClassIDToRTTI(114) == nullptr)
        TypeManager::Get().RegisterType(BindingsTestScriptBehaviour::GetTypeRegistrationRecord());
    RegisterClass_BindingsTestGadget();
}

const RTTI* ScriptBehaviourType()
{
    return TypeManager::Get().ClassIDToRTTI(114);
}

SCRIPT_REFLECT(BindingsTest::IDamageable, "BindingsTest", SCRIPT_METHOD(Armor));
SCRIPT_REFLECT(BindingsTest::Hull, "BindingsTest", SCRIPT_IMPLEMENTS(BindingsTest::IDamageable), SCRIPT_METHOD(Armor));
SCRIPT_REFLECT(BindingsTest::Sail, "BindingsTest");
