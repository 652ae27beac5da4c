#pragma once
// StartScreenView: the screen while the game and then the menu come up. It shows a random tip
// from a localization table, keeps the splash up for `splashSeconds`, waits until the scene
// loader is idle and then sets the application state that shows the main menu (2 in the menu
// scene, 3 elsewhere). Coming back from a battle (RequestReturnToMenu) skips the splash: the
// screen starts hidden and waits `skipDelay` before it shows.
//
//     StartScreenView::RequestReturnToMenu();   // before the menu scene loads again
//
// MenuSceneStarter: after the menu scene starts, shows and hides its objects and, with start
// mode 1, opens the account views. AccountViewOpener: opens the account views at once or a
// moment later.
#include <cstdint>

#include "Game/DataBinding/BoundBehaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class SceneLoader;

class StartScreenView : public BoundBehaviour
{
    SCRIPT_CLASS(StartScreenView, BoundBehaviour);

public:
    struct Statics
    {
        bool returnToMenu;
    };
    static Statics& Flags()
    {
        static Statics s;
        return s;
    }

    float skipDelay;
    float splashSeconds;
    Ref<System::String> menuSceneName;
    Ref<System::String> tipTableName;
    Ref<SceneLoader> sceneLoader;
    Ref<scriptrt::Array<Ref<System::String>>> tips;

    void ctor();
    void Awake();
    void OnDestroy();

    Ref<System::String> get_TipText() { return tipText; }
    void set_TipText(Ref<System::String> value);
    bool get_IsSplashVisible() { return isSplashVisible; }
    void set_IsSplashVisible(bool value);
    bool get_IsSplashSkipped() { return isSplashSkipped; }
    void set_IsSplashSkipped(bool value);

    static bool IsMenuSceneLoaded();
    static void RequestReturnToMenu() { Flags().returnToMenu = true; }

    void Initialize(Ref<LocalizationService> localization) override;
    void LoadTips(Ref<LocalizationService> localization);
    void ChooseRandomTip();
    void CheckState();
    Ref<System::Collections::IEnumerator> RunSplash();
    void LoadMenuScene();
    Ref<System::Collections::IEnumerator> StartRoutine() override;

private:
    Ref<System::String> tipText;
    bool isSplashVisible;
    bool isSplashSkipped;
};

class MenuSceneStarter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuSceneStarter, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDelay = 0.05f;

    int32_t startMode;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> objectsToShow;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> objectsToHide;

    void ctor();
    void Start();
    Ref<System::Collections::IEnumerator> OpenAccountsLater();
    Ref<System::Collections::IEnumerator> ToggleLater();
};

class AccountViewOpener : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AccountViewOpener, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> accountViews;
    bool openAtOnce;

    void Open();
    Ref<System::Collections::IEnumerator> OpenLater();
};
} // namespace Game
