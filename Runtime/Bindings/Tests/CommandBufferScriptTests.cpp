// QuellinEngine.Rendering.CommandBuffer as script code records one, and Camera and Light events
// holding buffers: what reaches the native buffer and lists, releases, and bad input.
#include <functional>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/Light.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace
{
namespace Q = QuellinEngine;
namespace R = QuellinEngine::Rendering;

RenderingCommandBuffer* Native(const Ref<R::CommandBuffer>& buffer)
{
    return static_cast<RenderingCommandBuffer*>(ScriptingObjectGetRecordPtr(Engine(buffer.get())));
}

// A camera and a light on game objects of their own, with their script wrappers.
struct Scene
{
    Scene() : eye(MakeGameObject("Eye")), lamp(MakeGameObject("Lamp"))
    {
        camera = static_cast<::Camera*>(AddComponentOfClass(eye, TypeManager::Get().ClassNameToClassID("Camera")));
        light = static_cast<::Light*>(AddComponentOfClass(lamp, TypeManager::Get().ClassNameToClassID("Light")));
        scriptCamera = scriptrt::Cast<Q::Camera>(Ref<System::Object>(WrapperOf(camera)));
        scriptLight = scriptrt::Cast<Q::Light>(Ref<System::Object>(WrapperOf(light)));
    }
    ~Scene()
    {
        DestroyObjectChecked(&eye, true);
        DestroyObjectChecked(&lamp, true);
    }
    GameObject& eye;
    GameObject& lamp;
    ::Camera* camera;
    ::Light* light;
    Ref<Q::Camera> scriptCamera;
    Ref<Q::Light> scriptLight;
};

void NoPluginWork(int32_t)
{
}

TEST(CommandBufferScript, RecordingReachesTheNativeBufferAndReleaseEndsIt)
{
    Ref<R::CommandBuffer> buffer = R::CommandBuffer::New();
    ASSERT_NE(nullptr, Native(buffer));
    buffer->set_name("Outline"_s);
    EXPECT_EQ("Outline", ManagedText(buffer->get_name().object()));
    EXPECT_STREQ("Outline", Native(buffer)->GetName());
    EXPECT_EQ(0, buffer->get_sizeInBytes());

    ::Mesh* mesh = NewObject<::Mesh>();
    ::Material* material = NewObject<::Material>();
    Ref<Q::Mesh> scriptMesh(static_cast<Q::Mesh*>(WrapperOf(mesh)));
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));
    // Each command adds to the stream.
    int32_t size = 0;
    const auto grows = [&](const char* what) {
        const int32_t now = buffer->get_sizeInBytes();
        EXPECT_GT(now, size) << what;
        size = now;
    };
    buffer->DrawMesh(scriptMesh, Q::Matrix4x4::get_identity(), scriptMaterial);
    grows("DrawMesh");
    buffer->GetTemporaryRT(Q::Shader::PropertyToID("_Tmp"_s), -1, -1);
    grows("GetTemporaryRT");
    buffer->SetRenderTarget(R::RenderTargetIdentifier("_Tmp"_s));
    grows("SetRenderTarget");
    buffer->ClearRenderTarget(true, true, Q::Color(0, 0, 0, 1));
    grows("ClearRenderTarget");
    buffer->Blit(R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CurrentActive),
                 R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CameraTarget));
    grows("Blit");
    buffer->SetGlobalFloat("_Fade"_s, 0.5f);
    grows("SetGlobalFloat");
    buffer->SetGlobalColor("_Tint"_s, Q::Color(1, 0, 0, 1));
    grows("SetGlobalColor");
    buffer->SetGlobalTexture("_Grab"_s, R::RenderTargetIdentifier("_Tmp"_s));
    grows("SetGlobalTexture");
    buffer->ReleaseTemporaryRT(Q::Shader::PropertyToID("_Tmp"_s));
    grows("ReleaseTemporaryRT");
    // The array commands carry their elements: three floats are twelve bytes past the header.
    const int32_t beforeArrays = size;
    buffer->SetGlobalFloatArray("_Weights"_s, scriptrt::Array<float>::New(3));
    grows("SetGlobalFloatArray");
    EXPECT_EQ(4 + 8 + 12, size - beforeArrays);
    buffer->SetGlobalVectorArray("_Points"_s, scriptrt::Array<Q::Vector4>::New(2));
    grows("SetGlobalVectorArray");
    buffer->SetGlobalMatrixArray("_Bones"_s, scriptrt::Array<Q::Matrix4x4>::New(1));
    grows("SetGlobalMatrixArray");
    buffer->SetShadowSamplingMode(R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CurrentActive),
                                  R::ShadowSamplingMode::RawDepth);
    grows("SetShadowSamplingMode");
    buffer->IssuePluginEvent(reinterpret_cast<intptr_t>(&NoPluginWork), 7);
    grows("IssuePluginEvent");
    EXPECT_EQ(0u, RaisedBy([&] {
                      buffer->SetGlobalFloatArray("_Weights"_s, nullptr);
                  }).rfind("System.ArgumentNullException", 0));
    EXPECT_EQ(0u, RaisedBy([&] { buffer->IssuePluginEvent(0, 7); }).rfind("System.ArgumentNullException", 0));

    // A draw without a mesh or material is refused, not recorded.
    EXPECT_EQ(0u, RaisedBy([&] {
                      buffer->DrawMesh(nullptr, Q::Matrix4x4::get_identity(), scriptMaterial);
                  }).rfind("System.ArgumentNullException", 0));
    EXPECT_EQ(0u, RaisedBy([&] {
                      buffer->DrawMesh(scriptMesh, Q::Matrix4x4::get_identity(), nullptr);
                  }).rfind("System.ArgumentNullException", 0));
    EXPECT_EQ(size, buffer->get_sizeInBytes());
    buffer->Clear();
    EXPECT_EQ(0, buffer->get_sizeInBytes());

    buffer->Release();
    EXPECT_EQ(nullptr, Native(buffer));
    EXPECT_EQ(0u, RaisedBy([&] { buffer->SetGlobalFloat("_Fade"_s, 1.0f); }).rfind("System.NullReferenceException", 0));
    buffer->Release(); // a second release frees nothing
    Object::Destroy(mesh);
    Object::Destroy(material);
}

