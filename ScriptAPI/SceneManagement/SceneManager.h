#pragma once
// QuellinEngine.SceneManagement.SceneManager: the active scene, and asynchronous scene loads by
// name or build index.
//
//     Scene active = SceneManager::GetActiveScene();   // handle 0 when there is no scene
//     auto load = SceneManager::LoadSceneAsyncNameIndexInternal("Harbour"_s, -1, false, false);
//
// A refused load gives null. The returned operation handle needs the AsyncOperation script class,
// which this build does not have yet: until then an accepted load also gives null (logged) and
// runs on without a handle.
#include <cstdint>

#include "ScriptAPI/SceneManagement/Scene.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::SceneManagement
{
class SceneManager : public System::Object
{
    SCRIPT_CLASS(SceneManager, System::Object);

public:
    static Scene GetActiveScene();
    // The operation's handle as an object, null when the load was refused.
    static scriptrt::Ref<System::Object> LoadSceneAsyncNameIndexInternal(scriptrt::Ref<System::String> sceneName,
                                                                         int32_t sceneBuildIndex, bool isAdditive,
                                                                         bool mustCompleteNextFrame);

private:
    static void INTERNAL_CALL_GetActiveScene(Scene& value);
};
} // namespace QuellinEngine::SceneManagement
