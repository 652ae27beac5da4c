#include "Game/BattleUnits/Hud/BattleControls.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/CameraController.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;

void BattleControls::Awake()
{
    S().instance = Ref<BattleControls>(this);
}

Ref<BattleManager> BattleControls::LocalManager()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && manager->interactive ? manager : nullptr;
}

namespace
{
Ref<GameObject> UnitAt(const Ref<BattleManager>& manager, int32_t index)
{
    if (manager->units == nullptr || index < 0 || index >= manager->units->get_Count())
        return nullptr;
    return (*manager->units)[index];
}

void FocusCameraOn(const Ref<GameObject>& unit)
{
    // Looked for, not required: a scene without the battle camera selects without moving one.
    if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
        camera->MoveTo(unit->get_transform()->get_position());
}
} // namespace

void BattleControls::SelectUnitAt(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr || manager->gameOver || manager->IsInputBlocked())
        return;
    Ref<GameObject> unit = UnitAt(manager, index);
    if (unit == nullptr)
        return;
    FocusCameraOn(unit);
    if (manager->selectedObject.object() == unit.object())
        return;
    if (manager->order.kind == OrderPackage::kShipMove || manager->order.kind == OrderPackage::kTurretAim ||
        manager->order.kind == OrderPackage::kOverview)
        manager->ClearSelection();
    manager->SelectUnit(unit);
}

void BattleControls::SelectUnitIfActive(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return;
    manager->ClearSelection();
    Ref<GameObject> unit = UnitAt(manager, index);
    if (unit == nullptr || !unit->get_activeSelf())
        return;
    FocusCameraOn(unit);
    if (manager->selectedObject.object() != unit.object())
        manager->SelectUnit(unit);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleControls, "Game", SCRIPT_METHOD(Awake), SCRIPT_METHOD(SelectUnitAt),
               SCRIPT_METHOD(SelectUnitIfActive));
