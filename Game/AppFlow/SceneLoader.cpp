#include "Game/AppFlow/SceneLoader.h"

#include "Game/Widgets/FadePanel.h"
#include "Game/AppFlow/MenuLog.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

bool SceneLoader::IsLoading()
{
    return operation != nullptr && !operation->get_isDone();
}

bool SceneLoader::LoadScene(Ref<String> name)
{
    if (String::IsNullOrEmpty(name))
        return false;
    sceneName = name;
    MenuLine("load scene " + Utf8(name));
    using QuellinEngine::SceneManagement::SceneManager;
    operation = SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, false, true);
    return operation != nullptr;
}

void LoadingScreen::ShowTimed(float delay)
{
    if (panel != nullptr)
        panel->SetActive(true);
    StartCoroutine(TimedRoutine(delay));
}

Ref<System::Collections::IEnumerator> LoadingScreen::TimedRoutine(float delay)
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    HidePanel();
}

void LoadingScreen::HidePanel()
{
    if (panel == nullptr || !panel->get_activeSelf())
        return;
    if (Ref<FadePanel> fade = panel->GetComponent<FadePanel>())
        fade->FadeOut();
    else
        panel->SetActive(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::SceneLoader, "Game", SCRIPT_FIELD(operation), SCRIPT_FIELD(sceneName), SCRIPT_METHOD(IsLoading),
               SCRIPT_METHOD(LoadScene));
SCRIPT_REFLECT(Game::LoadingScreen, "Game", SCRIPT_FIELD(panel), SCRIPT_METHOD(ShowTimed), SCRIPT_METHOD(TimedRoutine),
               SCRIPT_METHOD(HidePanel));
