#include "Runtime/Scripting/ScriptComponentRules.h"

#include <strings.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
const ScriptBehaviourHooks* s_BehaviourHooks = nullptr;

ScriptingClassPtr AsClass(ScriptClassRef klass)
{
    return static_cast<ScriptingClassPtr>(klass);
}

ScriptingClassPtr CodeBehaviourClass()
{
    return GetCommonScriptingClasses().codeBehaviour;
}

bool GetScriptStatus(ScriptClassRef klass, int32_t* status, bool* editorScript, EngineString* name)
{
    CodeScript* script = FindScriptForClass(AsClass(klass));
    if (script == nullptr)
        return false;
    *status = script->GetScriptType();
    *editorScript = script->IsEditorScript();
    *name = EngineString(script->GetName());
    return true;
}

ScriptClassRef ClassDisallowingMultiple(ScriptClassRef klass)
{
    return GetParentTypeDisallowingMultipleInclusion(nullptr, AsClass(klass));
}

void RequiredComponents(ScriptClassRef klass, dynamic_array<ScriptRequirement>& out)
{
    ScriptingArrayPtr types = GetRequiredComponents(nullptr, AsClass(klass));
    const int64_t count = ScriptingArrayLengthSafe(types);
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr type = ScriptingClassFromTypeObject(ScriptingArrayLoadReference(types, i));
        if (type == nullptr)
            continue;
        ScriptRequirement requirement{type, nullptr, nullptr};
        const char* nameSpace = ScriptingClassGetNamespace(type);
        if (nameSpace != nullptr && strcasecmp(nameSpace, "QuellinEngine") == 0)
        {
            const RTTI* native = TypeManager::Get().ClassNameToRTTI(ScriptingClassGetName(type), false);
            if (native != nullptr && RTTI::IsDerivedFrom(native, TypeOf<Component>()))
                requirement.nativeType = native;
        }
        if (requirement.nativeType == nullptr)
            if (CodeScript* script = FindScriptForClass(type))
                requirement.scriptClass = script->GetScriptCache() ? script->GetScriptCache()->GetClass() : type;
        out.push_back(requirement);
    }
}

ScriptClassRef BehaviourScriptClass(const Component& behaviour)
{
    if (CodeScriptCache* cache = GetBehaviourScriptCache(const_cast<Component*>(&behaviour)))
        if (cache->GetClass() != nullptr)
            return cache->GetClass();
    ScriptingObjectPtr managed = behaviour.GetCachedScriptObject();
    return managed != nullptr ? ScriptingObjectGetClass(managed) : nullptr;
}

ScriptClassRef ScriptClassOfNativeType(const RTTI* type)
{
    return GetScriptingClassOfNativeType(type);
}

bool DerivedFrom(ScriptClassRef klass, ScriptClassRef base)
{
    return klass == base || ScriptingClassIsSubclassOf(AsClass(klass), AsClass(base));
}

void ClassName(ScriptClassRef klass, bool qualified, EngineString& out)
{
    const char* name = ScriptingClassGetName(AsClass(klass));
    const char* nameSpace = ScriptingClassGetNamespace(AsClass(klass));
    out = EngineString();
    if (qualified && nameSpace != nullptr && nameSpace[0] != '\0')
    {
        out.append(nameSpace);
        out.append(".");
    }
    out.append(name ? name : "");
}

void AssignScript(Component& behaviour, ScriptClassRef klass)
{
    if (s_BehaviourHooks != nullptr && s_BehaviourHooks->assignScript != nullptr)
        s_BehaviourHooks->assignScript(behaviour, FindScriptForClass(AsClass(klass)), AsClass(klass));
}

void BehaviourScriptName(const Component& behaviour, EngineString& out)
{
    ScriptingClassPtr klass = AsClass(BehaviourScriptClass(behaviour));
    if (CodeScript* script = FindScriptForClass(klass))
        out = EngineString(script->GetName());
    else
        out = EngineString(klass ? ScriptingClassGetName(klass) : "");
}

