#include "Runtime/BaseClasses/ObjectDestruction.h"

#include <string>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
constexpr uint32_t kHideFlagDontAllowDestruction = 64;
constexpr int32_t kDeactivateForComponentRemoval = 1;
constexpr int32_t kDeactivateForDestruction = 2;
const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kActivatingGameObject[] = "Cannot destroy GameObject while it is being activated or deactivated.";

WillDestroyGameObjectHook* s_WillDestroyHook = nullptr;

// Components whose destruction is under way in a DestroyObjectChecked further up the stack: a
// component's own callbacks may ask for it again.
dynamic_array<const Component*>* s_ComponentsBeingDestroyed = nullptr;

void LogError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, instanceID);
}

bool IsMarkedBeingDestroyed(const Component& component)
{
    if (s_ComponentsBeingDestroyed != nullptr)
        for (const Component* each : *s_ComponentsBeingDestroyed)
            if (each == &component)
                return true;
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    return hooks != nullptr && hooks->isBehaviourBeingDestroyed != nullptr &&
           component.GetType()->persistentTypeID == kCodeBehaviourClassID &&
           hooks->isBehaviourBeingDestroyed(component);
}

void BeforeDestroy(Component& component)
{
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    if (hooks != nullptr && hooks->beforeDestroyComponent != nullptr)
        hooks->beforeDestroyComponent(component);
}

bool IsCodeBehaviour(const Component& component)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* behaviour = types ? types->ClassIDToRTTI(kCodeBehaviourClassID) : nullptr;
    return behaviour != nullptr && component.IsDerivedFrom(behaviour);
}

EngineString DisplayName(const Component& component)
{
    EngineString name;
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    if (IsCodeBehaviour(component) && hooks != nullptr && hooks->getBehaviourScriptName != nullptr)
    {
        hooks->getBehaviourScriptName(component, name);
        name.append(" (Script)");
        return name;
    }
    return EngineString(component.GetType()->className);
}

ScriptClassRef BehaviourClass(const Component& component)
{
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    return hooks != nullptr && hooks->getBehaviourScriptClass != nullptr ? hooks->getBehaviourScriptClass(component)
                                                                         : nullptr;
}

bool IsAssetBundle(const Object& object)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* bundle = types ? types->ClassNameToRTTI("AssetBundle", false) : nullptr;
    return bundle != nullptr && object.IsDerivedFrom(bundle);
}

// Scope of one component's destruction in the being-destroyed list.
class ComponentDestructionScope
{
public:
    explicit ComponentDestructionScope(const Component& component)
    {
        if (s_ComponentsBeingDestroyed == nullptr)
        {
            void* memory = LabeledNew(sizeof(dynamic_array<const Component*>), kMemBaseObject,
                                      alignof(dynamic_array<const Component*>), __FILE__, __LINE__);
            s_ComponentsBeingDestroyed = new (memory) dynamic_array<const Component*>(kMemBaseObject);
        }
        s_ComponentsBeingDestroyed->push_back(&component);
    }
    ~ComponentDestructionScope() { s_ComponentsBeingDestroyed->pop_back(); }
};

bool DestroyComponentChecked(Component& component, bool force)
{
    if (IsMarkedBeingDestroyed(component))
    {
        LogError(kMultipleTimes, 0);
        return false;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        {
            ComponentDestructionScope scope(component);
            BeforeDestroy(component);
        }
        Object::Destroy(&component);
        return true;
    }
    if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
    {
        LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 component.GetInstanceID());
        return false;
    }
    if (gameObject->IsBeingDestroyed())
    {
        LogError(kMultipleTimes, 0);
        return false;
    }
    if (gameObject->IsActivating())
    {
        LogError("Cannot destroy Component while GameObject is being activated or deactivated.",
                 gameObject->GetInstanceID());
        return false;
    }
    if (!force)
    {
        EngineString error;
        if (!CanRemoveComponent(component, &error))
        {
            LogError(error.c_str(), component.GetInstanceID());
            return false;
        }
    }
    if (component.IsDerivedFrom<Transform>())
    {
        const char* className = component.GetType()->className;
        LogError(FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                              "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                              className, gameObject->GetName(), className),
                 component.GetInstanceID());
        return false;
    }

    const int32_t instanceID = component.GetInstanceID();
    {
        ComponentDestructionScope scope(component);
        if (gameObject->IsActiveInHierarchy())
        {
            component.Deactivate(kDeactivateForComponentRemoval);
            if (Object::IDToPointer(instanceID) != &component)
                return true;
        }
        BeforeDestroy(component);
        if (Object::IDToPointer(instanceID) != &component)
            return true;
    }
    GameObject* owner = component.GetGameObjectPtr();
    const int32_t index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    if (index < 0)
        LogError("Component Removing internal failure", 0);
    else
        owner->RemoveComponentAtIndex(index);
    Object::Destroy(&component);
    return true;
}

