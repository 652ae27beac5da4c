#include "Runtime/Assets/Loading/LoadSceneOperation.h"

#include <set>

#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

namespace
{
template<class Function>
Function Hook(Function SceneLoadHooks::*entry)
{
    const SceneLoadHooks* hooks = GetSceneLoadHooks();
    return hooks != nullptr ? hooks->*entry : nullptr;
}

const RTTI* FindClass(const char* name)
{
    TypeManager* types = TypeManager::GetPtr();
    return types != nullptr ? types->ClassNameToRTTI(name, false) : nullptr;
}

bool IsDerivedFromAny(const RTTI* type, const RTTI* const* bases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bases[i] != nullptr && RTTI::IsDerivedFrom(type, bases[i]))
            return true;
    return false;
}
} // namespace

SceneLoadTimingCallbackArray& GetSceneLoadTimingCallbacks()
{
    static SceneLoadTimingCallbackArray callbacks;
    return callbacks;
}

// ---- Finding a scene ------------------------------------------------------------------------------

bool ResolveScene(const char* name, int32_t buildIndex, SceneInfo& info)
{
    info.path.clear();
    info.levelFile.clear();
    info.sharedAssetsPath.clear();
    info.buildIndex = -1;
    const BuildSettings* build = GetBuildSettingsPtr();
    if (buildIndex == -1)
    {
        // A loaded asset bundle's scene wins over the build's, when its file is open.
        EngineString scenePath;
        EngineString loadPath;
        AssetBundleManager* bundles = GetAssetBundleManagerPtr();
        PathNamePersistentManager* files = GetPathNamePersistentManager();
        if (bundles != nullptr && files != nullptr && bundles->ResolveScene(name, scenePath, loadPath) &&
            files->IsStreamLoaded(loadPath.c_str()))
        {
            info.path = scenePath;
            info.levelFile = loadPath;
            info.sharedAssetsPath = EngineString((std::string(loadPath.c_str()) + ".sharedAssets").c_str());
            return true;
        }
        info.buildIndex = build != nullptr ? build->GetSceneIndex(name != nullptr ? name : "") : -1;
    }
    else
        info.buildIndex = buildIndex;
    if (build == nullptr || info.buildIndex < 0 || info.buildIndex >= build->GetSceneCount())
        return false;
    info.path = build->m_Scenes[static_cast<size_t>(info.buildIndex)];
    info.levelFile = build->GetLevelPathAt(info.buildIndex);
    if (info.path.empty() && info.levelFile.empty())
        return false;
    info.sharedAssetsPath = FormatString("sharedassets%d.assets", info.buildIndex);
    return true;
}

// ---- Creating loads -------------------------------------------------------------------------------

LoadSceneOperation* CreateLoadSceneOperation(const char* path, const char* levelFile, const char* sharedAssetsPath,
                                             const uint8_t* guid, int32_t buildIndex, int32_t mode,
                                             bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
    {
        LogErrorMessage("Cannot load a scene before the scene manager exists.");
        return nullptr;
    }
    QuellinScene* scene = scenes->CreateScene(path, sharedAssetsPath, buildIndex);
    scene->SetGUID(guid);
    LoadSceneOperation* operation = new LoadSceneOperation(scene, levelFile, mode, mustCompleteNextFrame);
    scene->SetState(QuellinScene::kLoading);
    scenes->AddLoadingScene(scene);
    GetPreloadManager().AddToQueue(operation);
    if (mode == kLoadSceneSingle)
        if (auto queueUnload = Hook(&SceneLoadHooks::queueUnloadUnusedAssets))
            queueUnload();
    return operation;
}

QuellinScene* LoadSceneSync(const char* path, const char* levelFile, const char* sharedAssetsPath, const uint8_t* guid,
                            int32_t buildIndex, int32_t mode)
{
    LoadSceneOperation* operation =
        CreateLoadSceneOperation(path, levelFile, sharedAssetsPath, guid, buildIndex, mode, true);
    if (operation == nullptr)
        return nullptr;
    // The scenes list holds the scene; the operation lets go of it at activation.
    QuellinScene* scene = operation->GetScene();
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    return scene;
}

QuellinScene* LoadFirstScene()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    scenes->ClearDontDestroyOnLoad();
    scenes->ActivateFirstScene();
    const BuildSettings* build = GetBuildSettingsPtr();
    const char* path = build != nullptr && build->GetSceneCount() > 0 ? build->m_Scenes[0].c_str() : "";
    return LoadSceneSync(path, "level0", "sharedassets0.assets", nullptr, 0, kLoadSceneFirst);
}

