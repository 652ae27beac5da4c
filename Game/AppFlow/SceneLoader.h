#pragma once
// SceneLoader: loads a scene by name in the background and answers whether it is still at it.
// The start screen waits on it before it shows the menu; the set-up flow loads the battle and
// campaign scenes through it.
//
//     if (!loader->LoadScene("OpenSea"_s)) ...   // refused: no such scene in the build
//     while (loader->IsLoading()) co_yield nullptr;
//
// A scene the build does not list is refused (the engine's loader names it) and leaves the
// loader idle. LoadingScreen: a panel shown for a given time and then faded out.
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class AsyncOperation;
}

namespace Game
{
using scriptrt::Ref;
class FadePanel;

class SceneLoader : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SceneLoader, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::AsyncOperation> operation;
    Ref<System::String> sceneName; // the scene of the last load asked for

    bool IsLoading();
    // False when the load was refused.
    bool LoadScene(Ref<System::String> name);
};

class LoadingScreen : public SceneSingleton<LoadingScreen>
{
    SCRIPT_CLASS(LoadingScreen, SceneSingleton<LoadingScreen>);

public:
    Ref<QuellinEngine::GameObject> panel; // faded out through its FadePanel when it has one

    // Shows the panel, and `delay` seconds later hides it.
    void ShowTimed(float delay);
    Ref<System::Collections::IEnumerator> TimedRoutine(float delay);
    void HidePanel();
};
} // namespace Game
