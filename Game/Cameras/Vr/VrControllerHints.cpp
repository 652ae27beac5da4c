#include "Game/Cameras/Vr/VrControllerHints.h"

#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void VrControllerHints::ctor()
{
    lineWidthWide = 2.0f;
    lineWidthThin = 0.0013f;
}

Ref<String> VrControllerHints::MenuTerm()
{
    return "VrHint_Menu"_s;
}
Ref<String> VrControllerHints::MainSceneTerm()
{
    return "VrHint_MainScene"_s;
}
Ref<String> VrControllerHints::SecondControllerTerm()
{
    return "VrHint_Pointer"_s;
}
Ref<String> VrControllerHints::BattleTerm()
{
    return "VrHint_BattleMenu"_s;
}
Ref<String> VrControllerHints::BattleSecondTerm()
{
    return "VrHint_BattleGrip"_s;
}
Ref<String> VrControllerHints::BattleSideTerm()
{
    return "VrHint_BattleScroll"_s;
}
Ref<String> VrControllerHints::BattleSecondSideTerm()
{
    return "VrHint_BattleSelect"_s;
}
Ref<String> VrControllerHints::OverviewTerm()
{
    return "VrHint_Overview"_s;
}
Ref<String> VrControllerHints::OverviewSecondTerm()
{
    return "VrHint_OverviewGrip"_s;
}

void VrControllerHints::SetLineWidths(float width)
{
    for (int32_t i = 0; hintLines != nullptr && i < hintLines->get_Length(); ++i)
        if (Ref<QuellinEngine::LineRenderer> line = (*hintLines)[i])
            line->set_widthMultiplier(width);
}

void VrControllerHints::ShowLabel(int32_t i, bool shown)
{
    if (labels != nullptr && i - 1 < labels->get_Length())
        if (Ref<GameObject> label = (*labels)[i - 1])
            label->SetActive(shown);
}

void VrControllerHints::SetText(int32_t i, Ref<String> term)
{
    if (texts != nullptr && i - 1 < texts->get_Length())
        if (Ref<Text> text = (*texts)[i - 1])
            text->set_text(Localization::LocalizationManager::GetTranslation(term));
}

void VrControllerHints::SelectControllerSet(bool second)
{
    secondController = second;
    labels = second ? labelsB : labelsA;
    texts = second ? textsB : textsA;
    if (hintPanel != nullptr)
        hintPanel->SetActive(false);
}

void VrControllerHints::Toggle()
{
    if (hintPanel == nullptr)
        return;
    if (!hintPanel->get_activeSelf())
        Refresh();
    hintPanel->SetActive(!hintPanel->get_activeSelf());
}

void VrControllerHints::Hide()
{
    if (hintPanel != nullptr)
        hintPanel->SetActive(false);
}

void VrControllerHints::Refresh()
{
    SetWideLines();
    const int32_t mode = PlatformModeHolder::get_Instance()->get_Mode();
    if (mode == VrSceneMode::kOnline || mode == VrSceneMode::kMainScene)
    {
        Ref<VrOverviewView> overview = QuellinEngine::Object::FindObjectOfType<VrOverviewView>();
        if (overview != nullptr && overview->viewObject != nullptr && overview->viewObject->get_activeSelf())
        {
            ShowOverviewHints();
            return;
        }
        if (mode == VrSceneMode::kMainScene)
            SetThinLines();
        if (secondController)
        {
            ShowLabel(1, false);
            ShowLabel(2, false);
            ShowLabel(3, true);
            SetText(3, SecondControllerTerm());
        }
        else
        {
            ShowLabel(1, true);
            ShowLabel(2, false);
            ShowLabel(3, false);
            SetText(1, mode == VrSceneMode::kOnline ? MenuTerm() : MainSceneTerm());
        }
    }
    else if (mode == VrSceneMode::kBattle)
    {
        if (secondController)
        {
            ShowLabel(1, false);
            SetText(3, BattleSecondSideTerm());
        }
        else
        {
            ShowLabel(1, true);
            SetText(1, BattleTerm());
            SetText(3, BattleSideTerm());
        }
        ShowLabel(3, true);
        ShowLabel(2, true);
        SetText(2, BattleSecondTerm());
    }
    else
    {
        ShowLabel(1, false);
        ShowLabel(2, false);
        ShowLabel(3, false);
    }
}

void VrControllerHints::ShowOverviewHints()
{
    if (secondController)
    {
        ShowLabel(1, false);
        ShowLabel(3, true);
        SetText(3, SecondControllerTerm());
    }
    else
    {
        ShowLabel(1, true);
        ShowLabel(3, false);
        SetText(1, OverviewTerm());
    }
    ShowLabel(2, true);
    SetText(2, OverviewSecondTerm());
}
} // namespace Game

SCRIPT_REFLECT(Game::VrOverviewView, "Game", SCRIPT_FIELD(viewObject));
SCRIPT_REFLECT(Game::VrControllerHints, "Game", SCRIPT_FIELD(secondController), SCRIPT_FIELD(hintPanel),
               SCRIPT_FIELD(labelsA), SCRIPT_FIELD(textsA), SCRIPT_FIELD(labelsB), SCRIPT_FIELD(textsB),
               SCRIPT_FIELD(labels, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(texts, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(lineWidthWide), SCRIPT_FIELD(lineWidthThin), SCRIPT_FIELD(hintLines), SCRIPT_METHOD(Toggle),
               SCRIPT_METHOD(Hide), SCRIPT_METHOD(SelectControllerSet), SCRIPT_METHOD(Refresh),
               SCRIPT_METHOD(ShowOverviewHints), SCRIPT_METHOD(SetWideLines), SCRIPT_METHOD(SetThinLines));
