#include "Game/Cameras/Vr/VrPanels.h"

#include "Game/Foundation/PlatformFlags.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;

namespace
{
bool VrBuild()
{
    return PlatformFlags::get_Instance()->IsVrBuild();
}
} // namespace

void VrPanelScaler::ctor()
{
    scaleFactor = 1.4f;
    savedScale = 1.4f;
    depthOffset = 4.0f;
}

void VrPanelScaler::Start()
{
    if (!VrBuild() || target == nullptr)
        return;
    savedScale = target->get_localScale().x;
    savedPosition = target->get_localPosition();
}

void VrPanelScaler::Expand()
{
    if (!VrBuild() || target == nullptr)
        return;
    target->set_localPosition(Vector3{savedPosition.x, savedPosition.y, savedPosition.z - depthOffset});
    const float s = savedScale * scaleFactor;
    target->set_localScale(Vector3{s, s, s});
}

void VrPanelScaler::Restore()
{
    if (!VrBuild() || target == nullptr)
        return;
    target->set_localPosition(savedPosition);
    target->set_localScale(Vector3{savedScale, savedScale, savedScale});
}

void HandItemPanel::SetSide(bool right)
{
    rightSide = right;
    placement = right ? rightPlacement : leftPlacement;
    if (panel == nullptr)
        return;
    Ref<QuellinEngine::Transform> place = panel->get_transform();
    place->set_localPosition(placement.position);
    place->set_localEulerAngles(placement.eulerAngles);
    place->set_localScale(Vector3{placement.scale, placement.scale, placement.scale});
    panel->SetActive(false);
}

void HandItemPanel::Build()
{
    if (content != nullptr || contentPrefab == nullptr || panel == nullptr)
        return;
    content =
        QuellinEngine::Object::Instantiate<QuellinEngine::GameObject>(contentPrefab, panel->get_transform(), false);
}

void HandItemPanel::Toggle()
{
    if (panel == nullptr)
        return;
    const bool show = !panel->get_activeSelf();
    if (show)
        Build();
    panel->SetActive(show);
}

void HandItemPanel::Hide()
{
    if (panel != nullptr)
        panel->SetActive(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::VrPanelScaler, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(scaleFactor), SCRIPT_FIELD(savedScale),
               SCRIPT_FIELD(depthOffset), SCRIPT_FIELD(savedPosition), SCRIPT_METHOD(Start), SCRIPT_METHOD(Expand),
               SCRIPT_METHOD(Restore));
SCRIPT_REFLECT(Game::HandItemPlacement, "Game", SCRIPT_SERIALIZABLE, SCRIPT_FIELD(position), SCRIPT_FIELD(eulerAngles),
               SCRIPT_FIELD(scale));
SCRIPT_REFLECT(Game::HandItemPanel, "Game", SCRIPT_FIELD(panel), SCRIPT_FIELD(contentPrefab), SCRIPT_FIELD(content),
               SCRIPT_FIELD(leftPlacement), SCRIPT_FIELD(rightPlacement), SCRIPT_FIELD(placement),
               SCRIPT_FIELD(rightSide), SCRIPT_METHOD(SetSide), SCRIPT_METHOD(Toggle), SCRIPT_METHOD(Hide));