LoadSceneOperation* LoadSceneAsyncNameIndexInternal(const char* name, int32_t buildIndex, bool additive,
                                                    bool mustCompleteNextFrame)
{
    SceneInfo info;
    if (ResolveScene(name, buildIndex, info))
        return CreateLoadSceneOperation(info.path.c_str(), info.levelFile.c_str(), info.sharedAssetsPath.c_str(),
                                        nullptr, info.buildIndex, additive ? kLoadSceneAdditive : kLoadSceneSingle,
                                        mustCompleteNextFrame);
    if (buildIndex >= 0)
        LogErrorMessage(FormatString("Scene with build index: %d couldn't be loaded because it has not been added to "
                                     "the build settings.\nTo add a scene to the build settings use the menu File->"
                                     "Build Settings...",
                                     buildIndex));
    else if (name != nullptr && name[0] != '\0')
        LogErrorMessage(FormatString("Scene %s couldn't be loaded because it has not been added to the build "
                                     "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                     "settings use the menu File->Build Settings...",
                                     QuoteForMessage(name, kMessageQuoteLimit, '\'').c_str()));
    else
        LogErrorMessage(FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                                     buildIndex));
    return nullptr;
}

// ---- The operation --------------------------------------------------------------------------------

LoadSceneOperation::LoadSceneOperation(QuellinScene* scene, const char* levelFile, int32_t mode,
                                       bool mustCompleteNextFrame)
    : m_Scene(scene)
    , m_LevelFile(levelFile ? levelFile : "")
    , m_LoadMode(mode)
    , m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    m_Scene->AddRef();
    m_LoadedObjects.Init(kMemSerialization);
    SetName(m_Scene->GetPath());
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_LoadedObjects.Clear(true);
}

void LoadSceneOperation::SetFinalTiming(float performMs, float integrateMainThreadMs, float integrateTimeSlicedMs,
                                        float totalMs)
{
    GetSceneLoadTimingCallbacks().Invoke(performMs, integrateMainThreadMs, integrateTimeSlicedMs, totalMs,
                                         GetDebugName().c_str());
}