TEST(CommandBufferScript, CamerasAndLightsHoldTheirOwnReferences)
{
    Scene scene;
    Ref<R::CommandBuffer> buffer = R::CommandBuffer::New();
    RenderingCommandBuffer* native = Native(buffer);
    scene.scriptCamera->AddCommandBuffer(R::CameraEvent::AfterForwardOpaque, buffer);
    scene.scriptCamera->AddCommandBuffer(R::CameraEvent::BeforeSkybox, buffer);
    scene.scriptLight->AddCommandBuffer(R::LightEvent::AfterShadowMap, buffer);
    EXPECT_EQ(2, scene.scriptCamera->get_commandBufferCount());
    EXPECT_EQ(1, scene.scriptLight->get_commandBufferCount());
    EXPECT_EQ(4, native->GetRefCount());
    const RenderingCommandBufferEvents* cameraEvents = FindCameraEvents(*scene.camera);
    ASSERT_NE(nullptr, cameraEvents);
    ASSERT_EQ(1u, cameraEvents->GetBuffers(kCameraEventAfterForwardOpaque).size());
    EXPECT_EQ(native, cameraEvents->GetBuffers(kCameraEventAfterForwardOpaque)[0]);
    const RenderingCommandBufferEvents* lightEvents = FindLightEvents(scene.light->GetInstanceID());
    ASSERT_NE(nullptr, lightEvents);
    EXPECT_EQ(native, lightEvents->GetBuffers(kLightEventAfterShadowMap)[0]);

    // Released by the script, still attached and alive.
    buffer->Release();
    EXPECT_EQ(3, native->GetRefCount());

    Ref<R::CommandBuffer> other = R::CommandBuffer::New();
    scene.scriptCamera->AddCommandBuffer(R::CameraEvent::AfterForwardOpaque, other);
    scene.scriptCamera->RemoveCommandBuffer(R::CameraEvent::AfterForwardOpaque, other);
    EXPECT_EQ(1, Native(other)->GetRefCount());
    scene.scriptCamera->RemoveCommandBuffers(R::CameraEvent::BeforeSkybox);
    EXPECT_EQ(1, scene.scriptCamera->get_commandBufferCount());
    scene.scriptCamera->RemoveAllCommandBuffers();
    EXPECT_EQ(0, scene.scriptCamera->get_commandBufferCount());
    scene.scriptLight->RemoveCommandBuffers(R::LightEvent::AfterShadowMap);
    EXPECT_EQ(0, scene.scriptLight->get_commandBufferCount());
    other->Release();
}

TEST(CommandBufferScript, BadEventsAndNullBuffersAreRefused)
{
    Scene scene;
    Ref<R::CommandBuffer> buffer = R::CommandBuffer::New();
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"null camera buffer", [&] { scene.scriptCamera->AddCommandBuffer(R::CameraEvent::AfterSkybox, nullptr); },
         "System.ArgumentNullException"},
        {"camera event 23", [&] { scene.scriptCamera->AddCommandBuffer(R::CameraEvent(23), buffer); },
         "System.ArgumentException: Invalid CameraEvent value 23"},
        {"camera event -1", [&] { scene.scriptCamera->RemoveCommandBuffers(R::CameraEvent(-1)); },
         "System.ArgumentException: Invalid CameraEvent value -1"},
        {"null light buffer", [&] { scene.scriptLight->RemoveCommandBuffer(R::LightEvent::AfterShadowMap, nullptr); },
         "System.ArgumentNullException"},
        {"light event 4", [&] { scene.scriptLight->AddCommandBuffer(R::LightEvent(4), buffer); },
         "System.ArgumentException: Invalid LightEvent value 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(0u, RaisedBy(c.call).rfind(c.raised, 0)) << c.what << ": " << RaisedBy(c.call);
    EXPECT_EQ(0, scene.scriptCamera->get_commandBufferCount());
    EXPECT_EQ(0, scene.scriptLight->get_commandBufferCount());
    EXPECT_EQ(1, Native(buffer)->GetRefCount());

    // A released buffer cannot be attached.
    buffer->Release();
    EXPECT_EQ(0u, RaisedBy([&] {
                      scene.scriptCamera->AddCommandBuffer(R::CameraEvent::AfterSkybox, buffer);
                  }).rfind("System.NullReferenceException", 0));
}
} // namespace

