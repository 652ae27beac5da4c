#include "Runtime/BaseClasses/ComponentRules.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
const ComponentScriptHooks* s_ScriptHooks = nullptr;

// ---- The fixed rules, by class name ----------------------------------------------------------

const char* const kRequireTransform[] = {
    "Renderer",      "MeshFilter", "ParticleSystem", "ParticleSystemRenderer",
    "Camera",        "Light",      "SpriteRenderer", "Rigidbody",
    "Rigidbody2D",   "Collider2D", "GUIElement",     "AudioSource",
    "AudioListener", "TextMesh",   "Collider",
};
const char* const kRequireAudioBehaviour[] = {
    "AudioLowPassFilter", "AudioEchoFilter",     "AudioDistortionFilter",
    "AudioReverbFilter",  "AudioHighPassFilter", "AudioChorusFilter",
};
const char* const kAllowMultiple[] = {
    "CodeBehaviour",  "AudioSource",     "Skybox",       "NetworkView",    "FixedJoint",        "BoxCollider",
    "SphereCollider", "CapsuleCollider", "MeshCollider", "EdgeCollider2D", "PolygonCollider2D",
};

struct RulePair
{
    const char* klass;
    const char* other;
};
const RulePair kOtherRequirements[] = {
    {"TextMesh", "MeshRenderer"}, {"Joint", "Rigidbody"},      {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},       {"Canvas", "RectTransform"},
};
// Conflicts: the first class is excluded by components of the second.
const RulePair kConflicts[] = {
    {"MeshFilter", "TextMesh"},       {"TextMesh", "MeshFilter"},         {"MeshFilter", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"}, {"MeshRenderer", "SpriteRenderer"}, {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},     {"Rigidbody", "Collider2D"},        {"Collider", "Rigidbody2D"},
    {"Collider", "Collider2D"},       {"Joint", "Rigidbody2D"},           {"Joint", "Collider2D"},
    {"Rigidbody2D", "Rigidbody"},     {"Rigidbody2D", "Collider"},        {"Rigidbody2D", "Joint"},
    {"Collider2D", "Rigidbody"},      {"Collider2D", "Collider"},         {"Collider2D", "Joint"},
};

// Indexed by runtime type index: a class's own list with the entries its rule gives every class
// derived from the named one.
struct RuleTables
{
    std::vector<dynamic_array<const RTTI*>> requirements;
    std::vector<dynamic_array<const RTTI*>> conflicts;
    std::vector<bool> allowMultiple;
};

RuleTables* s_Tables = nullptr;

const RTTI* FindClass(const char* name)
{
    TypeManager* types = TypeManager::GetPtr();
    return types ? types->ClassNameToRTTI(name, false) : nullptr;
}

void AddRuleForDerived(std::vector<dynamic_array<const RTTI*>>& table, const char* klass, const char* other)
{
    const RTTI* type = FindClass(klass);
    const RTTI* otherType = FindClass(other);
    if (type == nullptr || otherType == nullptr)
        return;
    dynamic_array<const RTTI*> derived(kMemTempAlloc);
    TypeManager::Get().FindAllDerivedClasses(type, derived, false);
    for (const RTTI* each : derived)
        if (each->runtimeTypeIndex < table.size())
            table[each->runtimeTypeIndex].push_back(otherType);
}

void BuildComponentRules()
{
    void* memory = LabeledNew(sizeof(RuleTables), kMemResource, alignof(RuleTables), __FILE__, __LINE__);
    RuleTables* tables = new (memory) RuleTables();
    TypeManager* types = TypeManager::GetPtr();
    const uint32_t count = types ? types->GetRuntimeTypeCount() : 0;
    tables->requirements.resize(count, dynamic_array<const RTTI*>(kMemResource));
    tables->conflicts.resize(count, dynamic_array<const RTTI*>(kMemResource));
    tables->allowMultiple.resize(count, false);

    for (const char* name : kRequireTransform)
        AddRuleForDerived(tables->requirements, name, "Transform");
    for (const RulePair& rule : kOtherRequirements)
        AddRuleForDerived(tables->requirements, rule.klass, rule.other);
    for (const char* name : kRequireAudioBehaviour)
        AddRuleForDerived(tables->requirements, name, "AudioBehaviour");
    for (const RulePair& rule : kConflicts)
        AddRuleForDerived(tables->conflicts, rule.klass, rule.other);
    for (const char* name : kAllowMultiple)
        if (const RTTI* type = FindClass(name))
            if (type->runtimeTypeIndex < count)
                tables->allowMultiple[type->runtimeTypeIndex] = true;
    s_Tables = tables;
}

const RuleTables& Tables()
{
    if (s_Tables == nullptr)
        BuildComponentRules();
    return *s_Tables;
}

const dynamic_array<const RTTI*>* ListOf(const std::vector<dynamic_array<const RTTI*>>& table, const RTTI* type)
{
    if (type == nullptr || type->runtimeTypeIndex >= table.size())
        return nullptr;
    const dynamic_array<const RTTI*>& list = table[type->runtimeTypeIndex];
    return list.empty() ? nullptr : &list;
}

// ---- Helpers ---------------------------------------------------------------------------------

void SetError(EngineString* error, const std::string& text)
{
    if (error != nullptr)
        *error = EngineString(text.c_str());
}

const RTTI* CodeBehaviourType()
{
    TypeManager* types = TypeManager::GetPtr();
    return types ? types->ClassIDToRTTI(kCodeBehaviourClassID) : nullptr;
}

bool IsCodeBehaviourType(const RTTI* type)
{
    return type != nullptr && type->persistentTypeID == kCodeBehaviourClassID;
}

// The script behaviour class or a native subclass of it; false while no such class is registered.
bool IsScriptBehaviourType(const RTTI* type)
{
    if (type == nullptr)
        return false;
    const RTTI* behaviour = CodeBehaviourType();
    return behaviour != nullptr && RTTI::IsDerivedFrom(type, behaviour);
}

// The first component of the game object that derives from one of the listed classes.
Component* FindComponentDerivedFromAny(const GameObject& gameObject, const dynamic_array<const RTTI*>& list,
                                       const RTTI** matched)
{
    const GameObject::Container& components = gameObject.GetComponentContainer();
    for (const ComponentPair& pair : components)
        for (const RTTI* type : list)
            if (RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), type))
            {
                if (matched != nullptr)
                    *matched = type;
                return pair.GetComponentPtr();
            }
    return nullptr;
}

