#include "Game/Toolkit/EventToggle.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void EventToggle::ctor()
{
    toggles = 0;
}

void EventToggle::Toggle(scriptrt::Ref<QuellinEngine::AnimationEvent> event)
{
    ++toggles;
    if (event == nullptr || get_transform()->get_childCount() == 0)
        return;
    scriptrt::Ref<QuellinEngine::GameObject> child = get_transform()->GetChild(0)->get_gameObject();
    child->SetActive(!child->get_activeSelf());
}
} // namespace Game

SCRIPT_REFLECT(Game::EventToggle, "Game", SCRIPT_FIELD(toggles), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Toggle));