namespace
{
// The draws of renderers, procedural geometry and instances, and several targets at once: what
// each records, and the input each refuses before anything reaches the stream.
TEST(CommandBufferScript, RendererProceduralInstancedAndMultipleTargetCommands)
{
    Ref<R::CommandBuffer> buffer = R::CommandBuffer::New();
    GameObject& holder = MakeGameObject("Drawn");
    ::Renderer* renderer =
        static_cast<::Renderer*>(AddComponentOfClass(holder, TypeManager::Get().ClassNameToClassID("MeshRenderer")));
    ASSERT_NE(nullptr, renderer);
    ::Mesh* mesh = NewObject<::Mesh>();
    ::Material* material = NewObject<::Material>();
    Ref<Q::Renderer> scriptRenderer = scriptrt::Cast<Q::Renderer>(Ref<System::Object>(WrapperOf(renderer)));
    Ref<Q::Mesh> scriptMesh(static_cast<Q::Mesh*>(WrapperOf(mesh)));
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));
    const auto refused = [&](const char* exception, const std::function<void()>& call) {
        const int32_t before = buffer->get_sizeInBytes();
        EXPECT_EQ(0u, RaisedBy(call).rfind(exception, 0)) << exception;
        EXPECT_EQ(before, buffer->get_sizeInBytes());
    };

    int32_t size = 0;
    const auto grows = [&](const char* what) {
        EXPECT_GT(buffer->get_sizeInBytes(), size) << what;
        size = buffer->get_sizeInBytes();
    };
    buffer->DrawRenderer(scriptRenderer, scriptMaterial);
    grows("DrawRenderer");
    EXPECT_EQ(1u, Native(buffer)->GetNodeCommandCount());
    refused("System.ArgumentNullException", [&] { buffer->DrawRenderer(nullptr, scriptMaterial); });
    refused("System.ArgumentNullException", [&] { buffer->DrawRenderer(scriptRenderer, nullptr); });
    refused("System.ArgumentException", [&] { buffer->DrawRenderer(scriptRenderer, scriptMaterial, -1); });

    buffer->DrawProcedural(Q::Matrix4x4::get_identity(), scriptMaterial, -1, Q::MeshTopology::Triangles, 3);
    grows("DrawProcedural");
    refused("System.ArgumentException", [&] {
        buffer->DrawProcedural(Q::Matrix4x4::get_identity(), scriptMaterial, -1, Q::MeshTopology::Triangles, -3);
    });

    Ref<scriptrt::Array<Q::Matrix4x4>> matrices = scriptrt::Array<Q::Matrix4x4>::New(2);
    buffer->DrawMeshInstanced(scriptMesh, 0, scriptMaterial, -1, matrices);
    grows("DrawMeshInstanced");
    buffer->DrawMeshInstanced(scriptMesh, 0, scriptMaterial, -1, matrices, 1);
    grows("DrawMeshInstanced of one");
    refused("System.ArgumentException",
            [&] { buffer->DrawMeshInstanced(scriptMesh, 0, scriptMaterial, -1, matrices, 3); });
    refused("System.ArgumentException", [&] {
        buffer->DrawMeshInstanced(scriptMesh, 0, scriptMaterial, -1, scriptrt::Array<Q::Matrix4x4>::New(0));
    });
    refused("System.ArgumentNullException",
            [&] { buffer->DrawMeshInstanced(scriptMesh, 0, scriptMaterial, -1, nullptr); });

    Ref<scriptrt::Array<R::RenderTargetIdentifier>> colors = scriptrt::Array<R::RenderTargetIdentifier>::New(2);
    (*colors)[0] = R::RenderTargetIdentifier("_A"_s);
    (*colors)[1] = R::RenderTargetIdentifier("_B"_s);
    buffer->SetRenderTarget(colors, R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CameraTarget));
    grows("SetRenderTarget with two colours");
    for (int32_t count : {0, 9})
        refused("System.ArgumentException", [&] {
            buffer->SetRenderTarget(scriptrt::Array<R::RenderTargetIdentifier>::New(count),
                                    R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CameraTarget));
        });
    refused("System.ArgumentNullException", [&] {
        buffer->SetRenderTarget(nullptr, R::RenderTargetIdentifier(R::BuiltinRenderTextureType::CameraTarget));
    });

    buffer->Release();
    DestroyObjectChecked(&holder, true);
    Object::Destroy(mesh);
    Object::Destroy(material);
}
} // namespace