const RTTI* FindVisitedDerivedFromAny(const dynamic_array<PendingComponent>& visited,
                                      const dynamic_array<const RTTI*>& list)
{
    for (const PendingComponent& entry : visited)
        for (const RTTI* type : list)
            if (RTTI::IsDerivedFrom(entry.type, type))
                return type;
    return nullptr;
}

bool VisitedDerivesFrom(const dynamic_array<PendingComponent>& visited, const RTTI* type)
{
    for (const PendingComponent& entry : visited)
        if (RTTI::IsDerivedFrom(entry.type, type))
            return true;
    return false;
}

EngineString ScriptClassName(ScriptClassRef klass)
{
    EngineString name;
    if (s_ScriptHooks != nullptr && s_ScriptHooks->getScriptClassName != nullptr && klass != nullptr)
        s_ScriptHooks->getScriptClassName(klass, false, name);
    return name;
}

ScriptClassRef BehaviourScriptClass(const Component& component)
{
    if (s_ScriptHooks == nullptr || s_ScriptHooks->getBehaviourScriptClass == nullptr)
        return nullptr;
    return s_ScriptHooks->getBehaviourScriptClass(component);
}

bool ScriptDerivesFrom(ScriptClassRef klass, ScriptClassRef base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (klass == base)
        return true;
    return s_ScriptHooks != nullptr && s_ScriptHooks->isScriptClassDerivedFrom != nullptr &&
           s_ScriptHooks->isScriptClassDerivedFrom(klass, base);
}

