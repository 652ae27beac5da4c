#pragma once
// MenuLabel: a fixed caption of the menus, written as a term and shown in the current language.
// The text below it is set from the term's translation whenever the label is enabled, and again
// when the language changes while it is: a screen open at the change (the options) reads the new
// language at once, one shown later reads it when it is shown.
//
//     Start { Text, MenuLabel { term: "menu_battle" } }   // shows "Battle"
//
// MenuContentGate: the menu scene's interactive part (start screen, screens, windows) stays
// switched off in a run that plays a quick battle, so that run's menu is the bare scene the
// quick-battle starter needs and nothing of the menu takes part in the battle's seeded run.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
class Text;
}

namespace Game
{
using scriptrt::Ref;

class MenuLabel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuLabel, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> term;
    Ref<QuellinEngine::UI::Text> target; // the text on the label's own object when not set

    void OnEnable();
    void OnDisable();
    void Refresh();
};

class MenuContentGate : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuContentGate, QuellinEngine::CodeBehaviour);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> content; // switched on unless the run plays a quick battle

    void Awake();
    // True when the run asks for a quick battle, offline or as one side of an online quick match
    // (whose switch the online match library reads; the menus stay out of its way as well).
    static bool IsQuickBattleRun();
};
} // namespace Game
