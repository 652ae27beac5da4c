#pragma once
// FogOfWarHideable: makes an object disappear inside the fog of war. A few times a second (every
// 0.075-0.125 s, with a random phase) it asks the manager whether its position is visible and
// switches all its renderers to match. Battle units read `isVisible` and ask for the renderers to
// be gathered again (RequestRefresh); the computer opponent ignores a hidden unit through it.
//
//     Ref<FogOfWarHideable> hide = ship->AddComponent<FogOfWarHideable>();
//     hide->alwaysHidden = true;     // a submerged unit nobody detects
//     hide->RequestRefresh();        // gathers the renderers and applies the state at the next check
//
// Without a manager the component disables itself at its first check and leaves the renderers as
// they are. Main thread.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;

class FogOfWarHideable : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FogOfWarHideable, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Transform> cachedTransform;
    Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> renderers;
    float nextCheckTime;
    bool isVisible;        // the state last applied
    bool refreshRequested; // gather the renderers again and apply the state at the next check
    bool alwaysHidden;     // never visible, whatever the fog says

    void ctor();
    void Awake();
    void Update();
    void Check();
    bool get_IsVisible() const { return isVisible; }
    void RequestRefresh() { refreshRequested = true; }
};
} // namespace Game
