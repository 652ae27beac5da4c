#include "Tests/RenderScenes/Probes/MenuLanguageProbe.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/OptionsWindow.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Ref;
using System::String;
namespace QE = QuellinEngine;

void MenuLanguageProbe::Start()
{
    QE::PlayerPrefs::SetInt(Game::LocalizationService::LanguagePreferenceKey(), language);
    Game::OnlineFlowController::RestoreLanguage();
    QE::Debug::Log(String::Concat("MenuLanguageProbe: the menus speak "_s,
                                  Localization::LocalizationManager::get_CurrentLanguage()));
    if (canvasPrefab == nullptr)
    {
        QE::Debug::LogError("MenuLanguageProbe has no canvas prefab"_s);
        return;
    }
    QE::Object::Instantiate(canvasPrefab)->SetActive(true);
}

void MenuLanguageProbe::Update()
{
    if (++frames == optionsFrame)
        Game::MenuNavigator::get_Instance()->ShowScreen(Game::OptionsWindow::kScreenCode, true);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::MenuLanguageProbe, "Probes", SCRIPT_FIELD(canvasPrefab), SCRIPT_FIELD(language),
               SCRIPT_FIELD(optionsFrame), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update));
