#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"

#include <algorithm>
#include <new>

#include "Runtime/BaseClasses/Transform/QuellinScene.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;
}

RuntimeSceneManager* GetRuntimeSceneManager()
{
    return s_SceneManager;
}

RuntimeSceneManager::RuntimeSceneManager() : m_Scenes(kMemDefault), m_ActiveScene(nullptr)
{
}

void RuntimeSceneManager::Initialize()
{
    if (s_SceneManager != nullptr)
        return;
    void* memory =
        LabeledNew(sizeof(RuntimeSceneManager), kMemDefault, alignof(RuntimeSceneManager), __FILE__, __LINE__);
    s_SceneManager = new (memory) RuntimeSceneManager();
}

void RuntimeSceneManager::Cleanup()
{
    if (s_SceneManager == nullptr)
        return;
    while (!s_SceneManager->m_Scenes.empty())
        QuellinScene::Destroy(s_SceneManager->m_Scenes.back());
    s_SceneManager->~RuntimeSceneManager();
    LabeledDelete(s_SceneManager, kMemDefault);
    s_SceneManager = nullptr;
}

void RuntimeSceneManager::PushScene(QuellinScene* scene)
{
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end())
        return;
    m_Scenes.push_back(scene);
}

void RuntimeSceneManager::RemoveScene(QuellinScene* scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (found != m_Scenes.end())
        m_Scenes.erase(found);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
}

void RuntimeSceneManager::SetActiveScene(QuellinScene* scene)
{
    PushScene(scene);
    m_ActiveScene = scene;
}
