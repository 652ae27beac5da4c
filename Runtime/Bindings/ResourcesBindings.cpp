// Internal calls of QuellinEngine.Resources that load by path from the build's resource index,
// fetch built-in resources and start the unused-asset unload. Paths compare with ASCII letter
// case folded and backslashes taken as slashes. The requested type is a managed type: a resource
// is taken when its script object's class is that class or derives from it, and a game object
// stored at the path gives its component of that class instead.
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Assets/Loading/LoadOperation.h"
#include "Runtime/Assets/Loading/LoadResourceOperation.h"
#include "Runtime/Assets/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
EngineString WithForwardSlashes(ScriptingStringPtr path)
{
    EngineString result = ScriptingStringArgument(path);
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '\\')
            result[i] = '/';
    return result;
}

ScriptingClassPtr RequestedClassOrRaise(ScriptingTypeObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return klass;
}

// The script object an entry gives for the requested class: the object itself, or the game
// object's component of that class; null when neither. The entry's dependencies are loaded first.
ScriptingObjectPtr TakeEntry(ResourceManager& manager, const PPtr<Object>& pointer, ScriptingClassPtr klass,
                             ScriptingTypeObjectPtr type)
{
    Object* object = pointer.Resolve();
    if (object == nullptr)
        return nullptr;
    manager.PreloadDependencies(object->GetInstanceID());
    // Loading the dependencies may have run code that destroyed it.
    object = Object::IDToPointer(pointer.GetInstanceID());
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return wrapper;
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
        return GetComponentFastPath(*static_cast<GameObject*>(object), type);
    return nullptr;
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingTypeObjectPtr type)
{
    ScriptingClassPtr klass = RequestedClassOrRaise(type);
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return nullptr;
    const EngineString slashed = WithForwardSlashes(path);
    const ResourceManager::range entries = Resources::Load(*manager, slashed.c_str());
    // Copied: loading an entry may run code, and the walk must not hold the container's nodes.
    std::vector<PPtr<Object>> pointers;
    for (auto it = entries.first; it != entries.second; ++it)
        pointers.push_back(it->second);
    ScriptingObjectPtr result = nullptr;
    for (const PPtr<Object>& pointer : pointers)
        if ((result = TakeEntry(*manager, pointer, klass, type)) != nullptr)
            break;
    // Loaded procedural materials come back with their textures generated.
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->WaitForAllSubstances();
    return result;
}

ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingTypeObjectPtr type)
{
    if (path == nullptr)
        RaiseArgumentException("%s", "Input path is null.");
    ScriptingClassPtr klass = RequestedClassOrRaise(type);
    ScriptingClassPtr objectClass = GetCommonScriptingClasses().object;
    std::vector<int32_t> found;
    if (ResourceManager* manager = GetResourceManager())
    {
        const EngineString slashed = WithForwardSlashes(path);
        std::vector<PPtr<Object>> pointers;
        for (const auto& entry : manager->GetContainer())
            if (Resources::MatchesLoadAllPath(entry.first, slashed.c_str()))
                pointers.push_back(entry.second);
        for (const PPtr<Object>& pointer : pointers)
            if (ScriptingObjectPtr taken = TakeEntry(*manager, pointer, klass, type))
                if (Object* native = ScriptingObjectGetCachedPtr(taken))
                    found.push_back(native->GetInstanceID());
    }
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->WaitForAllSubstances();
    // Resolved again by identifier: what a later entry's loading destroyed stays null.
    std::vector<Object*> objects;
    objects.reserve(found.size());
    for (int32_t id : found)
        objects.push_back(Object::IDToPointer(id));
    return ScriptingArrayFromObjects(objectClass, objects.data(), objects.size());
}

ScriptingObjectPtr Resources_LoadAsync(ScriptingStringPtr path, ScriptingTypeObjectPtr type)
{
    const EngineString slashed = WithForwardSlashes(path);
    LoadResourceOperation* operation = Resources::LoadAsync(slashed.c_str());
    ScriptingClassPtr requestClass = GetCommonScriptingClasses().resourceRequest;
    ScriptingObjectPtr request = requestClass != nullptr ? ScriptingObjectNew(requestClass) : nullptr;
    if (request == nullptr)
    {
        if (operation != nullptr)
            operation->Release();
        LogErrorMessage("Resources.LoadAsync: the script class QuellinEngine.ResourceRequest is not loaded.");
        return nullptr;
    }
    // The request takes over the caller's reference; its class releases it when collected.
    ScriptingObjectSetRecordPtr(request, operation);
    // The path as the script passed it, and the type: the request's asset loads with them.
    const struct
    {
        const char* name;
        void* value;
    } fields[] = {{"m_Path", path}, {"m_Type", type}};
    for (const auto& field : fields)
        if (ScriptingFieldPtr info = ScriptingClassGetFieldFromName(requestClass, field.name))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(request) + ScriptingFieldGetOffset(info)) = field.value;
    return request;
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingTypeObjectPtr type, ScriptingStringPtr path)
{
    ScriptingClassPtr klass = RequestedClassOrRaise(type);
    const RTTI* nativeType = ScriptingClassToNativeClass(klass);
    if (nativeType == nullptr)
        return nullptr;
    const char* argumentError = nullptr;
    Object* resource = Resources::GetBuiltinResource(nativeType, ScriptingStringArgument(path).c_str(), &argumentError);
    if (argumentError != nullptr)
        RaiseArgumentException("%s", argumentError);
    return GetOrCreateScriptingWrapper(resource);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = Resources::UnloadUnusedAssets(1);
    if (operation == nullptr)
        return nullptr;
    ScriptingClassPtr handleClass = GetCommonScriptingClasses().asyncOperation;
    ScriptingObjectPtr handle = handleClass != nullptr ? ScriptingObjectNew(handleClass) : nullptr;
    if (handle == nullptr)
    {
        // The unload goes on; only the script loses its handle to it.
        operation->Release();
        return nullptr;
    }
    ScriptingObjectSetRecordPtr(handle, operation);
    return handle;
}

void Register_Resources_Load()
{
    RegisterInternalCall("QuellinEngine.Resources::Load", &Resources_Load);
}
void Register_Resources_LoadAll()
{
    RegisterInternalCall("QuellinEngine.Resources::LoadAll", &Resources_LoadAll);
}
void Register_Resources_LoadAsync()
{
    RegisterInternalCall("QuellinEngine.Resources::LoadAsync", &Resources_LoadAsync);
}
void Register_Resources_GetBuiltinResource()
{
    RegisterInternalCall("QuellinEngine.Resources::GetBuiltinResource", &Resources_GetBuiltinResource);
}
void Register_Resources_UnloadUnusedAssets()
{
    RegisterInternalCall("QuellinEngine.Resources::UnloadUnusedAssets", &Resources_UnloadUnusedAssets);
}
} // namespace

void RegisterResourcesInternalCalls()
{
    Register_Resources_Load();
    Register_Resources_LoadAll();
    Register_Resources_LoadAsync();
    Register_Resources_GetBuiltinResource();
    Register_Resources_UnloadUnusedAssets();
}