// The script-side class that stands for an entry or a component: its script class for a script
// behaviour, else the class registered for its native class.
ScriptClassRef ScriptSideClass(const RTTI* type, ScriptClassRef scriptClass)
{
    if (scriptClass != nullptr)
        return scriptClass;
    if (s_ScriptHooks == nullptr || s_ScriptHooks->getScriptClassOfNativeType == nullptr)
        return nullptr;
    return s_ScriptHooks->getScriptClassOfNativeType(type);
}

bool CheckScriptStatus(const GameObject& gameObject, ScriptClassRef scriptClass, EngineString* error)
{
    if (s_ScriptHooks == nullptr || s_ScriptHooks->getScriptStatus == nullptr)
        return true;
    int32_t status = 0;
    bool editorScript = false;
    EngineString name;
    if (!s_ScriptHooks->getScriptStatus(scriptClass, &status, &editorScript, &name) || status == 0)
        return true;
    const char* format;
    if (status == -3)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                 "in the script!";
    else if (editorScript)
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (status == -5)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (status == -4)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (status == -1)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished "
                 "and try again.";
    else if (status == -6)
        format = "Can't add script behaviour %s. Generic CodeBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from CodeBehaviour!";
    SetError(error, FormatString(format, name.c_str()));
    return false;
}

bool CheckDisallowMultiple(const GameObject& gameObject, ScriptClassRef scriptClass, EngineString* error)
{
    if (s_ScriptHooks == nullptr || s_ScriptHooks->getClassDisallowingMultiple == nullptr)
        return true;
    ScriptClassRef marking = s_ScriptHooks->getClassDisallowingMultiple(scriptClass);
    const RTTI* behaviourType = CodeBehaviourType();
    if (marking == nullptr || behaviourType == nullptr)
        return true;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
    {
        if (!RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), behaviourType) ||
            pair.GetComponentPtr() == nullptr)
            continue;
        ScriptClassRef present = BehaviourScriptClass(*pair.GetComponentPtr());
        if (!ScriptDerivesFrom(present, marking))
            continue;
        const EngineString requested = ScriptClassName(scriptClass);
        const EngineString presentName = ScriptClassName(present);
        if (present == marking)
            SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                         requested.c_str(), gameObject.GetName(), presentName.c_str()));
        else
            SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\n"
                                         "A GameObject can only contain one '%s' component.",
                                         requested.c_str(), gameObject.GetName(), presentName.c_str(),
                                         ScriptClassName(marking).c_str()));
        return false;
    }
    return true;
}

bool GameObjectMatchesScriptType(const GameObject& gameObject, ScriptClassRef type)
{
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
    {
        Component* component = pair.GetComponentPtr();
        if (component == nullptr)
            continue;
        const RTTI* componentType = component->GetType();
        ScriptClassRef side = IsScriptBehaviourType(componentType) ? BehaviourScriptClass(*component)
                                                                   : ScriptSideClass(componentType, nullptr);
        if (ScriptDerivesFrom(side, type))
            return true;
    }
    return false;
}

bool CollectScriptRequirements(GameObject& gameObject, ScriptClassRef scriptClass,
                               dynamic_array<PendingComponent>& result, dynamic_array<PendingComponent>& visited,
                               EngineString* error)
{
    if (s_ScriptHooks == nullptr || s_ScriptHooks->getRequiredComponents == nullptr)
        return true;
    dynamic_array<ScriptRequirement> required(kMemTempAlloc);
    s_ScriptHooks->getRequiredComponents(scriptClass, required);
    for (const ScriptRequirement& requirement : required)
    {
        if (requirement.type == nullptr)
            continue;
        bool present = false;
        for (const PendingComponent& entry : visited)
            if (ScriptDerivesFrom(ScriptSideClass(entry.type, entry.scriptClass), requirement.type))
            {
                present = true;
                break;
            }
        if (present || GameObjectMatchesScriptType(gameObject, requirement.type))
            continue;

        const RTTI* addType = requirement.nativeType;
        ScriptClassRef addScript = nullptr;
        if (addType == nullptr)
        {
            if (requirement.scriptClass == nullptr)
                continue;
            addType = CodeBehaviourType();
            addScript = requirement.scriptClass;
            if (addType == nullptr)
                continue;
        }
        if (!CheckRequiredClassIsConcrete(gameObject, addType, error))
            return false;
        if (!CollectComponentsToAdd(gameObject, addType, addScript, result, visited, error))
            return false;
    }
    return true;
}

