#include "Game/Widgets/LoadingIndicator.h"

#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void LoadingIndicator::ctor()
{
    Timeout = 10.0f;
    AutoHide = true;
}

bool LoadingIndicator::IsShown()
{
    return indicator != nullptr && indicator->get_activeSelf();
}

void LoadingIndicator::Update()
{
    if (!IsShown() || !AutoHide)
        return;
    Elapsed += QuellinEngine::Time::get_deltaTime();
    if (Elapsed >= Timeout)
        SetVisible(false, true);
}

void LoadingIndicator::SetVisible(bool visible, bool autoHide)
{
    if (indicator != nullptr)
        indicator->SetActive(visible);
    if (!visible && blocker != nullptr)
        blocker->SetActive(false);
    Elapsed = 0.0f;
    AutoHide = autoHide;
}

void LoadingIndicator::Show(bool visible, bool autoHide)
{
    if (blocker != nullptr)
        blocker->SetActive(true);
    SetVisible(visible, autoHide);
}
} // namespace Game

SCRIPT_REFLECT(Game::LoadingIndicator, "Game", SCRIPT_FIELD(indicator), SCRIPT_FIELD(blocker), SCRIPT_FIELD(Elapsed),
               SCRIPT_FIELD(Timeout), SCRIPT_FIELD(AutoHide), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(Show),
               SCRIPT_METHOD(IsShown));
