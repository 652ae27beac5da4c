#pragma once
// ReflectionCameraHelper: on the water's reflection camera. Before the camera culls it points the
// camera at the water's shared reflection texture; while it renders, back faces and front faces swap
// (the mirrored view turns every triangle's winding around), and afterwards they swap back so the
// cameras that follow draw as usual. The reflection is drawn without shadows: from its cull to the
// end of its render the quality level's shadow distance is 0, then it is given back. A ripple-blurred
// mirror at a fraction of the screen's size shows nothing of them, and they would cost it its own
// caster maps, depth texture and screen-space mask every frame.
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ReflectionCameraHelper : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ReflectionCameraHelper, QuellinEngine::CodeBehaviour);

public:
    void OnPreCull();
    void OnPreRender();
    void OnPostRender();

    // The engine's back-face reversal (GL.invertCulling).
    static void SetInvertCulling(bool invert);

    // The shadow distance taken away at the cull, while one is held, given back after the render.
    bool holdsShadowDistance;
    float heldShadowDistance;

private:
    void GiveBackShadowDistance();
};

// ReverseCullingCamera: back faces and front faces swap while its camera renders (a mirrored
// view) and swap back after. `SetTarget` points the camera at the water reflection's shared
// texture and turns the reversal off.
class ReverseCullingCamera : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ReverseCullingCamera, QuellinEngine::CodeBehaviour);

public:
    void OnPreRender() { ReflectionCameraHelper::SetInvertCulling(true); }
    void OnPostRender() { ReflectionCameraHelper::SetInvertCulling(false); }
    void SetTarget();
};
} // namespace Game
