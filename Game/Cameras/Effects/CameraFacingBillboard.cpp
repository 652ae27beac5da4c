#include "Game/Cameras/Effects/CameraFacingBillboard.h"

#include "Game/Cameras/Effects/EffectNames.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ParticleSystemRenderer.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

Vector3 CameraFacingBillboard::AxisVector(int32_t axis)
{
    switch (axis)
    {
        case 1: return Vector3{0, -1, 0};
        case 2: return Vector3{-1, 0, 0};
        case 3: return Vector3{1, 0, 0};
        case 4: return Vector3{0, 0, 1};
        case 5: return Vector3{0, 0, -1};
        default: return Vector3{0, 1, 0};
    }
}

void CameraFacingBillboard::Start()
{
    if (viewCamera == nullptr)
        viewCamera = QuellinEngine::Camera::get_main();
    StartCoroutine(PopIn());
}

void CameraFacingBillboard::Face()
{
    if (!faceCamera || viewCamera == nullptr)
        return;
    Ref<QuellinEngine::Transform> t = get_transform();
    const Vector3 p = t->get_position();
    const Quaternion r = viewCamera->get_transform()->get_rotation();
    const Vector3 d = reverseFace ? Vector3{0, 0, 1} : Vector3{0, 0, -1};
    t->LookAt(p + r * d, r * AxisVector(upAxis));
}

void CameraFacingBillboard::SetTint(Color tint)
{
    Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
    Ref<QuellinEngine::Material> material = renderer == nullptr ? nullptr : renderer->get_material();
    if (material != nullptr)
        material->SetColor(EffectNames::TintProperty(), tint);
}

Ref<System::Collections::IEnumerator> CameraFacingBillboard::PopIn()
{
    get_transform()->set_localScale(Vector3{0, 0, 0});
    SetTint(Color(1, 1, 1, 1));
    StartCoroutine(GrowAndFade());
    co_yield nullptr;
}

Ref<System::Collections::IEnumerator> CameraFacingBillboard::GrowAndFade()
{
    float t = 0.0f;
    while (t < 1.0f)
    {
        const float s = Mathf::Lerp(0.0f, size, Mathf::Clamp01(2.0f * t));
        get_transform()->set_localScale(Vector3{s, s, s});
        SetTint(Color::Lerp(Color(1, 1, 1, 1), Color(1, 1, 1, 0), 2.0f * t));
        t += QuellinEngine::Time::get_deltaTime();
        co_yield nullptr;
    }
}

void ParticleMeshBillboard::Start()
{
    Ref<QuellinEngine::ParticleSystemRenderer> renderer = GetComponent<QuellinEngine::ParticleSystemRenderer>();
    Ref<QuellinEngine::Mesh> mesh = renderer == nullptr ? nullptr : renderer->get_mesh();
    if (mesh == nullptr)
        return;
    meshCopy = scriptrt::Cast<QuellinEngine::Mesh>(QuellinEngine::Object::Instantiate(mesh));
    renderer->set_mesh(meshCopy);
    restVertices = meshCopy->get_vertices();
    rotatedVertices = scriptrt::Array<Vector3>::New(restVertices->get_Length());
}

void ParticleMeshBillboard::OnWillRenderObject()
{
    Ref<QuellinEngine::Camera> camera = QuellinEngine::Camera::get_current();
    if (meshCopy == nullptr || camera == nullptr)
        return;
    Ref<QuellinEngine::Transform> eye = camera->get_transform();
    const Quaternion q = Quaternion::LookRotation(eye->get_forward(), eye->get_up());
    const Quaternion i = Quaternion::Inverse(get_transform()->get_rotation());
    const Vector3* rest = restVertices->data();
    Vector3* turned = rotatedVertices->data();
    for (int64_t k = 0, n = restVertices->get_Length(); k < n; ++k)
        turned[k] = i * (q * rest[k]);
    meshCopy->set_vertices(rotatedVertices);
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraFacingBillboard, "Game", SCRIPT_FIELD(viewCamera), SCRIPT_FIELD(reverseFace),
               SCRIPT_FIELD(upAxis), SCRIPT_FIELD(size), SCRIPT_FIELD(faceCamera), SCRIPT_METHOD(AxisVector),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(Face), SCRIPT_METHOD(PopIn),
               SCRIPT_METHOD(GrowAndFade));
SCRIPT_REFLECT(Game::ParticleMeshBillboard, "Game", SCRIPT_FIELD(meshCopy, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(restVertices, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(rotatedVertices, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnWillRenderObject));
