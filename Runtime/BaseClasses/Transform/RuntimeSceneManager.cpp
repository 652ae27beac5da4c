#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"

#include <algorithm>
#include <new>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;
SceneObjectIDCollector s_Collector = nullptr;

Object* ResolveID(int32_t instanceID)
{
    return instanceID == 0 ? nullptr : static_cast<Object*>(PPtr<Object>(instanceID));
}

bool Contains(const dynamic_array<QuellinScene*>& list, const QuellinScene* scene)
{
    return std::find(list.begin(), list.end(), scene) != list.end();
}

bool Remove(dynamic_array<QuellinScene*>& list, const QuellinScene* scene)
{
    auto found = std::find(list.begin(), list.end(), scene);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}
} // namespace

RuntimeSceneManager* GetRuntimeSceneManager()
{
    return s_SceneManager;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray)
    , m_LoadingScenes(kMemDynamicArray)
    , m_ActiveScene(nullptr)
    , m_ActivatingScenes(kMemDynamicArray)
    , m_DontDestroyOnLoad(kMemDynamicArray)
{
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    for (QuellinScene* scene : m_LoadingScenes)
        scene->Release();
    m_LoadingScenes.clear();
    m_ActivatingScenes.clear();
    m_ActiveScene = nullptr;
    // Newest first, as the scenes were stacked.
    while (!m_Scenes.empty())
    {
        QuellinScene* scene = m_Scenes.back();
        m_Scenes.pop_back();
        scene->Release();
    }
}

void RuntimeSceneManager::Initialize()
{
    if (s_SceneManager != nullptr)
        return;
    void* memory = LabeledNew(sizeof(RuntimeSceneManager), kMemSceneManager, 16, __FILE__, __LINE__);
    s_SceneManager = new (memory) RuntimeSceneManager();
}

void RuntimeSceneManager::Cleanup()
{
    if (s_SceneManager == nullptr)
        return;
    // The scenes still listed take their managers with them: the last loaded scene can never be
    // unloaded, so a shut-down that does not replace the scenes first would leave its managers.
    // Only managers in memory are destroyed; one that went with its file is not read back.
    for (QuellinScene* scene : s_SceneManager->m_Scenes)
        s_SceneManager->DestroySceneManagers(scene, false);
    RuntimeSceneManager* manager = s_SceneManager;
    s_SceneManager = nullptr;
    manager->~RuntimeSceneManager();
    LabeledDelete(manager, kMemSceneManager);
}

void RuntimeSceneManager::SetObjectIDCollector(SceneObjectIDCollector collector)
{
    s_Collector = collector;
}

QuellinScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const
{
    for (QuellinScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return nullptr;
}

QuellinScene* RuntimeSceneManager::CreateScene(const char* path, const char* sharedAssetsPath, int32_t buildIndex)
{
    QuellinScene* scene = QuellinScene::Create(path, sharedAssetsPath, buildIndex);
    m_Scenes.push_back(scene);
    return scene;
}

QuellinScene* RuntimeSceneManager::ActivateFirstScene()
{
    QuellinScene* scene = CreateScene("", "", -1);
    FindSceneManagers(scene, nullptr, 0);
    scene->SetState(QuellinScene::kLoaded);
    SetActiveScene(scene);
    return scene;
}

void RuntimeSceneManager::CollectLoadedScenes(dynamic_array<QuellinScene*>& scenes) const
{
    for (QuellinScene* scene : m_Scenes)
        if (scene->GetState() != QuellinScene::kUnloaded)
            scenes.push_back(scene);
}

bool RuntimeSceneManager::SetActiveScene(QuellinScene* scene)
{
    if (scene == nullptr || scene->GetState() != QuellinScene::kLoaded || scene == m_ActiveScene)
        return false;
    QuellinScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    MakeSceneManagersCurrent(scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous ? previous->GetHandle() : 0, scene->GetHandle());
    return true;
}

void RuntimeSceneManager::MakeSceneManagersCurrent(QuellinScene* scene)
{
    if (scene == nullptr)
        return;
    for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
        if (Object* manager = ResolveID(scene->GetSceneManagerID(slot)))
            SetManagerPtrInContext(QuellinScene::kFirstSceneManagerIndex + slot, manager);
}

void RuntimeSceneManager::FindSceneManagers(QuellinScene* scene, Object* const* objects, size_t count)
{
    if (scene == nullptr)
        return;
    const ManagerContext& table = GetManagerTable();
    for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
    {
        scene->SetSceneManagerID(slot, 0);
        const RTTI* type = table.managerTypes[QuellinScene::kFirstSceneManagerIndex + slot];
        if (type == nullptr)
            continue;
        for (size_t i = 0; i < count; ++i)
        {
            Object* object = objects[i];
            if (object == nullptr || object->GetType() != type)
                continue;
            if (ResolveID(scene->GetSceneManagerID(slot)) != nullptr)
            {
                LogErrorMessage(FormatString("Multiple managers are loaded of type: %s", type->className));
                continue;
            }
            scene->SetSceneManagerID(slot, object->IsDerivedFrom<LevelGameManager>() ? object->GetInstanceID() : 0);
        }
    }
    for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
    {
        const RTTI* type = table.managerTypes[QuellinScene::kFirstSceneManagerIndex + slot];
        if (type == nullptr || ResolveID(scene->GetSceneManagerID(slot)) != nullptr)
            continue;
        Object* manager = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->ResetToDefaults();
        manager->AwakeAfterLoad(0);
        manager->SetName(type->className);
        scene->SetSceneManagerID(slot, manager->GetInstanceID());
    }
}

void RuntimeSceneManager::DestroySceneManagers(QuellinScene* scene, bool loadMissing)
{
    for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
    {
        const int32_t id = scene->GetSceneManagerID(slot);
        Object* manager = loadMissing ? ResolveID(id) : (id != 0 ? Object::IDToPointer(id) : nullptr);
        if (manager != nullptr)
        {
            // The table must not keep pointing at a manager that is about to go.
            const int index = QuellinScene::kFirstSceneManagerIndex + slot;
            if (GetGlobalManager(index) == manager)
                SetManagerPtrInContext(index, nullptr);
            DestroyObjectChecked(manager, false);
        }
        scene->SetSceneManagerID(slot, 0);
    }
}

bool RuntimeSceneManager::UnloadScene(QuellinScene* scene)
{
    if (scene == nullptr || !Contains(m_Scenes, scene))
        return false;
    const int32_t state = scene->GetState();
    if (state == QuellinScene::kLoading || state == QuellinScene::kUnloading)
        return false;
    if (state == QuellinScene::kLoaded)
    {
        int32_t loaded = 0;
        for (QuellinScene* other : m_Scenes)
            if (other->GetState() == QuellinScene::kLoaded)
                ++loaded;
        if (loaded == 1)
        {
            LogWarningMessage(
                FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                             scene->GetPath(), scene->GetBuildIndex()));
            return false;
        }
    }
    scene->SetState(QuellinScene::kUnloading);
    UnloadSceneContents(scene);
    Remove(m_Scenes, scene);
    scene->Release();
    return true;
}