// A new component takes its defaults, then fits itself to what its game object already holds
// (a collider to the renderer's bounds, a rect transform to a sprite, a script's "Reset").
void ResetAndPostReset(Component& component)
{
    component.ResetToDefaults();
    component.ResetWithScripts();
}
} // namespace

// ---- Hooks and tables ------------------------------------------------------------------------

void SetComponentScriptHooks(const ComponentScriptHooks* hooks)
{
    s_ScriptHooks = hooks;
}

const ComponentScriptHooks* GetComponentScriptHooks()
{
    return s_ScriptHooks;
}

const dynamic_array<const RTTI*>* GetRequiredComponentTypes(const RTTI* type)
{
    return ListOf(Tables().requirements, type);
}

const dynamic_array<const RTTI*>* GetConflictingComponentTypes(const RTTI* type)
{
    return ListOf(Tables().conflicts, type);
}

bool IsMultipleComponentAllowed(const RTTI* type)
{
    const RuleTables& tables = Tables();
    return type != nullptr && type->runtimeTypeIndex < tables.allowMultiple.size() &&
           tables.allowMultiple[type->runtimeTypeIndex];
}

void CleanupComponentRules()
{
    if (s_Tables == nullptr)
        return;
    s_Tables->~RuleTables();
    LabeledDelete(s_Tables, kMemResource);
    s_Tables = nullptr;
}

// ---- The checks ------------------------------------------------------------------------------

bool CollectComponentsToAdd(GameObject& gameObject, const RTTI* type, ScriptClassRef scriptClass,
                            dynamic_array<PendingComponent>& result, dynamic_array<PendingComponent>& visited,
                            EngineString* error)
{
    if (gameObject.IsBeingDestroyed())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (type == nullptr || !RTTI::IsDerivedFrom(type, TypeOf<Component>()))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     type ? type->className : ""));
        return false;
    }
    const char* className = type->className;
    if (const dynamic_array<const RTTI*>* conflicts = GetConflictingComponentTypes(type))
    {
        if (Component* existing = FindComponentDerivedFromAny(gameObject, *conflicts, nullptr))
        {
            SetError(error,
                     FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                                  "component!",
                                  className, gameObject.GetName(), existing->GetType()->className));
            return false;
        }
        if (const RTTI* conflict = FindVisitedDerivedFromAny(visited, *conflicts))
        {
            SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                         "component!",
                                         className, gameObject.GetName(), conflict->className));
            return false;
        }
    }
    if (!IsMultipleComponentAllowed(type) && gameObject.QueryComponentByType(type) != nullptr)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     className, gameObject.GetName()));
        return false;
    }
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                     "and can only be modified through an AssetPostprocessor.",
                                     className, gameObject.GetName()));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     className, className));
        return false;
    }

    visited.push_back(PendingComponent{type, scriptClass});

    if (const dynamic_array<const RTTI*>* required = GetRequiredComponentTypes(type))
    {
        for (const RTTI* requiredType : *required)
        {
            if (gameObject.QueryComponentByType(requiredType) != nullptr || VisitedDerivesFrom(visited, requiredType))
                continue;
            if (!CheckRequiredClassIsConcrete(gameObject, requiredType, error))
                return false;
            if (!CollectComponentsToAdd(gameObject, requiredType, nullptr, result, visited, error))
                return false;
        }
    }

    if (!IsCodeBehaviourType(type))
    {
        result.push_back(PendingComponent{type, nullptr});
        return true;
    }

    if (scriptClass != nullptr)
    {
        if (!CheckScriptStatus(gameObject, scriptClass, error))
            return false;
        if (!CheckDisallowMultiple(gameObject, scriptClass, error))
            return false;
        if (!CollectScriptRequirements(gameObject, scriptClass, result, visited, error))
            return false;
    }
    result.push_back(PendingComponent{type, scriptClass});
    return true;
}

