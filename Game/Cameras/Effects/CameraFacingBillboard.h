#pragma once
// CameraFacingBillboard: keeps flat effect geometry turned towards a camera (`viewCamera`, the
// main camera when unset at start) while `faceCamera`, with a chosen direction of the camera's
// frame as its up (`upAxis`: 0 up, 1 down, 2 left, 3 right, 4 forward, 5 back, other values up).
// At start it pops in: it grows from nothing to `size` over 0.5 s while its tint (the effect
// shaders' tint property) fades from opaque white to transparent.
//
//     Ref<CameraFacingBillboard> flash = quad->AddComponent<CameraFacingBillboard>();
//     flash->size = 3; flash->faceCamera = true;
//
// The facing runs in the late update, after cameras have moved. Without a Renderer the pop-in
// only scales.
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class CameraFacingBillboard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraFacingBillboard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Camera> viewCamera;
    bool reverseFace; // false: the forward axis points back at the camera; true: the way it looks
    int32_t upAxis;
    float size; // the uniform scale reached by the pop-in
    bool faceCamera;

    static QuellinEngine::Vector3 AxisVector(int32_t axis);

    void Start();
    void LateUpdate() { Face(); }
    // One facing step.
    void Face();
    Ref<System::Collections::IEnumerator> PopIn();
    Ref<System::Collections::IEnumerator> GrowAndFade();

private:
    void SetTint(QuellinEngine::Color tint);
};

// ParticleMeshBillboard: the mesh its particle system draws for each particle is turned towards
// every camera about to draw it: at start the renderer gets its own copy of the mesh, and before
// each camera renders, the copy's vertices become the rest vertices turned into that camera's
// orientation (in the object's frame). Particles without a rotation of their own then face each
// camera. The two vertex arrays are kept, so a render allocates nothing.
class ParticleMeshBillboard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleMeshBillboard, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Mesh> meshCopy;
    Ref<scriptrt::Array<QuellinEngine::Vector3>> restVertices;
    Ref<scriptrt::Array<QuellinEngine::Vector3>> rotatedVertices;

    void Start();
    void OnWillRenderObject();
};
} // namespace Game