void RuntimeSceneManager::UnloadSceneContents(QuellinScene* scene)
{
    if (scene == m_ActiveScene)
    {
        for (QuellinScene* other : m_Scenes)
            if (other != scene && other->GetState() == QuellinScene::kLoaded)
            {
                SetActiveScene(other);
                break;
            }
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    while (scene->FirstRoot() != scene->EndRoot())
    {
        Transform* root = scene->FirstRoot()->owner;
        DestroyObjectChecked(root->GetGameObjectPtr() ? static_cast<Object*>(root->GetGameObjectPtr()) : root, false);
        // A root the object rules would not destroy leaves the scene anyway, so the walk ends.
        if (scene->FirstRoot() != scene->EndRoot() && scene->FirstRoot()->owner == root)
            QuellinScene::RemoveRootObject(*root);
    }
    GetGlobalCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    DestroySceneManagers(scene);
    scene->SetState(QuellinScene::kUnloaded);
}

bool RuntimeSceneManager::MergeScenes(QuellinScene* source, QuellinScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    destination->TakeRootsOf(*source);
    return UnloadScene(source);
}

void RuntimeSceneManager::UnloadScenesForReplacement()
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetState() == QuellinScene::kLoaded)
            GetGlobalCallbacks().sceneUnloaded.Invoke(m_Scenes[i]->GetHandle());

    dynamic_array<QuellinScene*> kept(kMemDynamicArray);
    dynamic_array<QuellinScene*> released(kMemDynamicArray);
    for (QuellinScene* scene : m_Scenes)
    {
        if (scene->GetState() == QuellinScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetState() == QuellinScene::kLoaded)
        {
            DestroySceneManagers(scene);
            while (scene->FirstRoot() != scene->EndRoot())
                QuellinScene::RemoveRootObject(*scene->FirstRoot()->owner);
        }
        released.push_back(scene);
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
    for (QuellinScene* scene : released)
        scene->Release();
}

void RuntimeSceneManager::UnloadPendingScenes()
{
    dynamic_array<QuellinScene*> pending(kMemDynamicArray);
    pending.swap(m_LoadingScenes);
    for (QuellinScene* scene : pending)
    {
        scene->Release();
        UnloadSceneContents(scene);
        if (Remove(m_Scenes, scene))
            scene->Release();
    }
}

void RuntimeSceneManager::AddLoadingScene(QuellinScene* scene)
{
    scene->AddRef();
    m_LoadingScenes.push_back(scene);
}

void RuntimeSceneManager::PushActivatingScene(QuellinScene* scene)
{
    m_ActivatingScenes.push_back(scene);
}

void RuntimeSceneManager::FinishActivation(QuellinScene* scene)
{
    if (!m_ActivatingScenes.empty())
        m_ActivatingScenes.back()->SetState(QuellinScene::kLoaded);
    if (Remove(m_LoadingScenes, scene))
        scene->Release();
    if (!m_ActivatingScenes.empty())
        m_ActivatingScenes.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int32_t>& collected)
{
    collected.clear();
    for (size_t i = 0; i < m_DontDestroyOnLoad.size();)
    {
        Object* object = ResolveID(m_DontDestroyOnLoad[i]);
        if (object == nullptr)
        {
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        if (s_Collector != nullptr)
            s_Collector(*object, collected);
        else
            collected.insert(object->GetInstanceID());
        ++i;
    }
}

bool DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->IsDerivedFrom<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    else if (object != nullptr && object->IsDerivedFrom<Component>())
        gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    Transform* transform =
        gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(TypeOf<Transform>())) : nullptr;
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        LogWarningMessage("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    if (RuntimeSceneManager* manager = GetRuntimeSceneManager())
        manager->AddDontDestroyOnLoad(gameObject->GetInstanceID());
    if (transform != nullptr)
        QuellinScene::RemoveRootObject(*transform);
    return true;
}