void LoadSceneOperation::Perform()
{
    CountLoadForGeneration();
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager == nullptr)
    {
        SetProgress(0.9f);
        return;
    }
    const char* sharedAssets = m_Scene->GetSharedAssetsPath();
    const char* levelFile = m_LevelFile.c_str();

    // The assets the scene's preload data names come first.
    dynamic_array<int32_t> preload(kMemTempAlloc);
    if (sharedAssets[0] != '\0')
    {
        const int32_t preloadID = manager->InstanceIDForPathAndLocalID(sharedAssets, 1);
        Object* object = nullptr;
        LockObjectCreation();
        object = Object::IDToPointer(preloadID);
        UnlockObjectCreation();
        if (object == nullptr && manager->InstanceIDExistsOnDisk(preloadID))
            object = manager->LoadAndQueue(preloadID);
        if (object != nullptr && object->IsDerivedFrom<PreloadData>())
        {
            const PreloadData* data = static_cast<PreloadData*>(object);
            data->GetAssets(preload);
            if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
                bundles->CollectLoadOrder(nullptr, data->GetDependencies(), 0, preload);
        }
    }

    const std::string versionError = manager->CheckFileVersion(levelFile);
    if (!versionError.empty())
        LogErrorMessage(versionError);
    else
    {
        // A scene file that cannot be opened at all would otherwise load as an empty scene
        // without a word.
        const std::string loadError = manager->GetLoadError(levelFile);
        if (!loadError.empty())
            LogErrorMessage(loadError);
    }

    // The scene file's objects, less any global manager: the running ones stay. Assets stored in
    // the scene file are integrated like any others; everything else waits for activation.
    const RTTI* const assetClasses[] = {FindClass("Material"), FindClass("Sprite"), FindClass("AnimationClip"),
                                        FindClass("Texture"), FindClass("Mesh")};
    const RTTI* const globalManager = TypeOf<GlobalGameManager>();
    dynamic_array<int64_t> kept(kMemTempAlloc);
    dynamic_array<size_t> scenePositions(kMemTempAlloc);
    {
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<const RTTI*> types(kMemTempAlloc);
        manager->Lock();
        manager->ListObjectsAndTypesOfFile(levelFile, localIDs, types);
        manager->Unlock();
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            const RTTI* type = types[i];
            if (type != nullptr && RTTI::IsDerivedFrom(type, globalManager))
                continue;
            if (type != nullptr &&
                !IsDerivedFromAny(type, assetClasses, sizeof(assetClasses) / sizeof(assetClasses[0])))
                scenePositions.push_back(kept.size());
            kept.push_back(localIDs[i]);
        }
    }

    const LoadProgress::CallbackEntry callback = {&LoadOperation::OnObjectLoaded, this};
    LoadProgress progress;
    progress.progressOut = &m_ReadProgress;
    progress.weight = 0.9f;
    progress.total = static_cast<float>(kept.size() + preload.size());
    progress.callbacks = &callback;
    progress.callbackCount = 1;

    manager->LoadObjectsThreaded(preload.data(), preload.size(), &progress);
    preload.clear_dealloc();
    if (sharedAssets[0] != '\0')
        manager->ReadObjectsForPreload(sharedAssets, nullptr, nullptr, -1, 0, &progress);

    dynamic_array<int32_t> waiting(kMemTempAlloc);
    manager->CollectQueuedIDs(waiting);
    PrepareRegistryGrowth(waiting.size());
    for (int32_t instanceID : waiting)
        m_ObjectQueue.Push(&instanceID);

    // A damaged scene file reports every object it cannot read, and every read that runs past its
    // data: dozens of lines where one says it all. The reports are held until the read is over.
    const int32_t leftOutBefore = manager->GetLeftOutCount(levelFile);
    HeldLogEntries held;
    manager->Lock();
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    instanceIDs.resize_initialized(kept.size(), 0);
    manager->ReadObjectsForPreload(levelFile, kept.data(), instanceIDs.data(), static_cast<int32_t>(kept.size()),
                                   PathNamePersistentManager::kPreloadContiguousRange, &progress);
    dynamic_array<int32_t> sceneObjects(kMemTempAlloc);
    for (size_t position : scenePositions)
        sceneObjects.push_back(instanceIDs[position]);
    manager->IntegrateObjects(sceneObjects.data(), sceneObjects.size(), m_LoadedObjects);
    manager->Unlock();
    const int32_t leftOut = manager->GetLeftOutCount(levelFile) - leftOutBefore;
    if (leftOut > 0)
    {
        // The file's own name as its first report gives it (the data folder's path), else the
        // level file's.
        std::string where = levelFile;
        for (const HeldLogEntries::Entry& entry : held.Entries())
        {
            const size_t start = entry.message.rfind("The file '", 0) == 0 ? 10 : std::string::npos;
            const size_t end = start == std::string::npos ? start : entry.message.find("' is corrupted", start);
            if (end != std::string::npos)
            {
                where = entry.message.substr(start, end - start);
                break;
            }
        }
        held.Drop();
        m_Damaged = true;
        LogErrorMessage(FormatString(
            "The scene %s cannot be opened: its file '%s' is damaged (%d of its objects could not be read). The "
            "scenes that are open stay; build the game's data again or reinstall it.",
            QuoteForMessage(m_Scene->GetPath(), kMessageQuoteLimit, '\'').c_str(), where.c_str(), leftOut));
    }
    held.Release();
    manager->Lock();
    waiting.clear();
    manager->CollectQueuedIDs(waiting);
    for (int32_t instanceID : waiting)
        m_ObjectQueue.Push(&instanceID);
    // Files of asset bundles stay open for the bundle's life.
    if (!manager->IsStreamLoaded(levelFile))
        manager->UnloadStream(levelFile, true);
    if (sharedAssets[0] != '\0' && !manager->IsStreamLoaded(sharedAssets))
        manager->UnloadStream(sharedAssets, true);
    manager->Unlock();

    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    if (m_ActivationLatch || GetStatus() != kStatusPerformed)
        return true;
    // Scripts see 0.9 and not done for at least one frame before activation.
    m_ActivationLatch = true;
    return false;
}

