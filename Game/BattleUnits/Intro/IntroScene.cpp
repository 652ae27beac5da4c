#include "Game/BattleUnits/Intro/IntroScene.h"

#include <algorithm>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using scriptrt::Box;
using System::String;

Ref<String> IntroSceneController::DefaultPlaylist()
{
    return "Intro"_s;
}

Ref<String> IntroSceneController::HintTermPrefix()
{
    return "Hint_"_s;
}

float IntroSceneController::HintSeconds(Ref<String> text)
{
    const int32_t length = text != nullptr ? text->get_Length() : 0;
    return std::max(kMinimumHintSeconds, kHintSecondsPerCharacter * float(length));
}

void IntroSceneController::ctor()
{
    playlistName = DefaultPlaylist();
    nextScene = ""_s;
    hintPrefix = ""_s;
}

void IntroSceneController::Start()
{
    if (introPrefab != nullptr)
        QuellinEngine::Object::Instantiate(introPrefab);
    if (SoundGroups::MusicPlayer::PlayerCount() > 0)
        SoundGroups::MusicPlayer::SwitchPlaylist(playlistName);
    HashTween::AddFadeOverlay();
    HashTween::ScreenFadeBack(
        HashTween::Hash({"extent"_s, Box(kFadeAmount), "duration"_s, Box(kFadeSeconds), "wait"_s, Box(kFadeWait)}));
    if (hintKeys != nullptr && hintDelays != nullptr)
    {
        const int32_t timed = std::min(hintKeys->get_Length(), hintDelays->get_Length());
        if (timed < hintKeys->get_Length())
            QuellinEngine::Debug::LogWarning(
                "Intro: hints without a delay are not shown (hintDelays is shorter than hintKeys)"_s);
        for (int32_t i = 0; i < timed; ++i)
            StartCoroutine(ShowHintAfter((*hintKeys)[i], (*hintDelays)[i]));
    }
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kSceneController);
    if (nextSceneChoice == 0)
        nextScene = AppBootstrap::GetPlatformText();
    else if (nextSceneChoice == 1)
        nextScene = AppBootstrap::GetPlatformText2();
}

Ref<System::Collections::IEnumerator> IntroSceneController::ShowHintAfter(Ref<String> key, float delay)
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    Ref<HintPanel> hints = HintPanel::get_Instance();
    if (hints->panel != nullptr)
        hints->panel->SetActive(true);
    Ref<String> term = String::Concat(HintTermPrefix(), hintPrefix, key);
    if (appendTeamNumber)
    {
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        const int32_t team =
            state->players != nullptr && state->players->get_Count() > 0 ? state->players->get_Item(0)->faction : 0;
        term = String::Concat(key, Box(team)->ToString());
    }
    Ref<String> text = Localization::LocalizationManager::GetTranslation(term);
    if (hints->hintText != nullptr)
        hints->hintText->set_text(text);
    StopCoroutine("HideHintAfter"_s);
    StartCoroutine("HideHintAfter"_s, Box(HintSeconds(text)));
}

Ref<System::Collections::IEnumerator> IntroSceneController::HideHintAfter(float seconds)
{
    co_yield QuellinEngine::WaitForSeconds::New(seconds);
    Ref<HintPanel> hints = HintPanel::get_Instance();
    if (hints->panel != nullptr)
        hints->panel->SetActive(false);
}

void IntroSceneController::Continue()
{
    LoadingIndicator::get_Instance()->Show(true, true);
    StartCoroutine(LoadNextScene(nextScene));
}

void IntroSceneController::FadeOutAndContinue()
{
    HashTween::ScreenFadeTo(kFadeAmount, kFadeOutSeconds);
    Invoke("Continue"_s, kContinueAfter);
}

Ref<System::Collections::IEnumerator> IntroSceneController::LoadNextScene(Ref<String> scene)
{
    Ref<QuellinEngine::AsyncOperation> load = QuellinEngine::SceneManagement::SceneManager::LoadSceneAsync(
        scene, QuellinEngine::SceneManagement::LoadSceneMode::Single);
    if (load != nullptr)
        co_yield load;
    QuellinEngine::Debug::Log("Intro: the next scene has loaded"_s);
}

void HintPanel::RequestContinue()
{
    IntroSceneController::get_Instance()->Continue();
}
} // namespace Game

SCRIPT_REFLECT(Game::IntroSceneController, "Game", SCRIPT_FIELD(playlistName), SCRIPT_FIELD(nextSceneChoice),
               SCRIPT_FIELD(nextScene), SCRIPT_FIELD(hintPrefix), SCRIPT_FIELD(appendTeamNumber),
               SCRIPT_FIELD(hintKeys), SCRIPT_FIELD(hintDelays), SCRIPT_FIELD(introPrefab), SCRIPT_METHOD(Continue),
               SCRIPT_METHOD(FadeOutAndContinue), SCRIPT_METHOD(ShowHintAfter), SCRIPT_METHOD(HideHintAfter),
               SCRIPT_METHOD(LoadNextScene));
SCRIPT_REFLECT(Game::HintPanel, "Game", SCRIPT_FIELD(panel), SCRIPT_FIELD(hintText), SCRIPT_METHOD(RequestContinue));
