#include "Game/AppFlow/MenuScreenPanel.h"

#include "scriptrt/Reflect.h"

namespace Game
{
void MenuScreenPanel::ctor()
{
    screenCode = -1;
    shownCode = -1;
}

Ref<QuellinEngine::GameObject> MenuScreenPanel::Root()
{
    return root != nullptr ? root : get_gameObject();
}

void MenuScreenPanel::SetVisible(bool visible, int32_t code)
{
    if (visible)
        shownCode = code;
    Ref<QuellinEngine::GameObject> target = Root();
    if (target != nullptr)
        target->SetActive(visible);
}

bool MenuScreenPanel::IsShown()
{
    Ref<QuellinEngine::GameObject> target = Root();
    return target != nullptr && target->get_activeSelf();
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuScreenPanel, "Game", SCRIPT_FIELD(screenCode), SCRIPT_FIELD(root), SCRIPT_FIELD(shownCode),
               SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(IsShown));
