#include "Game/BattleUnits/Hud/TurretSlotIcon.h"

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Selectable.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;

void TurretSlotIcon::ShowTurret(Ref<Turret> shown, int32_t index)
{
    turret = shown;
    Setup(shown->Record(), index, shown->shotsLeft, shown->reloading);
}

void TurretSlotIcon::ShowLauncher(Ref<AircraftLauncher> shown, int32_t index, int32_t value)
{
    launcher = shown;
    mayLaunch = value != 0;
    Ref<WeaponData> data = shown->data;
    if (data == nullptr)
        return;
    Setup(data, index, 0, false);
    if (shotsBadge)
        shotsBadge->SetActive(false);
    if (iconImage)
    {
        iconImage->get_transform()->set_localEulerAngles(Vector3{0, 0, 0});
        iconImage->set_sprite(IconLibrary::get_Instance()->AircraftIcon(data->kind));
        if (data->condition != WeaponData::kDestroyed && !mayLaunch)
            iconImage->set_color(QuellinEngine::Color(0, 0, 0, 1));
    }
}

void TurretSlotIcon::ShowData(Ref<WeaponData> data, int32_t index)
{
    Setup(data, index, data->shotsPerTurn, false);
}

void TurretSlotIcon::Setup(Ref<WeaponData> data, int32_t index, int32_t shots, bool reloading)
{
    slotIndex = index;
    Ref<QuellinEngine::Transform> own = get_transform();
    own->set_localPosition(Vector3{data->slotPosition.x, data->slotPosition.y, own->get_localPosition().z});
    const int32_t m = data->mountAngle;
    if (m == 360)
    {
        if (arcIndicator)
            arcIndicator->get_transform()->set_localEulerAngles(Vector3{0, 0, -225});
        if (beamArcIndicator)
        {
            beamArcIndicator->get_transform()->set_localEulerAngles(Vector3{0, 0, -45});
            beamArcIndicator->SetActive(true);
        }
    }
    else
    {
        if (arcIndicator)
            arcIndicator->get_transform()->set_localEulerAngles(Vector3{0, 0, 360.0f - float(m) - 45.0f - 90.0f});
        if (beamArcIndicator)
            beamArcIndicator->SetActive(false);
    }
    if (iconImage)
    {
        iconImage->get_transform()->set_localEulerAngles(Vector3{0, 0, 360.0f - float(m)});
        iconImage->set_sprite(IconLibrary::get_Instance()->WeaponKindIcon(data->kind));
    }
    if (disabled)
    {
        if (shotsText)
            shotsText->get_gameObject()->SetActive(false);
        if (shotsBadge)
            shotsBadge->SetActive(false);
        if (Ref<QuellinEngine::UI::Selectable> button = GetComponent<QuellinEngine::UI::Selectable>())
            button->set_interactable(false);
    }
    else if (shotsText)
        shotsText->set_text(System::String::Format("{0}"_s, scriptrt::Box(shots)));
    if (iconImage)
    {
        if (data->condition == WeaponData::kIntact && reloading)
            iconImage->set_color(QuellinEngine::Color(0, 0, 0, 1));
        else if (data->condition == WeaponData::kDestroyed)
            iconImage->set_color(QuellinEngine::Color(1, 0, 0, 1));
    }
}

void TurretSlotIcon::OnClick()
{
    if (disabled)
        return;
    const int32_t mode = PlatformModeHolder::get_Instance()->get_Mode();
    if (mode == PlatformMode::kMenu || mode == PlatformMode::kBattleScene)
    {
        // The fleet-editing screens take mount clicks themselves; the battle HUD's icons do not.
        QuellinEngine::Debug::Log("TurretSlotIcon: a mount click outside the battle"_s);
        return;
    }
    if (launcher)
    {
        if (mayLaunch && launcher->data && launcher->data->condition == WeaponData::kIntact)
        {
            if (Ref<BattleControls> controls = BattleControls::get_Instance())
                controls->SelectSpecial(slotIndex);
        }
        else if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
            hud->ShowWeaponState(launcher);
        return;
    }
    if (turret && !turret->reloading && turret->Record() && turret->Record()->condition == WeaponData::kIntact)
    {
        if (Ref<BattleControls> controls = BattleControls::get_Instance())
            controls->SelectTurret(slotIndex);
        return;
    }
    // A destroyed or reloading weapon cannot be chosen: its button says why.
    if (turret)
        if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
            hud->ShowWeaponState(turret);
}
} // namespace Game

SCRIPT_REFLECT(Game::TurretSlotIcon, "Game", SCRIPT_FIELD(arcIndicator), SCRIPT_FIELD(beamArcIndicator),
               SCRIPT_FIELD(iconImage), SCRIPT_FIELD(shotsText), SCRIPT_FIELD(shotsBadge), SCRIPT_FIELD(turret),
               SCRIPT_FIELD(launcher), SCRIPT_FIELD(slotIndex), SCRIPT_FIELD(disabled), SCRIPT_FIELD(mayLaunch),
               SCRIPT_METHOD(ShowTurret), SCRIPT_METHOD(ShowLauncher), SCRIPT_METHOD(ShowData), SCRIPT_METHOD(Disable),
               SCRIPT_METHOD(Setup), SCRIPT_METHOD(OnClick));
