#pragma once
// ReflectionCameraHelper: on the water's reflection camera. Before the camera culls it points the
// camera at the water's shared reflection texture; while it renders, back faces and front faces swap
// (the mirrored view turns every triangle's winding around), and afterwards they swap back so the
// cameras that follow draw as usual.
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
};
} // namespace Game
