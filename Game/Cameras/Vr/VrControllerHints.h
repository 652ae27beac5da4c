#pragma once
// VrControllerHints: hint labels with pointer lines on one tracked VR controller. Which texts show
// depends on the scene mode (PlatformModeHolder) and on which of the rig's controllers carries it
// (the rig selects the first set on its first controller and the second set on the other).
//
//     hints->SelectControllerSet(true);   // the second controller's labels; the panel hidden
//     hints->Toggle();                    // refreshed, then shown (or hidden again)
//
// In the menus (mode 2) and the main scene (mode 4) a shown overview (a VrOverviewView whose view
// object is active) switches to the overview's hints; the main scene draws the lines almost
// invisibly thin. Texts are localization terms, shown translated.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;

// The view whose active view object tells the controller hints that an overview is shown.
class VrOverviewView : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrOverviewView, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> viewObject;
};

class VrControllerHints : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrControllerHints, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Text = QuellinEngine::UI::Text;

    bool secondController;
    Ref<GameObject> hintPanel;
    // Labels 1 to 3 and their texts, for the first controller (A) and the second (B).
    Ref<scriptrt::Array<Ref<GameObject>>> labelsA;
    Ref<scriptrt::Array<Ref<Text>>> textsA;
    Ref<scriptrt::Array<Ref<GameObject>>> labelsB;
    Ref<scriptrt::Array<Ref<Text>>> textsB;
    // The set the operations change (A or B).
    Ref<scriptrt::Array<Ref<GameObject>>> labels;
    Ref<scriptrt::Array<Ref<Text>>> texts;
    float lineWidthWide;
    float lineWidthThin;
    Ref<scriptrt::Array<Ref<QuellinEngine::LineRenderer>>> hintLines;

    void ctor();
    void Toggle();
    void Hide();
    void SelectControllerSet(bool second);
    void Refresh();
    void ShowOverviewHints();
    void SetWideLines() { SetLineWidths(lineWidthWide); }
    void SetThinLines() { SetLineWidths(lineWidthThin); }

    // The hint terms (the English texts live in the language files).
    static Ref<System::String> MenuTerm();
    static Ref<System::String> MainSceneTerm();
    static Ref<System::String> SecondControllerTerm();
    static Ref<System::String> BattleTerm();
    static Ref<System::String> BattleSecondTerm();
    static Ref<System::String> BattleSideTerm();
    static Ref<System::String> BattleSecondSideTerm();
    static Ref<System::String> OverviewTerm();
    static Ref<System::String> OverviewSecondTerm();

private:
    void SetLineWidths(float width);
    // Label `i` (1 to 3) shown or hidden; a missing label is skipped.
    void ShowLabel(int32_t i, bool shown);
    void SetText(int32_t i, Ref<System::String> term);
};
} // namespace Game
