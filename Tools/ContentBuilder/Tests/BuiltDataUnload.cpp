#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"

#include <cstdint>
#include <set>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeScript.h"

namespace
{
// The scripts registered before the last load.
std::set<int32_t> s_ScriptsBeforeLoad;
} // namespace

std::set<int32_t> RegisteredScriptIDs()
{
    dynamic_array<Object*> scripts(kMemTempAlloc);
    FindObjectsOfType(TypeOf<CodeScript>(), scripts, true);
    std::set<int32_t> ids;
    for (Object* script : scripts)
        ids.insert(script->GetInstanceID());
    return ids;
}

void DestroyScriptsOtherThan(const std::set<int32_t>& kept)
{
    for (int32_t id : RegisteredScriptIDs())
        if (kept.count(id) == 0)
            if (Object* script = Object::IDToPointer(id))
                Object::Destroy(script);
}

void DestroyObjectsOfFile(const char* name)
{
    PathNamePersistentManager& files = *GetPathNamePersistentManager();
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    files.ListObjectsInFile(name, localIDs);
    std::vector<int32_t> ids;
    for (int64_t localID : localIDs)
        ids.push_back(files.InstanceIDForPathAndLocalID(name, localID));
    for (int32_t id : ids)
        if (auto* gameObject = dynamic_cast<GameObject*>(Object::IDToPointer(id)))
            if (const Transform* pose = gameObject->QueryComponent<Transform>();
                pose == nullptr || pose->GetParent() == nullptr)
                DestroyGameObjectHierarchy(*gameObject);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            Object::Destroy(object);
}

std::string LoadBuiltData(const std::filesystem::path& data, std::vector<std::string>& mappedFiles)
{
    const std::string file = (data / "globalgamemanagers").string();
    s_ScriptsBeforeLoad = RegisteredScriptIDs();
    if (EngineString error = LoadGlobalManagersWithoutGraphics(file.c_str()); !error.empty())
        return std::string(error.c_str());
    GetRuntimeSceneManager()->ActivateFirstScene();
    for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
    {
        GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
        mappedFiles.push_back(name);
    }
    if (EngineString error = LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                            (1u << ManagerContext::kTagManager) |
                                                                (1u << ManagerContext::kResourceManager));
        !error.empty())
        return std::string(error.c_str());
    return LoadFirstScene() != nullptr ? "" : "the first scene did not load";
}

GameObject* FindGameObjectNamed(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    // The content's prefabs name their children too ("Panel", "Left"): a scene object of that name
    // comes before an asset's.
    GameObject* asset = nullptr;
    for (Object* object : all)
        if (std::string(object->GetName()) == name)
        {
            if (!object->IsPersistent())
                return static_cast<GameObject*>(object);
            if (asset == nullptr)
                asset = static_cast<GameObject*>(object);
        }
    return asset;
}

void UnloadBuiltData(const std::vector<std::string>& mappedFiles)
{
    // The roots, by identifier: destroying one destroys its children too.
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    std::vector<int32_t> roots;
    for (Object* object : all)
        if (Transform* pose = static_cast<GameObject*>(object)->QueryComponent<Transform>();
            pose != nullptr && pose->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    for (int32_t root : roots)
        if (auto* gameObject = static_cast<GameObject*>(Object::IDToPointer(root)))
            DestroyObjectChecked(gameObject, true);
    for (const std::string& name : mappedFiles)
    {
        DestroyObjectsOfFile(name.c_str());
        GetPathNamePersistentManager()->UnloadStream(name.c_str(), true);
        GetPathNamePersistentManager()->RemoveFileMappings(name.c_str());
        GetPathNamePersistentManager()->SetPathRemap(name.c_str(), "");
    }
    // The built-in rows hold the instance identifiers of the file's old mappings; without fresh
    // ones the next test's built-in meshes and shaders resolve to nothing.
    BuiltinResourceManager* builtins = GetBuiltinResourceManager();
    for (const std::string& name : mappedFiles)
        if (builtins != nullptr && builtins->IsReady() && name == BuiltinResourceManager::kResourcePath)
        {
            builtins->RegisterResources();
            break;
        }
    DestroyScriptsOtherThan(s_ScriptsBeforeLoad);
    if (!mappedFiles.empty())
    {
        RuntimeSceneManager::Cleanup();
        RuntimeSceneManager::Initialize();
        for (int index = ManagerContext::kGlobalManagerCount; index < ManagerContext::kManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index))
                Object::Destroy(manager);
    }
}
