#include "Game/BattleFlow/BootSceneLoader.h"

#include "Game/BattleFlow/BattleSoundView.h"
#include "Game/BattleFlow/QuickBattleStarter.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/VR/VRSettings.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void BootSceneLoader::ctor()
{
    loadDelay = kDefaultLoadDelay;
    menuScene = AppBootstrap::PlatformText(false);
    vrMenuScene = AppBootstrap::PlatformText(true);
    nextScene = menuScene;
    seeded = true;
}

Ref<System::String> BootSceneLoader::StartSceneKey()
{
    return "StartScene"_s;
}

Ref<System::String> BootSceneLoader::RequestedStartScene()
{
    using QuellinEngine::PlayerPrefs;
    if (!PlayerPrefs::HasKey(StartSceneKey()))
        return nullptr;
    Ref<System::String> scene = PlayerPrefs::GetString(StartSceneKey(), nullptr);
    return System::String::IsNullOrEmpty(scene) ? nullptr : scene;
}

bool BootSceneLoader::OpenStartScene(Ref<System::String> scene)
{
    // A scene opened straight from the boot logs its sound calls from its load on, as a battle
    // does from its first.
    SoundGroups::SoundGroupHub::S().logCalls = BattleSoundView::LogRequested();
    // The engine refuses a name its build settings lack (and says why): no scene is opened, and a
    // run asked for one scene is not left waiting in the boot scene.
    if (QuellinEngine::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(scene, -1, false, true) !=
        nullptr)
        return true;
    QuellinEngine::Debug::LogError(
        System::String::Concat("Boot: StartScene \""_s, scene,
                               "\" is not a scene of the build settings; no scene is opened and the run ends"_s));
    QuellinEngine::Application::Quit();
    return false;
}

Ref<System::String> BootSceneLoader::ChooseScene(bool vrBuild)
{
    return vrBuild ? vrMenuScene : menuScene;
}

void BootSceneLoader::Awake()
{
    Ref<PlatformFlags> flags = PlatformFlags::get_Instance();
    // A VR build keeps its headset on: switched off here, its controllers would never be read and
    // its screens would be the flat screen's copies. Flat builds switch the layer off as before.
    if (!flags->IsFlag3() && !flags->IsVrBuild())
        QuellinEngine::VR::VRSettings::set_enabled(false);
    flags->SetVrDeviceActive(QuellinEngine::VR::VRSettings::get_enabled());
    nextScene = ChooseScene(flags->IsVrBuild());
    // A seed the run cannot use ends it here, before any menu could start an unseeded battle.
    seeded = QuickBattleStarter::SeedAtStartUp();
    if (!seeded)
        QuellinEngine::Application::Quit();
}

Ref<System::Collections::IEnumerator> BootSceneLoader::Start()
{
    if (!seeded)
        co_return;
    co_yield QuellinEngine::WaitForSeconds::New(loadDelay);
    if (Ref<System::String> start = RequestedStartScene())
        OpenStartScene(start);
    else
        QuellinEngine::SceneManagement::SceneManager::LoadScene(nextScene);
}
} // namespace Game

SCRIPT_REFLECT(Game::BootSceneLoader, "Game", SCRIPT_FIELD(loadDelay), SCRIPT_FIELD(menuScene),
               SCRIPT_FIELD(vrMenuScene), SCRIPT_FIELD(nextScene), SCRIPT_FIELD(seeded), SCRIPT_METHOD(ChooseScene),
               SCRIPT_METHOD(StartSceneKey), SCRIPT_METHOD(RequestedStartScene), SCRIPT_METHOD(OpenStartScene));
