#include "Tests/RenderScenes/Probes/MenuLanguageProbe.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/OnlineFlowController.h"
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
    ++frames;
    for (int32_t i = 0;
         screens != nullptr && screenFrames != nullptr && i < screens->get_Length() && i < screenFrames->get_Length();
         ++i)
        if ((*screenFrames)[i] == frames)
            Game::MenuNavigator::get_Instance()->ShowScreen((*screens)[i], true);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::MenuLanguageProbe, "Probes", SCRIPT_FIELD(canvasPrefab), SCRIPT_FIELD(language),
               SCRIPT_FIELD(screens), SCRIPT_FIELD(screenFrames), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update));