void LoadSceneOperation::DiscardScene()
{
    // Registered so that they go the way every object goes, but never woken: no script of the
    // damaged scene runs, and nothing reads through what its load left out.
    m_LoadedObjects.RegisterAll();
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
        for (const LoadedObjectLists::Record& record : m_LoadedObjects.GetList(kind))
            if (record.object != nullptr &&
                (record.object->IsDerivedFrom<GameObject>() || record.object->IsDerivedFrom<Component>()))
                doomed.push_back(record.instanceID);
    for (int32_t instanceID : doomed)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !object->IsDerivedFrom<GameObject>())
            continue;
        auto* gameObject = static_cast<GameObject*>(object);
        Transform* transform = static_cast<Transform*>(gameObject->QueryComponentByType(TypeOf<Transform>()));
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectChecked(gameObject, false);
    }
    for (int32_t instanceID : doomed)
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectChecked(object, false);
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr || m_Scene == nullptr)
        return;
    scenes->PushActivatingScene(m_Scene);
    LoadOperation::IntegrateMainThread();
    // A damaged scene is not opened, and neither is one whose load ends while the player quits:
    // its scripts would wake among managers and singletons already going.
    if (m_Damaged || GetPreloadManager().IsStopping())
    {
        DiscardScene();
        scenes->FinishActivation(m_Scene);
        scenes->UnloadScene(m_Scene);
        m_Scene->Release();
        m_Scene = nullptr;
        m_LoadedObjects.Clear(true);
        SetProgress(1.0f);
        return;
    }

    if (m_LoadMode == kLoadSceneAdditive)
        ActivateScene();
    else
        ActivateSingle();
    if (m_LoadMode == kLoadSceneFirst)
        if (Object* physics = GetGlobalManager(ManagerContext::kPhysicsManager))
            physics->AwakeAfterLoad(kAwakeFromLoadDefault);

    scenes->FinishActivation(m_Scene);
    m_Scene->Release();
    m_Scene = nullptr;
    m_LoadedObjects.Clear(true);
    SetProgress(1.0f);
}

void LoadSceneOperation::ActivateSingle()
{
    if (auto hide = Hook(&SceneLoadHooks::hideOnScreenKeyboard))
        hide();

    // What survives: the marked objects and all they own, for the length of the destruction.
    std::set<int32_t> survivors;
    GetRuntimeSceneManager()->CollectDontDestroyOnLoadObjects(survivors);
    dynamic_array<int32_t> flagged(kMemTempAlloc);
    for (int32_t instanceID : survivors)
    {
        Object* object = PPtr<Object>(instanceID);
        if (object != nullptr && (object->GetHideFlags() & 4u) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | 4u);
            flagged.push_back(instanceID);
        }
    }
    if (auto audio = Hook(&SceneLoadHooks::audioSceneChange))
        audio();

    DestroySceneObjects();

    for (int32_t instanceID : flagged)
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~4u);

    ActivateScene();
    if (auto reset = Hook(&SceneLoadHooks::resetPlayerForSceneLoad))
        reset();
    if (m_LoadMode != kLoadSceneFirst)
    {
        MessageData data;
        data.SetInt(m_Scene->GetBuildIndex());
        SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    }
    GetGlobalCallbacks().didUnloadScene.Invoke();
    if (auto syncTime = Hook(&SceneLoadHooks::syncTimeToLevelLoad))
        syncTime();
}

void LoadSceneOperation::ActivateScene()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    m_LoadedObjects.RegisterAll();
    dynamic_array<Object*> managers(kMemTempAlloc);
    for (const LoadedObjectLists::Record& record : m_LoadedObjects.GetList(kLoadKindGameManager))
        managers.push_back(record.object);
    scenes->FindSceneManagers(m_Scene, managers.data(), managers.size());
    if (m_LoadMode != kLoadSceneAdditive)
        scenes->MakeSceneManagersCurrent(m_Scene);
    const int32_t handle = m_Scene->GetHandle();
    GetGlobalCallbacks().sceneLoadedBeforeAwake.Invoke(handle, m_LoadedObjects, m_LoadMode);
    m_LoadedObjects.AwakeAll(kAwakeFromLoadDidLoadFromFile, false);
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(handle, m_LoadedObjects, m_LoadMode);
}

// ---- Replacing the loaded scenes ------------------------------------------------------------------

void DestroySceneObjects()
{
    const uint64_t start = GetMonotonicTicks();
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
        for (Object* object : gameObjects)
            if (!object->IsPersistent() && (object->GetHideFlags() & 4u) == 0)
                doomed.push_back(object->GetInstanceID());
    }
    // Roots first, each taking its tree with it; then whatever is left.
    for (int32_t instanceID : doomed)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject == nullptr)
            continue;
        Transform* transform = static_cast<Transform*>(gameObject->QueryComponentByType(TypeOf<Transform>()));
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectChecked(gameObject, false);
    }
    for (int32_t instanceID : doomed)
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectChecked(object, false);
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->UnloadScenesForReplacement();
    GetGlobalCallbacks().didDestroySceneObjects.Invoke();
    PrintConsole("UnloadTime: %f ms\n", static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) / 1e6);
}