bool CheckRequiredClassIsConcrete(GameObject& gameObject, const RTTI* required, EngineString* error)
{
    if (required == nullptr || !required->isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<const RTTI*> concrete(kMemTempAlloc);
        TypeManager::Get().FindAllDerivedClasses(required, concrete, true);
        std::string names;
        for (const RTTI* type : concrete)
        {
            if (!names.empty())
                names += " or ";
            names += FormatString("'%s'", type->className);
        }
        SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object "
                                     "'%s' first.",
                                     names.c_str(), gameObject.GetName()));
    }
    return false;
}

// ---- Creating and attaching ------------------------------------------------------------------

Component* CreateComponentOfClass(const RTTI* type, EngineString* error)
{
    Object* made = nullptr;
    if (type != nullptr && type->factory != nullptr && !type->isAbstract)
        made = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
    {
        if (error != nullptr)
            error->append(FormatString("Failure to create component of type '%s' (0x%08X)", type ? type->className : "",
                                       type ? type->persistentTypeID : 0));
        return nullptr;
    }
    made->ResetToDefaults();
    return static_cast<Component*>(made);
}

Component* AddComponentToGameObject(GameObject& gameObject, const RTTI* type, ScriptClassRef scriptClass,
                                    EngineString* error)
{
    if (type != nullptr && type->persistentTypeID == kTransformClassID && gameObject.QueryComponentByExactType(type))
    {
        if (error != nullptr)
            error->append(FormatString("Can't add a %s component because one is already added.", type->className));
        return nullptr;
    }
    Component* component = CreateComponentOfClass(type, error);
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(component);

    if (component->IsDerivedFrom<Transform>())
    {
        ResetAndPostReset(*component);
        gameObject.RepairTransforms(true, false);
    }
    else
    {
        if (IsScriptBehaviourType(type))
        {
            if (s_ScriptHooks != nullptr && s_ScriptHooks->assignScript != nullptr && scriptClass != nullptr)
            {
                const int32_t instanceID = component->GetInstanceID();
                s_ScriptHooks->assignScript(*component, scriptClass);
                if (Object::IDToPointer(instanceID) != component)
                    return nullptr;
            }
        }
        ResetAndPostReset(*component);
    }

    MessageData data;
    data.SetObject(TypeOf<Component>(), component);
    gameObject.SendMessageAny(kOnDidAddComponent, data);
    component->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return component;
}

Component* AddComponentOfClass(GameObject& gameObject, int32_t classID)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = types ? types->ClassIDToRTTI(classID) : nullptr;
    Component* component = CreateComponentOfClass(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(component);
    ResetAndPostReset(*component);
    component->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return component;
}

Component* AddComponentChecked(GameObject& gameObject, int32_t classID, ScriptClassRef scriptClass, EngineString* error)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = types ? types->ClassIDToRTTI(classID) : nullptr;
    dynamic_array<PendingComponent> result(kMemTempAlloc);
    dynamic_array<PendingComponent> visited(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, result, visited, error))
        return nullptr;
    if (error != nullptr)
        error->clear();
    Component* last = nullptr;
    for (const PendingComponent& entry : result)
        last = AddComponentToGameObject(gameObject, entry.type, entry.scriptClass, error);
    return last;
}

