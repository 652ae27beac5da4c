#include "Runtime/Scripting/ComponentQueries.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"

namespace
{
enum MatchKind
{
    kMatchNative,
    kMatchScriptClass,
    kMatchInterface,
};

// What one query looks for, decided once from the type's class.
struct Matcher
{
    MatchKind kind;
    ScriptingClassPtr klass;
    const RTTI* nativeType;        // native kind
    const RTTI* codeBehaviourType; // script behaviours are exactly this type

    bool Matches(Component& component) const
    {
        const RTTI* type = component.GetType();
        switch (kind)
        {
            case kMatchNative: return RTTI::IsDerivedFrom(type, nativeType);
            case kMatchScriptClass:
            {
                if (type != codeBehaviourType)
                    return false;
                ScriptingClassPtr own = static_cast<CodeBehaviour&>(component).GetClass();
                return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
            }
            case kMatchInterface:
            {
                ScriptingClassPtr own = type == codeBehaviourType ? static_cast<CodeBehaviour&>(component).GetClass()
                                                                  : GetScriptingClassForNativeType(type);
                return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
            }
        }
        return false;
    }
};

// False when nothing can match (no class for the type, no scripting manager).
bool MakeMatcher(ScriptingTypeObjectPtr type, Matcher* matcher)
{
    if (type == nullptr)
        RaiseArgumentException("%s", "Type cannot be null.");
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(type);
    const ScriptingManager* manager = GetScriptingManager();
    if (klass == nullptr || manager == nullptr)
        return false;
    matcher->klass = klass;
    matcher->codeBehaviourType = manager->GetCodeBehaviourType();
    matcher->nativeType = manager->GetNativeTypeOfScriptingClass(klass);
    if (matcher->nativeType != nullptr)
        matcher->kind = kMatchNative;
    else if (ScriptingClassIsInterface(klass))
        matcher->kind = kMatchInterface;
    else
        matcher->kind = kMatchScriptClass;
    return true;
}

// Matches of one game object in component order; true when the first-only query is done.
bool CollectOnObject(GameObject& gameObject, const Matcher& matcher, bool firstOnly, std::vector<Component*>& found)
{
    const int32_t count = gameObject.GetComponentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!matcher.Matches(component))
            continue;
        if (found.empty())
            found.reserve(10);
        found.push_back(&component);
        if (firstOnly)
            return true;
    }
    return false;
}

void Walk(const ComponentQuery& query, const Matcher& matcher, std::vector<Component*>& found)
{
    GameObject& start = *query.gameObject;
    const bool firstOnly = query.firstOnly != 0;
    const bool includeInactive = query.includeInactive != 0;
    if (!query.recursive)
    {
        CollectOnObject(start, matcher, firstOnly, found);
        return;
    }
    if (query.direction == kComponentQueryUp)
    {
        // Every object on the way is checked for activity; a skipped one does not end the walk.
        for (Transform* t = static_cast<Transform*>(start.GetTransformComponent()); t != nullptr; t = t->GetParent())
        {
            GameObject* go = t->GetGameObjectPtr();
            if (go == nullptr || (!includeInactive && !go->IsActiveInHierarchy()))
                continue;
            if (CollectOnObject(*go, matcher, firstOnly, found))
                return;
        }
        return;
    }
    // Down: depth first with an explicit stack, so a deep hierarchy cannot exhaust the thread's
    // stack. Every visited object is matched; a child is entered only when its own flag is set or
    // inactive objects are included.
    if (CollectOnObject(start, matcher, firstOnly, found))
        return;
    Transform* root = static_cast<Transform*>(start.GetTransformComponent());
    if (root == nullptr)
        return;
    std::vector<Transform*> pending;
    for (int32_t i = root->GetChildrenCount() - 1; i >= 0; --i)
        pending.push_back(&root->GetChild(i));
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr || (!includeInactive && !go->IsActive()))
            continue;
        if (CollectOnObject(*go, matcher, firstOnly, found))
            return;
        for (int32_t i = t->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(&t->GetChild(i));
    }
}

// The wrapper of a match for an array of `elementClass`: null when it cannot be made or would not
// fit the array's element class.
ScriptingObjectPtr ElementFor(Component* component, ScriptingClassPtr elementClass)
{
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(component);
    if (wrapper == nullptr || elementClass == nullptr)
        return wrapper;
    return ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), elementClass) ? wrapper : nullptr;
}

