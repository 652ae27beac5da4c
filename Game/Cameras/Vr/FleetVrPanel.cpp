#include "Game/Cameras/Vr/FleetVrPanel.h"

#include "Game/Cameras/Vr/ControllerItemHolder.h"
#include "Game/Cameras/Vr/VrGazeFade.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Shader.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
void Scroll(const Ref<QuellinEngine::GameObject>& panel, const Ref<QuellinEngine::UI::Scrollbar>& bar, float step)
{
    if (panel != nullptr && panel->get_activeSelf() && bar != nullptr)
        bar->set_value(bar->get_value() + step);
}
} // namespace

Ref<String> FleetVrPanel::ObjectName()
{
    return "FleetVrPanel"_s;
}

Ref<String> FleetVrPanel::LineShaderName()
{
    return "Hidden/Internal-Colored"_s;
}

void FleetVrPanel::ctor()
{
    fullAlphaDot = 0.9f;
    fadeStartDot = 0.7f;
    minAlpha = 0.5f;
    lineWidth = 10.0f;
}

void FleetVrPanel::Start()
{
    get_gameObject()->set_name(ObjectName());
    Ref<VrRigController> rig = VrRigController::get_Instance();
    if (rig->controllerB != nullptr)
        if (Ref<ControllerItemHolder> holder = rig->controllerB->GetComponent<ControllerItemHolder>())
            holder->Attach(get_transform());
    if (Ref<QuellinEngine::Canvas> canvas = GetComponent<QuellinEngine::Canvas>())
        if (Ref<VrPointerInputModule> module = VrPointerInputModule::S().Instance)
            canvas->set_worldCamera(module->uiCamera);
    laserLine = GetComponent<QuellinEngine::LineRenderer>();
    if (laserLine != nullptr)
    {
        Ref<QuellinEngine::Shader> shader = QuellinEngine::Shader::Find(LineShaderName());
        if (shader != nullptr)
            laserLine->set_material(QuellinEngine::Material::New(shader));
        else
            QuellinEngine::Debug::LogWarning(
                String::Concat("FleetVrPanel: no shader "_s, LineShaderName(), "; the line keeps its own material"_s),
                this);
    }
    lineOrigin = rig->worldMenuAnchor;
}

void FleetVrPanel::OnEnable()
{
    VrPointerInputModule::add_PointerEvent(scriptrt::Bind<&FleetVrPanel::ScrollVertical>(this));
    VrPointerInputModule::add_HorizontalPointerEvent(scriptrt::Bind<&FleetVrPanel::ScrollHorizontal>(this));
}

void FleetVrPanel::OnDisable()
{
    VrPointerInputModule::remove_PointerEvent(scriptrt::Bind<&FleetVrPanel::ScrollVertical>(this));
    VrPointerInputModule::remove_HorizontalPointerEvent(scriptrt::Bind<&FleetVrPanel::ScrollHorizontal>(this));
}

void FleetVrPanel::Update()
{
    UpdateLine();
    UpdateFade();
}

void FleetVrPanel::SetLineVisible(bool visible)
{
    if (laserLine != nullptr)
        laserLine->set_enabled(visible);
}

void FleetVrPanel::ShowLine(bool show, Ref<GameObject> target)
{
    SetLineVisible(show);
    lineTarget = show && target != nullptr ? target->get_transform() : nullptr;
}

void FleetVrPanel::ScrollVertical(float amount)
{
    const float step = amount * kVerticalStep;
    Scroll(listPanelA, listScrollbarA, step);
    Scroll(listPanelB, listScrollbarB, step);
}

void FleetVrPanel::ScrollHorizontal(float amount)
{
    Scroll(listPanelC, listScrollbarC, amount * kHorizontalStep);
}

float FleetVrPanel::FadeAlpha(float dot)
{
    return VrGazeFade::Alpha(dot, fullAlphaDot, fadeStartDot, minAlpha);
}

void FleetVrPanel::UpdateLine()
{
    if (laserLine == nullptr)
        return;
    // A destroyed target tests as null too.
    if (lineTarget == nullptr)
    {
        lineTarget = nullptr;
        laserLine->set_enabled(false);
        return;
    }
    laserLine->set_enabled(true);
    if (lineOrigin != nullptr)
        laserLine->SetPosition(0, lineOrigin->get_transform()->get_position());
    laserLine->SetPosition(1, lineTarget->get_position());
    laserLine->SetWidth(lineWidth, lineWidth);
}

void FleetVrPanel::UpdateFade()
{
    Ref<VrRigController> rig = VrRigController::get_Instance();
    if (fadeGroup == nullptr || rig->headCamera == nullptr)
        return;
    fadeGroup->set_alpha(FadeAlpha(VrGazeFade::Dot(rig->headCamera->get_transform(), get_transform()->get_position())));
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetVrPanel, "Game", SCRIPT_FIELD(listPanelA), SCRIPT_FIELD(listScrollbarA),
               SCRIPT_FIELD(listPanelB), SCRIPT_FIELD(listScrollbarB), SCRIPT_FIELD(listPanelC),
               SCRIPT_FIELD(listScrollbarC), SCRIPT_FIELD(fadeGroup), SCRIPT_FIELD(fullAlphaDot),
               SCRIPT_FIELD(fadeStartDot), SCRIPT_FIELD(minAlpha), SCRIPT_FIELD(lineOrigin), SCRIPT_FIELD(lineTarget),
               SCRIPT_FIELD(laserLine), SCRIPT_FIELD(lineWidth), SCRIPT_FIELD(cardPanel), SCRIPT_FIELD(cardContent),
               SCRIPT_FIELD(cardScrollbar), SCRIPT_FIELD(slotInfo), SCRIPT_FIELD(trainingHiddenObject),
               SCRIPT_FIELD(sellButton), SCRIPT_FIELD(iconPanel), SCRIPT_FIELD(captainPanel),
               SCRIPT_FIELD(captainContent), SCRIPT_FIELD(slotRow), SCRIPT_FIELD(slotCardParent),
               SCRIPT_FIELD(pointsPanel), SCRIPT_FIELD(pointsText), SCRIPT_FIELD(captainPointsPanel),
               SCRIPT_FIELD(captainPointsText), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(SetLineVisible), SCRIPT_METHOD(ShowLine),
               SCRIPT_METHOD(ScrollVertical), SCRIPT_METHOD(ScrollHorizontal));