bool DestroyGameObjectChecked(GameObject& gameObject)
{
    if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 gameObject.GetInstanceID());
        return false;
    }
    if (gameObject.IsBeingDestroyed())
    {
        LogError(kMultipleTimes, 0);
        return false;
    }
    if (gameObject.IsActivating())
    {
        LogError(kActivatingGameObject, gameObject.GetInstanceID());
        return false;
    }
    const TransformHierarchyAccess* access = GameObject::GetTransformHierarchyAccess();
    Component* transform = gameObject.GetTransformComponent();
    if (access != nullptr && transform != nullptr)
        if (GameObject* parent = access->getParentGameObject(*transform))
            if ((parent->GetActivationState() &
                 (GameObject::kActivatingFirstHalf | GameObject::kDeactivatingFirstHalf)) != 0)
            {
                LogError("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                         gameObject.GetInstanceID());
                return false;
            }
    DestroyGameObjectHierarchy(gameObject);
    return true;
}

// ---- The hierarchy walk ----------------------------------------------------------------------

struct HierarchyWalk
{
    const TransformHierarchyAccess* access;
    dynamic_array<GameObject*> skipped; // activating when marked: left alive with everything below
    uint32_t total = 0;
};

bool IsSkipped(const HierarchyWalk& walk, const GameObject* gameObject)
{
    for (const GameObject* each : walk.skipped)
        if (each == gameObject)
            return true;
    return false;
}

void MarkPass(HierarchyWalk& walk, GameObject& gameObject)
{
    if (gameObject.IsActivating())
    {
        LogError(kActivatingGameObject, gameObject.GetInstanceID());
        walk.skipped.push_back(&gameObject);
        return;
    }
    if (s_WillDestroyHook != nullptr)
        s_WillDestroyHook(gameObject);
    gameObject.MarkBeingDestroyed();
    walk.total += static_cast<uint32_t>(gameObject.GetComponentCount()) + 1;
    if (walk.access == nullptr)
        return;
    if (Component* transform = gameObject.GetTransformComponent())
        for (int32_t i = 0; i < walk.access->getChildCount(*transform); ++i)
            if (GameObject* child = walk.access->getChildGameObject(*transform, i))
                MarkPass(walk, *child);
}

void CollectPass(HierarchyWalk& walk, GameObject& gameObject, BatchDelete& batch)
{
    // Exactly what the mark pass skipped stays alive, whatever its state has become since.
    if (IsSkipped(walk, &gameObject))
    {
        LogError(kActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    // The children are listed before any is collected: a full batch unregisters its objects,
    // which takes their transforms out of this one's child list while it is being walked.
    if (walk.access != nullptr)
        if (Component* transform = gameObject.GetTransformComponent())
        {
            dynamic_array<GameObject*> children(kMemTempAlloc);
            for (int32_t i = 0; i < walk.access->getChildCount(*transform); ++i)
                if (GameObject* child = walk.access->getChildGameObject(*transform, i))
                    children.push_back(child);
            for (GameObject* child : children)
                CollectPass(walk, *child, batch);
        }
    CheckObjectDestroyAllowed(gameObject);
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        CheckObjectDestroyAllowed(component);
        AddToBatch(&component, batch);
    }
    AddToBatch(&gameObject, batch);
}
} // namespace

