// Internal calls of QuellinEngine.Object and Resources over the life of objects: destruction now or
// after a delay, immediate destruction, unloading one asset, the searches over every loaded object
// of a type, keeping an object across scene loads, and the text form of an object.
#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// Search modes.
enum
{
    kFindIncludingAssets = 0,
    kFindSceneObjects = 1,
    kFindAll = 2,
};
constexpr uint32_t kHideFlagDontSave = 4;

void LogError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void DisableBehavioursOf(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom(TypeOf<Behaviour>()))
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

void DestroyObjectFromScript(int32_t instanceID, float delaySeconds)
{
    if (!IsWorldPlaying())
    {
        LogError("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                 "really want to destroy something in edit mode. Since this will destroy objects permanently.",
                 0);
        return;
    }
    Object* object = instanceID != 0 ? ResolvePPtrInstanceID(instanceID) : nullptr;
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
    {
        // A game object about to go stops its behaviours and those of its direct children now,
        // whatever the delay, so nothing of it runs another frame in between.
        GameObject& gameObject = static_cast<GameObject&>(*object);
        DisableBehavioursOf(gameObject);
        if (Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent()))
            for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
                if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                    DisableBehavioursOf(*child);
    }
    else if (delaySeconds <= 0.0f && object->IsDerivedFrom(TypeOf<Behaviour>()))
    {
        static_cast<Behaviour*>(object)->SetEnabled(false);
    }
    // The disabling above may have run script code that destroyed the object already.
    if (Object::IDToPointer(instanceID) == object)
        DestroyObjectDelayed(object, delaySeconds);
}

void UnloadAssetFromScript(Object* object)
{
    if (object == nullptr)
        return;
    const int32_t id = object->GetInstanceID();
    if (!object->IsPersistent())
    {
        LogError("UnloadAsset can only be used on assets;", id);
        return;
    }
    CodeBehaviour* behaviour = AsCodeBehaviour(object);
    const bool scriptableObject = behaviour != nullptr && behaviour->IsScriptableObjectKind();
    const bool refused = !scriptableObject &&
                         (object->IsDerivedFrom(TypeOf<GameObject>()) || object->IsDerivedFrom(TypeOf<Component>()) ||
                          std::string(object->GetType()->className) == "AssetBundle");
    if (refused)
    {
        LogError("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components "
                 "or AssetBundles",
                 id);
        return;
    }
    // The identifier stays mapped to its file, so the next dereference loads it again.
    Object::UnloadByInstanceID(id);
}

bool PassesSceneSearch(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(TypeOf<GameObject>()))
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (!object.IsDerivedFrom(TypeOf<Component>()))
        return true;
    CodeBehaviour* behaviour = AsCodeBehaviour(&object);
    if (behaviour != nullptr && behaviour->IsScriptableObjectKind())
        return true;
    GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingTypeObjectPtr type, int32_t mode)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
    {
        LogError("FindAllObjectsOfType: Invalid Type", 0);
        return nullptr;
    }
    const RTTI* nativeType = ScriptingClassToNativeClass(klass);
    if (nativeType == nullptr)
    {
        LogError(std::string("FindAllObjectsOfType: The type has to be derived from QuellinEngine.Object. Type is ") +
                     ScriptingClassGetName(klass) + ".",
                 0);
        return nullptr;
    }
    dynamic_array<Object*> objects;
    FindObjectsOfType(nativeType, objects, true);
    dynamic_array<Object*> passed;
    for (Object* object : objects)
    {
        if (mode != kFindAll && (object->GetHideFlags() & kHideFlagDontSave) != 0)
            continue;
        if (mode == kFindSceneObjects && !PassesSceneSearch(*object))
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            continue;
        passed.push_back(object);
    }
    return ScriptingArrayFromObjects(klass, passed.data(), passed.size());
}

// ---- QuellinEngine.Object ----

void Object_Destroy(ScriptingObjectPtr object, float delaySeconds)
{
    DestroyObjectFromScript(ScriptingObjectToInstanceID(object), delaySeconds);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    Object* native = ScriptingObjectGetCachedPtr(object);
    if (native == nullptr)
        return;
    // An asset goes only when the script says so: every other user of it loses it for the rest
    // of the run.
    if (native->IsPersistent() && !allowDestroyingAssets)
    {
        LogError("Destroying assets is not permitted to avoid data loss.", native->GetInstanceID());
        return;
    }
    DestroyObjectChecked(native, false);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingTypeObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingTypeObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindIncludingAssets);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr object)
{
    if (Object* native = ScriptingObjectGetCachedPtr(object))
        DontDestroyOnLoad(native);
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    return ScriptingStringNew(Object::ToString(ScriptingObjectGetCachedPtr(self)).c_str());
}

// ---- QuellinEngine.Resources ----

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingTypeObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindAll);
}

void Resources_UnloadAsset(ScriptingObjectPtr object)
{
    UnloadAssetFromScript(ScriptingObjectGetCachedPtr(object));
}

// ---- Registration ----
void Register_Object_Destroy()
{
    RegisterInternalCall("QuellinEngine.Object::Destroy", &Object_Destroy);
}
void Register_Object_DestroyObject()
{
    RegisterInternalCall("QuellinEngine.Object::DestroyObject", &Object_Destroy);
}
void Register_Object_DestroyImmediate()
{
    RegisterInternalCall("QuellinEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
}
void Register_Object_FindObjectsOfType()
{
    RegisterInternalCall("QuellinEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
}
void Register_Object_FindSceneObjectsOfType()
{
    RegisterInternalCall("QuellinEngine.Object::FindSceneObjectsOfType", &Object_FindObjectsOfType);
}
void Register_Object_FindObjectsOfTypeIncludingAssets()
{
    RegisterInternalCall("QuellinEngine.Object::FindObjectsOfTypeIncludingAssets",
                         &Object_FindObjectsOfTypeIncludingAssets);
}
void Register_Object_DontDestroyOnLoad()
{
    RegisterInternalCall("QuellinEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
}
void Register_Object_ToString()
{
    RegisterInternalCall("QuellinEngine.Object::ToString", &Object_ToString);
}
void Register_Resources_FindObjectsOfTypeAll()
{
    RegisterInternalCall("QuellinEngine.Resources::FindObjectsOfTypeAll", &Resources_FindObjectsOfTypeAll);
}
void Register_Resources_UnloadAsset()
{
    RegisterInternalCall("QuellinEngine.Resources::UnloadAsset", &Resources_UnloadAsset);
}
} // namespace

void RegisterObjectLifetimeInternalCalls()
{
    Register_Object_Destroy();
    Register_Object_DestroyObject();
    Register_Object_DestroyImmediate();
    Register_Object_FindObjectsOfType();
    Register_Object_FindSceneObjectsOfType();
    Register_Object_FindObjectsOfTypeIncludingAssets();
    Register_Object_DontDestroyOnLoad();
    Register_Object_ToString();
    Register_Resources_FindObjectsOfTypeAll();
    Register_Resources_UnloadAsset();
}