bool BehaviourBeingDestroyed(const Component& behaviour)
{
    return s_BehaviourHooks != nullptr && s_BehaviourHooks->isBeingDestroyed != nullptr &&
           s_BehaviourHooks->isBeingDestroyed(behaviour);
}

ScriptClassRef FindScriptClassByName(const char* className)
{
    CodeManager* manager = GetCodeManager();
    if (manager == nullptr || className == nullptr)
        return nullptr;
    for (const PPtr<CodeScript>& reference : manager->GetScripts())
    {
        CodeScript* script = reference;
        if (script == nullptr || script->GetScriptCache() == nullptr)
            continue;
        if (std::string_view(script->GetScriptClassName()) == className)
            return script->GetScriptCache()->GetClass();
    }
    return nullptr;
}

int32_t ResolveScriptType(ScriptingObjectPtr typeObject, ScriptClassRef* klassOut, EngineString* name)
{
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(typeObject);
    if (klass == nullptr)
        return kScriptTypeNoClass;
    ScriptingClassPtr behaviour = CodeBehaviourClass();
    if (behaviour != nullptr && klass == behaviour)
        return kScriptTypeBehaviourBase;
    if (behaviour != nullptr && ScriptingClassIsSubclassOf(klass, behaviour))
    {
        // A class the build's scripts do not list gets a run-time script, as if it had one.
        if (FindScriptForClass(klass) == nullptr)
            CreateCodeScriptForClass(klass);
        *klassOut = klass;
        return kScriptTypeBehaviourClass;
    }
    *name = EngineString(ScriptingClassGetName(klass));
    return kScriptTypeOther;
}

ScriptingObjectPtr ManagedObject(Object& object)
{
    return GetOrCreateScriptingWrapper(&object);
}

void BeforeDestroy(Component& component)
{
    if (s_BehaviourHooks != nullptr && s_BehaviourHooks->beforeDestroy != nullptr &&
        component.GetType()->persistentTypeID == kCodeBehaviourClassID)
        s_BehaviourHooks->beforeDestroy(component);
}

const ComponentScriptHooks kHooks = {
    .getScriptStatus = &GetScriptStatus,
    .getClassDisallowingMultiple = &ClassDisallowingMultiple,
    .getRequiredComponents = &RequiredComponents,
    .getBehaviourScriptClass = &BehaviourScriptClass,
    .getScriptClassOfNativeType = &ScriptClassOfNativeType,
    .isScriptClassDerivedFrom = &DerivedFrom,
    .getScriptClassName = &ClassName,
    .assignScript = &AssignScript,
    .getBehaviourScriptName = &BehaviourScriptName,
    .isBehaviourBeingDestroyed = &BehaviourBeingDestroyed,
    .findScriptClassByName = &FindScriptClassByName,
    .resolveScriptType = &ResolveScriptType,
    .getManagedObject = &ManagedObject,
    .beforeDestroyComponent = &BeforeDestroy,
};
} // namespace

void SetScriptBehaviourHooks(const ScriptBehaviourHooks* hooks)
{
    s_BehaviourHooks = hooks;
}

const ComponentScriptHooks& GetScriptComponentHooks()
{
    return kHooks;
}

CodeScript* FindScriptForClass(ScriptingClassPtr klass)
{
    CodeManager* manager = GetCodeManager();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    for (const PPtr<CodeScript>& reference : manager->GetScripts())
    {
        CodeScript* script = reference;
        if (script != nullptr && script->GetScriptCache() != nullptr && script->GetScriptCache()->GetClass() == klass)
            return script;
    }
    return nullptr;
}

int32_t TagFromName(ScriptingStringPtr name)
{
    if (name == nullptr)
        RaiseNullReferenceException("Tag: tag name is null.");
    const EngineString text = ScriptingStringToEngineString(name);
    TagManager* tags = GetTagManager();
    const int32_t tag = tags != nullptr ? tags->StringToTag(std::string_view(text)) : -1;
    if (tag == -1)
        RaiseQuellinException("Tag: %s is not defined.", text.c_str());
    return tag;
}
