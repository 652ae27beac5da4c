// Internal calls of QuellinEngine.ScriptableObject: data objects made by script code, from a type,
// from a class name, or by the script language's own construction. Natively each is a script
// behaviour without a game object.
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
void LogError(const std::string& text, uint32_t mode = kLogModeError)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, 0);
}

CodeBehaviour* ProduceBehaviour()
{
    return static_cast<CodeBehaviour*>(
        Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Defaults, then the script's Reset, then the awake of a created object: Reset runs before Awake.
// A behaviour that ends without a script instance is of no use to anyone and goes again.
ScriptingObjectPtr ResetAndAwake(CodeBehaviour& behaviour)
{
    const int32_t id = behaviour.GetInstanceID();
    if (!behaviour.HasInstance())
    {
        Object::Destroy(&behaviour);
        return nullptr;
    }
    behaviour.ResetToDefaults();
    if (Object::IDToPointer(id) != &behaviour)
        return nullptr;
    // The script's Reset runs here whether or not the world plays: a new data object starts from it.
    behaviour.CallByName("Reset");
    if (Object::IDToPointer(id) != &behaviour)
        return nullptr;
    behaviour.AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    if (Object::IDToPointer(id) != &behaviour)
        return nullptr;
    return behaviour.GetInstance();
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingTypeObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Only data-object classes: the script side types the result as a ScriptableObject.
    ScriptingClassPtr dataObject = GetCommonScriptingClasses().scriptableObject;
    if (dataObject == nullptr || !ScriptingClassIsSubclassOf(klass, dataObject))
    {
        LogError(std::string("Instance of ") + ScriptingClassGetName(klass) +
                 " couldn't be created. The the script class needs to derive from ScriptableObject.");
        return nullptr;
    }
    CodeBehaviour* behaviour = ProduceBehaviour();
    behaviour->SetScriptWithClass(klass, nullptr);
    return ResetAndAwake(*behaviour);
}

CodeScript* FindScriptByClassName(const char* className)
{
    CodeManager* manager = GetCodeManager();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<CodeScript>& reference : manager->GetScripts())
    {
        CodeScript* script = reference;
        if (script != nullptr && script->GetScriptClassName() == className)
            return script;
    }
    return nullptr;
}

ScriptingObjectPtr CreateScriptableObjectFromName(const char* className)
{
    CodeScript* script = FindScriptByClassName(className);
    if (script == nullptr)
    {
        LogError(std::string("Instance of ") + className +
                 " couldn't be created because there is no script with that name.");
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        // The text keeps its doubled word: tools match on it.
        LogError(std::string("Instance of ") + className +
                 " couldn't be created. The the script class needs to derive from ScriptableObject.");
        return nullptr;
    }
    if (GetCodeScriptClassOfObject(script) == nullptr)
    {
        LogError(std::string("Instance of ") + className +
                 " couldn't be created. All script needs to successfully compile first!");
        return nullptr;
    }
    CodeBehaviour* behaviour = ProduceBehaviour();
    behaviour->SetScript(PPtr<CodeScript>(script), nullptr);
    return ResetAndAwake(*behaviour);
}

void CreateScriptableObjectForInstance(ScriptingObjectPtr object)
{
    // Already bound: it is being made by one of the two creations above.
    if (object == nullptr || ScriptingObjectGetCachedPtr(object) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    const std::string name = ScriptingClassGetName(klass);
    LogError(nameSpace + (nameSpace.empty() ? "" : ".") + name +
                 " must be instantiated using the ScriptableObject.CreateInstance method instead of new " + name + ".",
             kLogModeWarning);
    CodeBehaviour* behaviour = ProduceBehaviour();
    behaviour->SetScriptWithClass(klass, object);
    ResetAndAwake(*behaviour);
}

// ---- QuellinEngine.ScriptableObject ----

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectForInstance(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    return CreateScriptableObjectFromName(ScriptingStringArgument(className).c_str());
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingTypeObjectPtr type)
{
    return CreateScriptableObjectFromType(type);
}

void Register_ScriptableObject_Internal_CreateScriptableObject()
{
    RegisterInternalCall("QuellinEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
}
void Register_ScriptableObject_CreateInstance()
{
    RegisterInternalCall("QuellinEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
}
void Register_ScriptableObject_CreateInstanceFromType()
{
    RegisterInternalCall("QuellinEngine.ScriptableObject::CreateInstanceFromType",
                         &ScriptableObject_CreateInstanceFromType);
}
} // namespace

void RegisterScriptableObjectInternalCalls()
{
    Register_ScriptableObject_Internal_CreateScriptableObject();
    Register_ScriptableObject_CreateInstance();
    Register_ScriptableObject_CreateInstanceFromType();
}
