#include "Game/BattleUnits/Fleet/FleetVrSceneActions.h"

#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/Cameras/Vr/VrPanels.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;

namespace
{
bool Alive(const Ref<FleetMenuController>& menu)
{
    return menu != nullptr && QuellinEngine::Object::op_Implicit(Ref<QuellinEngine::Object>(menu));
}
Ref<HandItemPanel> ItemPanel(const Ref<GameObject>& item)
{
    return item != nullptr ? item->GetComponent<HandItemPanel>() : nullptr;
}
} // namespace

Ref<FleetVrSceneActions> FleetVrSceneActions::Register(Ref<FleetMenuController> menu)
{
    Ref<FleetVrSceneActions> actions = FleetVrSceneActions::New();
    actions->menu = menu;
    IVrSceneActions::S().actions = Ref<IVrSceneActions>(actions);
    return actions;
}

void FleetVrSceneActions::Unregister(Ref<FleetMenuController> menu)
{
    Ref<FleetVrSceneActions> current = scriptrt::As<FleetVrSceneActions>(IVrSceneActions::Get());
    if (current != nullptr && current->menu.object() == menu.object())
        IVrSceneActions::S().actions = nullptr;
}

void FleetVrSceneActions::ScrollFleetList(float distance)
{
    if (Alive(menu))
        menu->ScrollFleetList(distance);
}

void FleetVrSceneActions::SelectSlotObject(Ref<GameObject> slot)
{
    if (Alive(menu) && menu->builder != nullptr)
        menu->builder->SelectSlotObject(slot);
}

bool FleetVrSceneActions::FleetMenuPresent()
{
    return Alive(menu);
}

bool FleetVrSceneActions::FleetScreenPresent()
{
    return Alive(menu) && menu->builder != nullptr &&
           QuellinEngine::Object::op_Implicit(Ref<QuellinEngine::Object>(menu->builder));
}

void FleetVrSceneActions::SetHandItemSide(Ref<GameObject> item, bool right)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->SetSide(right);
}

void FleetVrSceneActions::ToggleHandItem(Ref<GameObject> item)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->Toggle();
}

void FleetVrSceneActions::HideHandItem(Ref<GameObject> item)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->Hide();
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetVrSceneActions, "Game", SCRIPT_IMPLEMENTS(Game::IVrSceneActions), SCRIPT_FIELD(menu),
               SCRIPT_METHOD(Register), SCRIPT_METHOD(Unregister));
