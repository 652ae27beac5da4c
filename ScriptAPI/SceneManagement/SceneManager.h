#pragma once
// QuellinEngine.SceneManagement.SceneManager: the active scene, scene loads by name or build
// index, and the three scene events the engine raises by name after every scene change.
//
//     SceneManager::add_sceneLoaded(scriptrt::Bind<&HarbourMaster::OnLoaded>(master));
//     SceneManager::LoadScene("Harbour"_s);            // finished at the start of the next frame
//     Ref<AsyncOperation> load = SceneManager::LoadSceneAsync("Harbour"_s, LoadSceneMode::Additive);
//
// A refused load gives null (the loader logs why). Adding and removing handlers is safe from any
// thread; the events are raised on the main thread.
#include <cstdint>

#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/SceneManagement/Scene.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::SceneManagement
{
class SceneManager : public System::Object
{
    SCRIPT_CLASS(SceneManager, System::Object);

public:
    using SceneLoadedHandler = Events::EventAction2<Scene, LoadSceneMode>;
    using SceneUnloadedHandler = Events::EventAction1<Scene>;
    using ActiveSceneChangedHandler = Events::EventAction2<Scene, Scene>;

    struct Statics
    {
        scriptrt::Ref<SceneLoadedHandler> sceneLoaded;
        scriptrt::Ref<SceneUnloadedHandler> sceneUnloaded;
        scriptrt::Ref<ActiveSceneChangedHandler> activeSceneChanged;
    };
    static Statics& S();

    static Scene GetActiveScene();

    // Loads finished at once in the next frame's preload step; the operation is not returned.
    static void LoadScene(scriptrt::Ref<System::String> sceneName) { LoadScene(sceneName, LoadSceneMode::Single); }
    static void LoadScene(scriptrt::Ref<System::String> sceneName, LoadSceneMode mode);
    static void LoadScene(int32_t sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode::Single); }
    static void LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode);
    // Loads integrated over several frames within the loader's time budget.
    static scriptrt::Ref<AsyncOperation> LoadSceneAsync(scriptrt::Ref<System::String> sceneName)
    {
        return LoadSceneAsync(sceneName, LoadSceneMode::Single);
    }
    static scriptrt::Ref<AsyncOperation> LoadSceneAsync(scriptrt::Ref<System::String> sceneName, LoadSceneMode mode);

    // The operation's handle, null when the load was refused. A null name loads by build index.
    static scriptrt::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(scriptrt::Ref<System::String> sceneName,
                                                                         int32_t sceneBuildIndex, bool isAdditive,
                                                                         bool mustCompleteNextFrame);

    static void add_sceneLoaded(scriptrt::Ref<SceneLoadedHandler> handler);
    static void remove_sceneLoaded(scriptrt::Ref<SceneLoadedHandler> handler);
    static void add_sceneUnloaded(scriptrt::Ref<SceneUnloadedHandler> handler);
    static void remove_sceneUnloaded(scriptrt::Ref<SceneUnloadedHandler> handler);
    static void add_activeSceneChanged(scriptrt::Ref<ActiveSceneChangedHandler> handler);
    static void remove_activeSceneChanged(scriptrt::Ref<ActiveSceneChangedHandler> handler);

    // Called by the engine by name; each does nothing while its event has no handler.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    // `previousActiveScene` has handle 0 when no scene was active.
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);

private:
    static void INTERNAL_CALL_GetActiveScene(Scene& value);
};
} // namespace QuellinEngine::SceneManagement
