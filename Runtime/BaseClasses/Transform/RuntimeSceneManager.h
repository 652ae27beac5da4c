#pragma once
// RuntimeSceneManager: the global list of loaded scenes as the transforms need it: a stack of
// scenes (newest last) whose top receives new root transforms, and the active scene. Scene
// loading drives it; until that exists, whoever creates scenes pushes them here.
//
//     RuntimeSceneManager::Initialize();
//     QuellinScene* scene = QuellinScene::Create("Harbour");
//     GetRuntimeSceneManager()->PushScene(scene);
//     GetRuntimeSceneManager()->GetActiveScene();      // the set one, else the newest
//     RuntimeSceneManager::Cleanup();                  // destroys the scenes still listed
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"

class QuellinScene;

class RuntimeSceneManager
{
public:
    static void Initialize();
    static void Cleanup();

    void PushScene(QuellinScene* scene);
    // Takes the scene off the stack (and clears it as the active scene); it stays alive.
    void RemoveScene(QuellinScene* scene);
    const dynamic_array<QuellinScene*>& GetSceneStack() const { return m_Scenes; }
    // The newest scene of the stack, or null.
    QuellinScene* GetTopScene() const { return m_Scenes.empty() ? nullptr : m_Scenes.back(); }
    // The active scene when one is set, else the newest scene, else null.
    QuellinScene* GetActiveScene() const { return m_ActiveScene ? m_ActiveScene : GetTopScene(); }
    // Null clears the choice. A scene not on the stack is pushed first.
    void SetActiveScene(QuellinScene* scene);

private:
    RuntimeSceneManager();

    dynamic_array<QuellinScene*> m_Scenes;
    QuellinScene* m_ActiveScene;
};

// Null outside Initialize … Cleanup.
RuntimeSceneManager* GetRuntimeSceneManager();
