#include "Game/BattleFlow/BootSceneLoader.h"

#include "Game/BattleFlow/QuickBattleStarter.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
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

Ref<System::String> BootSceneLoader::ChooseScene(bool vrBuild)
{
    return vrBuild ? vrMenuScene : menuScene;
}

void BootSceneLoader::Awake()
{
    Ref<PlatformFlags> flags = PlatformFlags::get_Instance();
    if (!flags->IsFlag3())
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
    QuellinEngine::SceneManagement::SceneManager::LoadScene(nextScene);
}
} // namespace Game

SCRIPT_REFLECT(Game::BootSceneLoader, "Game", SCRIPT_FIELD(loadDelay), SCRIPT_FIELD(menuScene),
               SCRIPT_FIELD(vrMenuScene), SCRIPT_FIELD(nextScene), SCRIPT_FIELD(seeded), SCRIPT_METHOD(ChooseScene));