ScriptingObjectPtr FirstResult(Component* component)
{
    return GetOrCreateScriptingWrapper(component);
}

void FillList(ScriptingObjectPtr list, const std::vector<Component*>& found)
{
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr itemsField =
        listClass != nullptr && IsGenericListClass(listClass) ? GetGenericListItemsField(listClass) : nullptr;
    if (itemsField == nullptr)
        RaiseArgumentException("%s", "The result list is not a List.");
    // The list's own element class: a List<Turret> never receives a Component[].
    ScriptingClassPtr elementClass = ScriptCollectionAccessor::ElementClassOf(listClass);
    char* base = reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(itemsField);
    ScriptingArrayPtr items;
    std::memcpy(&items, base, sizeof(items));
    const int64_t count = static_cast<int64_t>(found.size());
    if (items == nullptr || ScriptingArrayLength(items) < count)
    {
        items = ScriptingArrayNew(elementClass, sizeof(void*), count);
        ScriptingSlotStore(reinterpret_cast<ScriptingObjectPtr*>(base), reinterpret_cast<ScriptingObjectPtr>(items));
    }
    for (int64_t i = 0; i < count; ++i)
        ScriptingArrayStoreReference(items, i, ElementFor(found[i], elementClass));
    const int64_t length = ScriptingArrayLength(items);
    for (int64_t i = count; i < length; ++i)
        ScriptingArrayStoreReference(items, i, nullptr);
    int32_t* size = reinterpret_cast<int32_t*>(base + sizeof(void*));
    size[0] = static_cast<int32_t>(count);
    size[1] += 1; // the version, so running enumerators notice
}
} // namespace

ScriptingObjectPtr QueryComponents(const ComponentQuery& query)
{
    Matcher matcher;
    const bool canMatch = MakeMatcher(query.type, &matcher);
    std::vector<Component*> found;
    if (canMatch && query.gameObject != nullptr)
        Walk(query, matcher, found);
    if (query.firstOnly)
        return found.empty() ? nullptr : FirstResult(found.front());
    if (query.resultList != nullptr)
    {
        FillList(query.resultList, found);
        return nullptr;
    }
    ScriptingClassPtr elementClass =
        query.arrayType && canMatch ? matcher.klass : GetCommonScriptingClasses().component;
    if (elementClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(void*), static_cast<int64_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArrayStoreReference(array, static_cast<int64_t>(i), ElementFor(found[i], elementClass));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingTypeObjectPtr type)
{
    if (type == nullptr)
        RaiseArgumentException("%s", "Type cannot be null.");
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(type);
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    if (const RTTI* nativeType = manager->GetNativeTypeOfScriptingClass(klass))
    {
        Component* component = gameObject.QueryComponentByType(nativeType);
        return component != nullptr ? FirstResult(component) : nullptr;
    }
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.firstOnly = 1;
    query.includeInactive = 1;
    query.arrayType = 1;
    return QueryComponents(query);
}

ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* className)
{
    if (className == nullptr)
        return nullptr;
    // An engine component class of exactly that name.
    if (TypeManager* types = TypeManager::GetPtr())
    {
        const RTTI* type = types->ClassNameToRTTI(className, false);
        if (type != nullptr && RTTI::IsDerivedFrom(type, TypeOf<Component>()))
        {
            Component* component = gameObject.QueryComponentByType(type);
            return component != nullptr ? FirstResult(component) : nullptr;
        }
    }
    // Else a script class: the scripts the manager lists, then the object's own behaviours by
    // namespace-qualified name (the last such behaviour wins).
    ScriptingClassPtr klass = nullptr;
    const ComponentScriptHooks& hooks = GetScriptComponentHooks();
    if (hooks.findScriptClassByName != nullptr)
        klass = static_cast<ScriptingClassPtr>(hooks.findScriptClassByName(className));
    const int32_t count = gameObject.GetComponentCount();
    if (klass == nullptr && className[0] != '\0')
    {
        for (int32_t i = 0; i < count; ++i)
        {
            CodeBehaviour* behaviour = AsCodeBehaviour(&gameObject.GetComponentAtIndex(i));
            if (behaviour != nullptr && behaviour->GetClass() != nullptr &&
                std::string_view(behaviour->GetScriptFullName()) == className)
                klass = behaviour->GetClass();
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        CodeBehaviour* behaviour = AsCodeBehaviour(&gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), klass))
            return instance;
    }
    return nullptr;
}
