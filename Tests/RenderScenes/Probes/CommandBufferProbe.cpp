#include "Tests/RenderScenes/Probes/CommandBufferProbe.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Probes
{
using QuellinEngine::Matrix4x4;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using namespace QuellinEngine::Rendering;

void CommandBufferProbe::Start()
{
    scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>();
    if (camera == nullptr || renderer == nullptr || quad == nullptr || twoTargets == nullptr || showA == nullptr ||
        showB == nullptr || bands == nullptr || triangle == nullptr)
        return;
    const int32_t targetA = QuellinEngine::Shader::PropertyToID("_TargetA"_s);
    const int32_t targetB = QuellinEngine::Shader::PropertyToID("_TargetB"_s);
    m_Buffer = CommandBuffer::New();
    m_Buffer->set_name("Every kind of draw"_s);

    // The renderer into two targets at once.
    m_Buffer->GetTemporaryRT(targetA, 160, 120, 16);
    m_Buffer->GetTemporaryRT(targetB, 160, 120, 0);
    scriptrt::Ref<scriptrt::Array<RenderTargetIdentifier>> colors = scriptrt::Array<RenderTargetIdentifier>::New(2);
    (*colors)[0] = RenderTargetIdentifier(targetA);
    (*colors)[1] = RenderTargetIdentifier(targetB);
    m_Buffer->SetRenderTarget(colors, RenderTargetIdentifier(targetA));
    m_Buffer->ClearRenderTarget(true, true, QuellinEngine::Color{0.1f, 0.1f, 0.1f, 1});
    m_Buffer->DrawRenderer(renderer, twoTargets);

    // Both targets shown side by side on the camera's own target.
    m_Buffer->SetRenderTarget(RenderTargetIdentifier(BuiltinRenderTextureType::CameraTarget));
    m_Buffer->SetGlobalTexture(targetA, RenderTargetIdentifier(targetA));
    m_Buffer->SetGlobalTexture(targetB, RenderTargetIdentifier(targetB));
    const Quaternion upright = Quaternion::get_identity();
    m_Buffer->DrawMesh(quad, Matrix4x4::TRS(Vector3{-1.55f, 0.75f, 0}, upright, Vector3{2.6f, 1.95f, 1}), showA);
    m_Buffer->DrawMesh(quad, Matrix4x4::TRS(Vector3{1.55f, 0.75f, 0}, upright, Vector3{2.6f, 1.95f, 1}), showB);

    // Global arrays read by a shader: four bands, each its colour times its weight.
    scriptrt::Ref<scriptrt::Array<float>> weights = scriptrt::Array<float>::New(4);
    scriptrt::Ref<scriptrt::Array<Vector4>> bandColors = scriptrt::Array<Vector4>::New(4);
    const float w[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    const Vector4 c[4] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.2f, 1}, {0.2f, 0.2f, 1, 1}, {1, 1, 0.2f, 1}};
    for (int i = 0; i < 4; ++i)
    {
        (*weights)[i] = w[i];
        (*bandColors)[i] = c[i];
    }
    m_Buffer->SetGlobalFloatArray("_BandWeights"_s, weights);
    m_Buffer->SetGlobalVectorArray("_BandColors"_s, bandColors);
    m_Buffer->DrawMesh(quad, Matrix4x4::TRS(Vector3{-0.8f, -1.4f, 0}, upright, Vector3{4.4f, 0.8f, 1}), bands);

    // A triangle without a mesh, to the right of the bands.
    m_Buffer->DrawProcedural(Matrix4x4::TRS(Vector3{2.3f, -1.4f, 0}, upright, Vector3{0.9f, 0.9f, 1}), triangle, 0,
                             QuellinEngine::MeshTopology::Triangles, 3);
    m_Buffer->ReleaseTemporaryRT(targetA);
    m_Buffer->ReleaseTemporaryRT(targetB);
    camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, m_Buffer);
}

void CommandBufferProbe::OnDestroy()
{
    if (m_Buffer == nullptr)
        return;
    if (scriptrt::Ref<QuellinEngine::Camera> camera = GetComponent<QuellinEngine::Camera>(); camera != nullptr)
        camera->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, m_Buffer);
    m_Buffer->Release();
    m_Buffer = nullptr;
}

void ShadowDepthProbe::Start()
{
    scriptrt::Ref<QuellinEngine::Light> light = GetComponent<QuellinEngine::Light>();
    if (light == nullptr || target == nullptr || depthView == nullptr)
        return;
    m_Buffer = CommandBuffer::New();
    m_Buffer->set_name("Shadow map depth"_s);
    const RenderTargetIdentifier map(BuiltinRenderTextureType::CurrentActive);
    m_Buffer->SetShadowSamplingMode(map, ShadowSamplingMode::RawDepth);
    m_Buffer->SetGlobalTexture("_ShadowDepth"_s, map);
    m_Buffer->Blit(map, RenderTargetIdentifier(scriptrt::Ref<QuellinEngine::Texture>(target)), depthView);
    light->AddCommandBuffer(LightEvent::AfterShadowMap, m_Buffer);
}

void ShadowDepthProbe::OnDestroy()
{
    if (m_Buffer == nullptr)
        return;
    if (scriptrt::Ref<QuellinEngine::Light> light = GetComponent<QuellinEngine::Light>(); light != nullptr)
        light->RemoveCommandBuffer(LightEvent::AfterShadowMap, m_Buffer);
    m_Buffer->Release();
    m_Buffer = nullptr;
}
} // namespace Probes

SCRIPT_REFLECT(Probes::ShadowDepthProbe, "Probes", SCRIPT_FIELD(target), SCRIPT_FIELD(depthView),
               SCRIPT_PRIVATE_FIELD(m_Buffer), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(Probes::CommandBufferProbe, "Probes", SCRIPT_FIELD(renderer), SCRIPT_FIELD(quad),
               SCRIPT_FIELD(twoTargets), SCRIPT_FIELD(showA), SCRIPT_FIELD(showB), SCRIPT_FIELD(bands),
               SCRIPT_FIELD(triangle), SCRIPT_PRIVATE_FIELD(m_Buffer), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy));
