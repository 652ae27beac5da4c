#include "Runtime/Scripting/ComponentQueries.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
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
#include "scriptrt/Class.h"

namespace
{
enum MatchKind
{
    kMatchNative,
    kMatchScriptClass,
    kMatchInterface,
};

// Whether `own` is the class `klass` (not an interface) or derives from it: the runtime's
// subclass test for a class, read from the supertype display in place, without a call. Queries
// for a script class mostly miss (a tween or a guard asked for on an object that has none), and
// every behaviour of the object is tested on the way.
inline bool IsScriptClassOrBelow(ScriptingClassPtr own, ScriptingClassPtr klass)
{
    return own != nullptr && (own == klass || (klass->depth <= own->depth && own->ancestors.count > klass->depth &&
                                               own->ancestors[klass->depth] == klass));
}

// What one query looks for, decided once from the type's class.
struct Matcher
{
    MatchKind kind;
    ScriptingClassPtr klass;
    const RTTI* nativeType;        // native kind
    const RTTI* codeBehaviourType; // script behaviours are exactly this type

    // `typeIndex` is the component's runtime type index as the game object's list keeps it, so
    // engine classes need no call on the component at all.
    bool Matches(Component& component, uint32_t typeIndex) const
    {
        switch (kind)
        {
            case kMatchNative: return RTTI::IsDerivedFromRuntimeTypeIndex(typeIndex, nativeType);
            case kMatchScriptClass:
                return typeIndex == codeBehaviourType->runtimeTypeIndex &&
                       IsScriptClassOrBelow(static_cast<CodeBehaviour&>(component).GetClass(), klass);
            case kMatchInterface:
            {
                ScriptingClassPtr own = typeIndex == codeBehaviourType->runtimeTypeIndex
                                            ? static_cast<CodeBehaviour&>(component).GetClass()
                                            : GetScriptingClassForNativeType(component.GetType());
                return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
            }
        }
        return false;
    }
};

// Matchers are remembered by type object (main thread only): a type object is never freed and
// stands for one class, and a script class maps to the same engine class for the life of the
// process, so an entry never goes stale. Entries are kept only once the manager's tables exist.
struct MatcherCacheEntry
{
    const ScriptingManager* manager;
    ScriptingTypeObjectPtr type;
    Matcher matcher;
};
MatcherCacheEntry s_MatcherCache[64];

// The entry GetScriptingManager reads, read in place: one load for the per-frame queries.
const ScriptingManager* CurrentScriptingManager()
{
    return static_cast<const ScriptingManager*>(g_ManagerTable.managers[ManagerContext::kCodeManager]);
}

// The matcher of a type, or null when nothing can match (no class for the type, no scripting
// manager). The answer is the cache entry itself when the manager's tables exist, else `scratch`
// filled for this one query.
const Matcher* FindMatcher(ScriptingTypeObjectPtr type, Matcher* scratch)
{
    if (type == nullptr)
        RaiseArgumentException("%s", "Type cannot be null.");
    const ScriptingManager* manager = CurrentScriptingManager();
    if (manager == nullptr)
        return nullptr;
    MatcherCacheEntry& entry = s_MatcherCache[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
    if (entry.type == type && entry.manager == manager)
        return &entry.matcher;
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(type);
    if (klass == nullptr)
        return nullptr;
    Matcher* matcher = scratch;
    matcher->klass = klass;
    matcher->codeBehaviourType =
        manager->GetCodeBehaviourType() != nullptr ? manager->GetCodeBehaviourType() : TypeOf<CodeBehaviour>();
    matcher->nativeType = manager->GetNativeTypeOfScriptingClass(klass);
    if (matcher->nativeType != nullptr)
        matcher->kind = kMatchNative;
    else if (ScriptingClassIsInterface(klass))
        matcher->kind = kMatchInterface;
    else
        matcher->kind = kMatchScriptClass;
    if (manager->GetCodeBehaviourType() == nullptr)
        return matcher;
    entry = {manager, type, *matcher};
    return &entry.matcher;
}

// False when nothing can match; else `matcher` holds the type's matcher.
bool MakeMatcher(ScriptingTypeObjectPtr type, Matcher* matcher)
{
    Matcher scratch;
    const Matcher* found = FindMatcher(type, &scratch);
    if (found == nullptr)
        return false;
    *matcher = *found;
    return true;
}

// The matches of a query, in walk order: the first sixteen without touching the heap, so per-frame
// queries with few results allocate nothing.
class MatchList
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    Component* operator[](size_t i) const { return i < kInline ? m_Inline[i] : m_More[i - kInline]; }
    void push_back(Component* component)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = component;
        else
            m_More.push_back(component);
        ++m_Count;
    }

private:
    static constexpr size_t kInline = 16;
    Component* m_Inline[kInline];
    std::vector<Component*> m_More;
    size_t m_Count = 0;
};

