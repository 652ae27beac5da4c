#pragma once
// BootSceneLoader: the start-up scene's behaviour that leads to the main menu. At wake-up a flat
// build switches the engine's VR layer off (a VR build keeps it on), records on the persistent
// PlatformFlags whether the layer is on, and chooses the menu scene of the build's form; its start
// routine waits `loadDelay` seconds of game time and then loads that scene in place of the open
// ones. At wake-up it also seeds the generator from "BattleSeed" (QuickBattleStarter::SeedAtStartUp);
// a seed that is not a whole number ends the run with the starter's error instead of the menu.
// With the preference "StartScene" set (as -StartScene SoundDemo for one run) the start routine
// opens that scene of the build settings in place of the menu, after the same delay, so the boot
// scene's persistent objects (the sound hub, the notices) are there as they would be for the menu;
// the hub's "[sound] " log (-BattleSoundLog 1) starts with that scene. A name the build does not
// hold is refused with one error and the run ends.
//
//     Boot scene: BootSceneLoader { loadDelay 1.0 }   ->  one second later "Menu" is loaded
//
// The two scene names default to the same texts AppBootstrap::GetPlatformText gives for a flat
// and a VR build. The VR form (its boot canvas placed at an anchor, the flat-only and VR-only
// objects) waits for the UI canvas and a VR build; in this flat build `nextScene` is `menuScene`.
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class BootSceneLoader : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BootSceneLoader, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kDefaultLoadDelay = 1.0f;
    static Ref<System::String> StartSceneKey();

    float loadDelay;
    Ref<System::String> menuScene;
    Ref<System::String> vrMenuScene;
    Ref<System::String> nextScene;
    bool seeded; // false: "BattleSeed" was unusable and the run ends without loading the menu

    void ctor();
    void Awake();
    Ref<System::Collections::IEnumerator> Start();
    // The scene the start routine loads in a VR build or a flat one.
    Ref<System::String> ChooseScene(bool vrBuild);
    // The scene "StartScene" names, or null when it is unset or empty.
    static Ref<System::String> RequestedStartScene();
    // Opens the requested scene; false (after its error, with the run ending) when the build
    // settings do not hold it.
    static bool OpenStartScene(Ref<System::String> scene);
};
} // namespace Game
