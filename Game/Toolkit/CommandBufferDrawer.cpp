#include "Game/Toolkit/CommandBufferDrawer.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
void CommandBufferDrawer::ctor()
{
    ahead = 4.0f;
    cameraEvent = int32_t(QuellinEngine::Rendering::CameraEvent::AfterForwardOpaque);
}

void CommandBufferDrawer::Start()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera == nullptr || mesh == nullptr || material == nullptr)
        return;
    scriptrt::Ref<QuellinEngine::Transform> transform = get_transform();
    const QuellinEngine::Vector3 at = transform->get_position() + transform->get_forward() * ahead +
                                      transform->get_right() * side + QuellinEngine::Vector3{0, rise, 0};
    m_Buffer = QuellinEngine::Rendering::CommandBuffer::New();
    m_Buffer->set_name("Drawn by a command buffer"_s);
    m_Buffer->DrawMesh(mesh,
                       QuellinEngine::Matrix4x4::TRS(at, QuellinEngine::Quaternion::AngleAxis(30, {0, 1, 0}),
                                                     QuellinEngine::Vector3{1, 1, 1}),
                       material);
    camera->AddCommandBuffer(QuellinEngine::Rendering::CameraEvent(cameraEvent), m_Buffer);
}

void CommandBufferDrawer::OnDestroy()
{
    if (m_Buffer == nullptr)
        return;
    if (scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>(); camera != nullptr)
        camera->RemoveCommandBuffer(QuellinEngine::Rendering::CameraEvent(cameraEvent), m_Buffer);
    m_Buffer->Release();
    m_Buffer = nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::CommandBufferDrawer, "Game", SCRIPT_FIELD(mesh), SCRIPT_FIELD(material), SCRIPT_FIELD(ahead),
               SCRIPT_FIELD(side), SCRIPT_FIELD(rise), SCRIPT_FIELD(cameraEvent), SCRIPT_PRIVATE_FIELD(m_Buffer),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy));
