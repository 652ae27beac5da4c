#pragma once
// MenuScreenPanel: one screen of the main menu, shown and hidden by the menu navigator through
// SetVisible. The base activates and deactivates `root` (the panel's own object when not set);
// a screen with more to do on showing derives and overrides SetVisible, calling the base.
//
//     Navigator { panels: [Home (screenCode 0), Settings (screenCode 1), ...] }
//     navigator->ShowScreen(1, true);   // Home->SetVisible(false, 0); Settings->SetVisible(true, 1)
//
// `screenCode` is the code the panel answers; codes 4 and 5 share the panel of code 4, which
// reads the code it was shown for from `shownCode`.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"

namespace Game
{
using scriptrt::Ref;

class MenuScreenPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MenuScreenPanel, QuellinEngine::CodeBehaviour);

public:
    int32_t screenCode;
    Ref<QuellinEngine::GameObject> root;
    int32_t shownCode; // the code of the last show, -1 before one

    void ctor();
    // Shows or hides the screen for `code`.
    virtual void SetVisible(bool visible, int32_t code);
    bool IsShown();
    Ref<QuellinEngine::GameObject> Root();
};
} // namespace Game