// ---- Entry points ----------------------------------------------------------------------------

bool CheckObjectDestroyAllowed(Object& object)
{
    if ((object.GetHideFlags() & kHideFlagDontAllowDestruction) == 0)
        return true;
    LogError(
        FormatString("Destroying object %s is not allowed at this time.", QuoteForMessage(object.GetName()).c_str()),
        object.GetInstanceID());
    return false;
}

bool DestroyObjectChecked(Object* object, bool force)
{
    if (object == nullptr)
        return false;
    if (!CheckObjectDestroyAllowed(*object))
        return false;
    if (object->IsDerivedFrom<Component>())
        return DestroyComponentChecked(*static_cast<Component*>(object), force);
    if (object->IsDerivedFrom<GameObject>())
        return DestroyGameObjectChecked(*static_cast<GameObject*>(object));
    if (IsAssetBundle(*object))
    {
        LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                 "AssetBundle.",
                 object->GetInstanceID());
        return false;
    }
    Object::Destroy(object);
    return true;
}

void DestroyObjectCheckedDelayed(Object* object, bool)
{
    DestroyObjectChecked(object, false);
}

bool CanRemoveComponent(Component& component, EngineString* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    if (component.GetType() == TypeOf<Transform>())
    {
        if (error != nullptr)
            *error = EngineString(FormatString("Can't destroy Transform component of '%s'. If you want to destroy the "
                                               "game object, please call 'Destroy' on the game object instead. "
                                               "Destroying the transform component is not allowed.",
                                               gameObject->GetName())
                                      .c_str());
        return false;
    }
    const RTTI* exact = component.GetType();
    const bool behaviour = IsCodeBehaviour(component);
    const ScriptClassRef scriptClass = behaviour ? BehaviourClass(component) : nullptr;
    std::string dependents;
    int32_t sameClass = 0;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& other = gameObject->GetComponentAtIndex(i);
        if (const dynamic_array<const RTTI*>* required = GetRequiredComponentTypes(other.GetType()))
            for (const RTTI* type : *required)
                if (type == exact)
                {
                    if (!dependents.empty())
                        dependents += ", ";
                    dependents += other.GetType()->className;
                    break;
                }
        if (other.GetType() == exact && (!behaviour || BehaviourClass(other) == scriptClass))
            ++sameClass;
    }
    if (!dependents.empty() && sameClass < 2)
    {
        if (error != nullptr)
            *error = EngineString(FormatString("Can't remove %s because %s depends on it",
                                               DisplayName(component).c_str(), dependents.c_str())
                                      .c_str());
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(kDeactivateForDestruction);

    HierarchyWalk walk{GameObject::GetTransformHierarchyAccess(), dynamic_array<GameObject*>(kMemTempAlloc)};
    MarkPass(walk, gameObject);

    // Marked as being destroyed, the root can no longer be re-parented the ordinary way.
    Component* rootTransform = gameObject.GetTransformComponent();
    if (rootTransform != nullptr && rootTransform->IsDerivedFrom<Transform>() && !IsSkipped(walk, &gameObject))
        static_cast<Transform*>(rootTransform)->RemoveFromParent(1);

    // A skipped sub-hierarchy stays alive: it leaves its doomed parent first, so it never points at
    // a deleted transform.
    for (GameObject* skipped : walk.skipped)
        if (skipped != &gameObject)
            if (Component* transform = skipped->GetTransformComponent())
                if (transform->IsDerivedFrom<Transform>())
                    static_cast<Transform*>(transform)->SetParent(nullptr, Transform::kWorldPositionStays);

    if (walk.total == 0)
        return;
    BatchDelete batch;
    BeginBatch(batch, walk.total);
    CollectPass(walk, gameObject, batch);
    CommitBatch(batch);
}

void SetWillDestroyGameObjectHook(WillDestroyGameObjectHook* hook)
{
    s_WillDestroyHook = hook;
}