Component* AddComponentByClassName(GameObject& gameObject, const char* className, EngineString* error)
{
    if (className == nullptr)
    {
        SetError(error, "Can't add component because class '' doesn't exist!");
        return nullptr;
    }
    static const char kPrefix[] = "QuellinEngine.";
    if (std::strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;
    const RTTI* type = FindClass(className);
    if (type != nullptr && RTTI::IsDerivedFrom(type, TypeOf<Component>()))
        return AddComponentChecked(gameObject, type->persistentTypeID, nullptr, error);
    ScriptClassRef script = nullptr;
    if (s_ScriptHooks != nullptr && s_ScriptHooks->findScriptClassByName != nullptr)
        script = s_ScriptHooks->findScriptClassByName(className);
    if (script != nullptr)
        return AddComponentChecked(gameObject, kCodeBehaviourClassID, script, error);
    if (type == nullptr)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

Component* FindScriptBehaviourByClassName(const GameObject& gameObject, const char* className)
{
    if (className == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!IsScriptBehaviourType(component.GetType()))
            continue;
        if (ScriptClassName(BehaviourScriptClass(component)) == className)
            return &component;
    }
    return nullptr;
}

GameObject* CreateGameObjectWithComponentArray(const char* name, bool activate, uint32_t hideFlags,
                                               const char* const* classNames, int32_t count)
{
    Object* made = Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(made);
    gameObject->SetHideFlags(hideFlags);
    gameObject->ResetToDefaults();
    gameObject->SetName(name ? name : "");
    gameObject->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    if (activate)
        gameObject->Activate();
    for (int32_t i = 0; i < count; ++i)
    {
        EngineString error;
        if (AddComponentByClassName(*gameObject, classNames[i], &error) == nullptr)
            LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, gameObject->GetInstanceID());
    }
    return gameObject;
}

GameObject* CreateGameObjectWithComponentList(const char* name, bool activate, uint32_t hideFlags,
                                              const char* firstClassName, ...)
{
    dynamic_array<const char*> names(kMemTempAlloc);
    if (firstClassName != nullptr)
    {
        names.push_back(firstClassName);
        va_list args;
        va_start(args, firstClassName);
        while (const char* next = va_arg(args, const char*))
            names.push_back(next);
        va_end(args);
    }
    return CreateGameObjectWithComponentArray(name, activate, hideFlags, names.data(),
                                              static_cast<int32_t>(names.size()));
}

ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, ScriptingObjectPtr typeObject)
{
    ScriptClassRef klass = nullptr;
    EngineString name;
    int32_t kind = kScriptTypeNoClass;
    if (typeObject != nullptr && s_ScriptHooks != nullptr && s_ScriptHooks->resolveScriptType != nullptr)
        kind = s_ScriptHooks->resolveScriptType(typeObject, &klass, &name);

    EngineString error;
    Component* component = nullptr;
    switch (kind)
    {
        case kScriptTypeBehaviourBase:
            LogMessage("AddComponent with CodeBehaviour is not allowed. Create a class that derives from CodeBehaviour "
                       "and add it instead.",
                       0, __FILE__, __LINE__, kLogModeErrorPlain, gameObject.GetInstanceID());
            return nullptr;
        case kScriptTypeBehaviourClass:
            component = AddComponentChecked(gameObject, kCodeBehaviourClassID, klass, &error);
            break;
        case kScriptTypeOther:
        {
            TypeManager* types = TypeManager::GetPtr();
            const int32_t classID = types ? types->ClassNameToClassID(name.c_str()) : -1;
            if (classID == -1)
            {
                LogMessage(
                    FormatString("AddComponent asking for \"%s\" which is not a Quellin engine type.", name.c_str())
                        .c_str(),
                    0, __FILE__, __LINE__, kLogModeWarning, gameObject.GetInstanceID());
                return nullptr;
            }
            component = AddComponentChecked(gameObject, classID, nullptr, &error);
            break;
        }
        default:
            LogMessage("AddComponent asking for invalid type", 0, __FILE__, __LINE__, kLogModeWarning,
                       gameObject.GetInstanceID());
            return nullptr;
    }
    if (component == nullptr)
    {
        if (!error.empty())
            LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return s_ScriptHooks->getManagedObject != nullptr ? s_ScriptHooks->getManagedObject(*component) : nullptr;
}
