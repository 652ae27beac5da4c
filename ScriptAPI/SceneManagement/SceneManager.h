#pragma once
// QuellinEngine.SceneManagement.SceneManager: the active scene, and asynchronous scene loads by
// name or build index.
//
//     Scene active = SceneManager::GetActiveScene();   // handle 0 when there is no scene
//     auto load = SceneManager::LoadSceneAsyncNameIndexInternal("Harbour"_s, -1, false, false);
//
// A refused load gives null (the loader logs why); an accepted one gives the load's
// AsyncOperation handle, which a coroutine may yield.
#include <cstdint>

#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/SceneManagement/Scene.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::SceneManagement
{
class SceneManager : public System::Object
{
    SCRIPT_CLASS(SceneManager, System::Object);

public:
    static Scene GetActiveScene();
    // The operation's handle, null when the load was refused.
    static scriptrt::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(scriptrt::Ref<System::String> sceneName,
                                                                         int32_t sceneBuildIndex, bool isAdditive,
                                                                         bool mustCompleteNextFrame);

private:
    static void INTERNAL_CALL_GetActiveScene(Scene& value);
};
} // namespace QuellinEngine::SceneManagement
