#include "Game/BattleFlow/Hud/HudVrSceneActions.h"

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/Cameras/Vr/VrPanels.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;

namespace
{
// The scene's marker controller, null when it has none (asking the singleton would make one).
Ref<HudMarkerController> Markers()
{
    return QuellinEngine::Object::FindObjectOfType<HudMarkerController>();
}
bool Shown(const Ref<GameObject>& object)
{
    return object != nullptr && object->get_activeInHierarchy();
}
Ref<HandItemPanel> ItemPanel(const Ref<GameObject>& item)
{
    return item != nullptr ? item->GetComponent<HandItemPanel>() : nullptr;
}
} // namespace

Ref<HudVrSceneActions> HudVrSceneActions::Register(Ref<BattleHudController> hud)
{
    Ref<HudVrSceneActions> actions = HudVrSceneActions::New();
    actions->hud = hud;
    IVrSceneActions::S().actions = Ref<IVrSceneActions>(actions);
    return actions;
}

void HudVrSceneActions::Unregister(Ref<BattleHudController> hud)
{
    Ref<HudVrSceneActions> current = scriptrt::As<HudVrSceneActions>(IVrSceneActions::Get());
    if (current != nullptr && current->hud.object() == hud.object())
        IVrSceneActions::S().actions = nullptr;
}

void HudVrSceneActions::PlaceTargetMarker(bool keepHeight, QuellinEngine::Vector3 point)
{
    if (Ref<HudMarkerController> markers = Markers())
        markers->PlaceTargetAt(keepHeight, point);
}

void HudVrSceneActions::SetTeleportMarkerVisible(bool visible)
{
    if (Ref<HudMarkerController> markers = Markers())
        markers->SetCursorActive(visible);
}

void HudVrSceneActions::MoveTeleportMarker(float x, float z)
{
    if (Ref<HudMarkerController> markers = Markers())
        markers->SetCursorXZ(QuellinEngine::Vector3{x, 0, z});
}

void HudVrSceneActions::MoveRigTo(float x, float z)
{
    HudPanelController::MoveRigTo(x, z);
}

void HudVrSceneActions::OpenVrOptions()
{
    if (Ref<HudMarkerController> markers = Markers())
        markers->OpenVrOptionsPanel();
}

void HudVrSceneActions::ScrollList(float amount)
{
    if (hud != nullptr)
        hud->ScrollList(amount);
}

bool HudVrSceneActions::HeadingPanelShown()
{
    return hud != nullptr && Shown(hud->compassRoot);
}

bool HudVrSceneActions::MarkerShown()
{
    Ref<HudMarkerController> markers = Markers();
    return markers != nullptr && Shown(markers->markerIcon);
}

bool HudVrSceneActions::ListPanelShown()
{
    return hud != nullptr && hud->unitListPanel != nullptr &&
           hud->unitListPanel->get_gameObject()->get_activeInHierarchy();
}

Ref<GameObject> HudVrSceneActions::DirectionalReceiver()
{
    // The battle takes no press-and-hold directions: its turns and elevations have their buttons.
    return nullptr;
}

void HudVrSceneActions::SetHandItemSide(Ref<GameObject> item, bool right)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->SetSide(right);
}

void HudVrSceneActions::ToggleHandItem(Ref<GameObject> item)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->Toggle();
}

void HudVrSceneActions::HideHandItem(Ref<GameObject> item)
{
    if (Ref<HandItemPanel> panel = ItemPanel(item))
        panel->Hide();
}
} // namespace Game

SCRIPT_REFLECT(Game::HudVrSceneActions, "Game", SCRIPT_IMPLEMENTS(Game::IVrSceneActions), SCRIPT_FIELD(hud),
               SCRIPT_METHOD(Register), SCRIPT_METHOD(Unregister));
