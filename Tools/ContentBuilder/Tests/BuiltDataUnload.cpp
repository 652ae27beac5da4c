#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"

#include <cstdint>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

std::string LoadBuiltData(const std::filesystem::path& data, std::vector<std::string>& mappedFiles)
{
    const std::string file = (data / "globalgamemanagers").string();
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
    for (Object* object : all)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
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
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        GetPathNamePersistentManager()->ListObjectsInFile(name.c_str(), localIDs);
        for (int64_t localID : localIDs)
            if (Object* object = Object::IDToPointer(
                    GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(name.c_str(), localID)))
                Object::Destroy(object);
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
    if (!mappedFiles.empty())
    {
        RuntimeSceneManager::Cleanup();
        RuntimeSceneManager::Initialize();
        for (int index = ManagerContext::kGlobalManagerCount; index < ManagerContext::kManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index))
                Object::Destroy(manager);
    }
}
