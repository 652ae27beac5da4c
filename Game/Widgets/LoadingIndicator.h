#pragma once
// LoadingIndicator: the busy indicator of the menus, the intro scene and the battle's way out.
//
//     LoadingIndicator::get_Instance()->Show(true, true);     // hides itself after 10 s at most
//
// The indicator hides itself `Timeout` seconds after it was last set visible, unless it was set
// without auto-hide. Show raises the input blocker as well; hiding lowers it.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"

namespace Game
{
class LoadingIndicator : public SceneSingleton<LoadingIndicator>
{
    SCRIPT_CLASS(LoadingIndicator, SceneSingleton<LoadingIndicator>);

public:
    Ref<QuellinEngine::GameObject> indicator;
    Ref<QuellinEngine::GameObject> blocker;
    float Elapsed;
    float Timeout;
    bool AutoHide;

    void ctor();
    void Update();
    void SetVisible(bool visible, bool autoHide);
    // Shows the blocker as well, then SetVisible.
    void Show(bool visible, bool autoHide);
    bool IsShown();
};

} // namespace Game
