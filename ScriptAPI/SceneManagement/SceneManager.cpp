#include "ScriptAPI/SceneManagement/SceneManager.h"

#include <atomic>

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::SceneManagement
{
namespace
{
// Handlers may subscribe from any thread: combine (or remove) against the value read and store
// it only if the field still holds that value, else try again with the newer one.
template<class D>
void ExchangeHandlers(scriptrt::Ref<D>& field, const scriptrt::Ref<D>& handler, bool add)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* seen = slot.load();
    for (;;)
    {
        const scriptrt::Ref<System::Delegate> current = scriptrt::FromObject<System::Delegate>(seen);
        const scriptrt::Ref<System::Delegate> combined =
            add ? System::Delegate::Combine(current, scriptrt::Ref<System::Delegate>(handler))
                : System::Delegate::Remove(current, scriptrt::Ref<System::Delegate>(handler));
        const scriptrt::Ref<D> next = scriptrt::Cast<D>(combined);
        if (slot.compare_exchange_weak(seen, next.object()))
            return;
    }
}

scriptrt::Ref<AsyncOperation> Load(scriptrt::Ref<System::String> name, int32_t buildIndex, LoadSceneMode mode,
                                   bool mustCompleteNextFrame)
{
    return SceneManager::LoadSceneAsyncNameIndexInternal(name, buildIndex, mode == LoadSceneMode::Additive,
                                                         mustCompleteNextFrame);
}
} // namespace

SceneManager::Statics& SceneManager::S()
{
    static Statics statics;
    return statics;
}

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

void SceneManager::LoadScene(scriptrt::Ref<System::String> sceneName, LoadSceneMode mode)
{
    Load(sceneName, -1, mode, true);
}

void SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    Load(nullptr, sceneBuildIndex, mode, true);
}

scriptrt::Ref<AsyncOperation> SceneManager::LoadSceneAsync(scriptrt::Ref<System::String> sceneName, LoadSceneMode mode)
{
    return Load(sceneName, -1, mode, false);
}

void SceneManager::add_sceneLoaded(scriptrt::Ref<SceneLoadedHandler> handler)
{
    ExchangeHandlers(S().sceneLoaded, handler, true);
}
void SceneManager::remove_sceneLoaded(scriptrt::Ref<SceneLoadedHandler> handler)
{
    ExchangeHandlers(S().sceneLoaded, handler, false);
}
void SceneManager::add_sceneUnloaded(scriptrt::Ref<SceneUnloadedHandler> handler)
{
    ExchangeHandlers(S().sceneUnloaded, handler, true);
}
void SceneManager::remove_sceneUnloaded(scriptrt::Ref<SceneUnloadedHandler> handler)
{
    ExchangeHandlers(S().sceneUnloaded, handler, false);
}
void SceneManager::add_activeSceneChanged(scriptrt::Ref<ActiveSceneChangedHandler> handler)
{
    ExchangeHandlers(S().activeSceneChanged, handler, true);
}
void SceneManager::remove_activeSceneChanged(scriptrt::Ref<ActiveSceneChangedHandler> handler)
{
    ExchangeHandlers(S().activeSceneChanged, handler, false);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (const scriptrt::Ref<SceneLoadedHandler> handlers = S().sceneLoaded)
        handlers->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (const scriptrt::Ref<SceneUnloadedHandler> handlers = S().sceneUnloaded)
        handlers->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (const scriptrt::Ref<ActiveSceneChangedHandler> handlers = S().activeSceneChanged)
        handlers->Invoke(previousActiveScene, newActiveScene);
}
} // namespace QuellinEngine::SceneManagement

SCRIPT_REFLECT(
    QuellinEngine::SceneManagement::SceneManager, "QuellinEngine.SceneManagement",
    SCRIPT_PRIVATE_STATIC_FIELD(sceneLoaded), SCRIPT_PRIVATE_STATIC_FIELD(sceneUnloaded),
    SCRIPT_PRIVATE_STATIC_FIELD(activeSceneChanged), SCRIPT_METHOD(GetActiveScene),
    SCRIPT_METHOD(LoadSceneAsyncNameIndexInternal), SCRIPT_METHOD(INTERNAL_CALL_GetActiveScene),
    SCRIPT_METHOD_SIG(LoadScene, void(scriptrt::Ref<System::String>, QuellinEngine::SceneManagement::LoadSceneMode)),
    SCRIPT_METHOD_SIG(LoadSceneAsync,
                      scriptrt::Ref<QuellinEngine::AsyncOperation>(scriptrt::Ref<System::String>,
                                                                   QuellinEngine::SceneManagement::LoadSceneMode)),
    SCRIPT_METHOD(add_sceneLoaded), SCRIPT_METHOD(remove_sceneLoaded), SCRIPT_METHOD(add_sceneUnloaded),
    SCRIPT_METHOD(remove_sceneUnloaded), SCRIPT_METHOD(add_activeSceneChanged),
    SCRIPT_METHOD(remove_activeSceneChanged), SCRIPT_METHOD(Internal_SceneLoaded),
    SCRIPT_METHOD(Internal_SceneUnloaded), SCRIPT_METHOD(Internal_ActiveSceneChanged));
