#pragma once
// IntroSceneController and HintPanel: the short scene that opens the way into play. At start it
// brings in its intro prefab, switches the music to its playlist (when the scene has a music
// player), fades the screen in from black, times its hints, marks the scene mode and chooses the
// next scene; Continue (the hint panel's button) shows the loading indicator and loads it.
//
//     Intro scene: IntroSceneController { hintKeys ["Fleet", "Wind"], hintDelays [2, 6],
//                                         hintPrefix "Intro_", nextSceneChoice 0 }
//
// Every hint is timed from the start, not from the one before: hint i shows hintDelays[i] seconds
// in, the translation of HintTermPrefix() + hintPrefix + key (or key + the first player's team
// number with appendTeamNumber), for max(3, 0.09 s per character) seconds; a newer hint takes the
// panel and restarts the countdown. Keys without a delay are not shown (one warning).
// nextSceneChoice 0 picks the menu scene, 1 the second scene text; any other leaves it empty.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Text;
}

namespace Game
{
class IntroSceneController : public SceneSingleton<IntroSceneController>
{
    SCRIPT_CLASS(IntroSceneController, SceneSingleton<IntroSceneController>);

public:
    static constexpr float kFadeAmount = 1.0f;
    static constexpr float kFadeSeconds = 2.0f;
    static constexpr float kFadeWait = 1.0f;
    static constexpr float kMinimumHintSeconds = 3.0f;
    static constexpr float kHintSecondsPerCharacter = 0.09f;
    static constexpr float kFadeOutSeconds = 0.5f;
    static constexpr float kContinueAfter = 1.0f;

    static Ref<System::String> DefaultPlaylist();
    static Ref<System::String> HintTermPrefix();
    // How long a hint of this text stays.
    static float HintSeconds(Ref<System::String> text);

    Ref<System::String> playlistName;
    int32_t nextSceneChoice;
    Ref<System::String> nextScene;
    Ref<System::String> hintPrefix;
    bool appendTeamNumber;
    Ref<scriptrt::Array<Ref<System::String>>> hintKeys;
    Ref<scriptrt::Array<float>> hintDelays;
    Ref<QuellinEngine::GameObject> introPrefab;

    void ctor();
    void Start();
    void Continue();
    void FadeOutAndContinue();
    Ref<System::Collections::IEnumerator> ShowHintAfter(Ref<System::String> key, float delay);
    Ref<System::Collections::IEnumerator> HideHintAfter(float seconds);
    Ref<System::Collections::IEnumerator> LoadNextScene(Ref<System::String> scene);
};

class HintPanel : public SceneSingleton<HintPanel>
{
    SCRIPT_CLASS(HintPanel, SceneSingleton<HintPanel>);

public:
    Ref<QuellinEngine::GameObject> panel;
    Ref<QuellinEngine::UI::Text> hintText;

    // Bound to the panel's button.
    static void RequestContinue();
};
} // namespace Game