// Matches of one game object in component order; true when the first-only query is done.
bool CollectOnObject(GameObject& gameObject, const Matcher& matcher, bool firstOnly, MatchList& found)
{
    const int32_t count = gameObject.GetComponentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!matcher.Matches(component, gameObject.GetComponentTypeIndexAtIndex(i)))
            continue;
        found.push_back(&component);
        if (firstOnly)
            return true;
    }
    return false;
}

void Walk(const ComponentQuery& query, const Matcher& matcher, MatchList& found)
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
    if (component == nullptr)
        return nullptr;
    // Most components found from script already have their managed object; only the first query
    // of one makes it.
    if (ScriptingObjectPtr cached = component->GetCachedScriptObject())
        return cached;
    return GetOrCreateScriptingWrapper(component);
}

void FillList(ScriptingObjectPtr list, const MatchList& found)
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
// The first match on this object alone, whatever its activity: no query record, no list.
[[gnu::noinline]] ScriptingObjectPtr GetComponentOnObject(GameObject& gameObject, ScriptingTypeObjectPtr type)
{
    Matcher scratch;
    const Matcher* matcher = FindMatcher(type, &scratch);
    if (matcher == nullptr)
        return nullptr;
    if (matcher->kind == kMatchNative)
        return FirstResult(gameObject.QueryComponentByType(matcher->nativeType));
    const int32_t count = gameObject.GetComponentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (matcher->Matches(component, gameObject.GetComponentTypeIndexAtIndex(i)))
            return FirstResult(&component);
    }
    return nullptr;
}
} // namespace

ScriptingObjectPtr QueryComponents(const ComponentQuery& query)
{
    Matcher matcher;
    const bool canMatch = MakeMatcher(query.type, &matcher);
    MatchList found;
    if (canMatch && query.gameObject != nullptr)
        Walk(query, matcher, found);
    if (query.firstOnly)
        return found.empty() ? nullptr : FirstResult(found[0]);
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
    // The per-frame case first, without a call: a type queried before that stands for an engine
    // class. An entry with a manager always has its type, so a null type never passes.
    const MatcherCacheEntry& entry = s_MatcherCache[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
    const ScriptingManager* manager = CurrentScriptingManager();
    if (entry.type == type && entry.manager == manager && manager != nullptr)
    {
        if (entry.matcher.kind == kMatchNative)
            return FirstResult(gameObject.QueryComponentByType(entry.matcher.nativeType));
        // A script class remembered before: its behaviours are tested straight from the list.
        if (entry.matcher.kind == kMatchScriptClass)
        {
            const uint32_t behaviourIndex = entry.matcher.codeBehaviourType->runtimeTypeIndex;
            for (const ComponentPair& pair : gameObject.GetComponentContainer())
                if (pair.GetTypeIndex() == behaviourIndex)
                {
                    Component* component = pair.GetComponentPtr();
                    if (component != nullptr &&
                        IsScriptClassOrBelow(static_cast<CodeBehaviour*>(component)->GetClass(), entry.matcher.klass))
                        return FirstResult(component);
                }
            return nullptr;
        }
    }
    return GetComponentOnObject(gameObject, type);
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
