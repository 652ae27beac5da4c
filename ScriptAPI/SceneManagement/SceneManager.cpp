#include "ScriptAPI/SceneManagement/SceneManager.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::SceneManagement
{
Scene SceneManager::GetActiveScene()
{
    Scene value{0};
    INTERNAL_CALL_GetActiveScene(value);
    return value;
}

void SceneManager::INTERNAL_CALL_GetActiveScene(Scene& value)
{
    SCRIPT_ICALL("QuellinEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene("
                 "QuellinEngine.SceneManagement.Scene&)",
                 void(Scene*))
    (&value);
}

scriptrt::Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(scriptrt::Ref<System::String> sceneName,
                                                                            int32_t sceneBuildIndex, bool isAdditive,
                                                                            bool mustCompleteNextFrame)
{
    return scriptrt::Ref<AsyncOperation>(
        SCRIPT_ICALL("QuellinEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                     "System.Int32,System.Boolean,System.Boolean)",
                     AsyncOperation * (System::String*, int32_t, bool, bool))(sceneName.get(), sceneBuildIndex,
                                                                              isAdditive, mustCompleteNextFrame));
}
} // namespace QuellinEngine::SceneManagement

SCRIPT_REFLECT(QuellinEngine::SceneManagement::SceneManager, "QuellinEngine.SceneManagement",
               SCRIPT_METHOD(GetActiveScene), SCRIPT_METHOD(LoadSceneAsyncNameIndexInternal),
               SCRIPT_METHOD(INTERNAL_CALL_GetActiveScene));
