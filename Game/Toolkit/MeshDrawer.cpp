#include "Game/Toolkit/MeshDrawer.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void MeshDrawer::ctor()
{
    count = 1;
    spacing = 1.0f;
    degreesPerFrame = 0.0f;
}

void MeshDrawer::Update()
{
    ++frames;
    if (mesh == nullptr || material == nullptr)
        return;
    scriptrt::Ref<QuellinEngine::Camera> camera;
    if (ownCameraOnly)
    {
        camera = GetComponent<QuellinEngine::Camera>();
        // Asked for one camera that is not there: draw nothing rather than for every camera.
        if (camera == nullptr)
            return;
    }
    scriptrt::Ref<QuellinEngine::Transform> transform = get_transform();
    const QuellinEngine::Vector3 center = transform->get_position() + transform->get_forward() * ahead;
    const QuellinEngine::Vector3 right = transform->get_right();
    const QuellinEngine::Quaternion turn =
        QuellinEngine::Quaternion::AngleAxis(degreesPerFrame * float(frames), QuellinEngine::Vector3{0, 1, 0});
    for (int32_t i = 0; i < count; ++i)
    {
        const float offset = spacing * (float(i) - 0.5f * float(count - 1));
        QuellinEngine::Graphics::DrawMesh(mesh, center + right * offset, turn, material, layer, camera);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::MeshDrawer, "Game", SCRIPT_FIELD(mesh), SCRIPT_FIELD(material), SCRIPT_FIELD(count),
               SCRIPT_FIELD(spacing), SCRIPT_FIELD(ahead), SCRIPT_FIELD(degreesPerFrame), SCRIPT_FIELD(layer),
               SCRIPT_FIELD(ownCameraOnly), SCRIPT_FIELD(frames, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Update));
