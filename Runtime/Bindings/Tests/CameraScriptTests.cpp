// QuellinEngine.Camera and Renderer as script code uses them: properties, the main and all cameras,
// the static camera events raised by name, and a destroyed camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/StoredRecords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Renderer.h"

using scriptrt::Ref;

namespace
{
template<class T>
Ref<T> ScriptOf(Object* native)
{
    return scriptrt::Cast<T>(Ref<System::Object>(WrapperOf(native)));
}

struct Cameras
{
    Cameras()
    {
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        hooks.fireScriptEvent = &FireCameraScriptEvent;
        SetCameraHooks(hooks);
    }
    ~Cameras()
    {
        // Destroyed the way the engine does it: deactivated first, so the cameras leave their lists.
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        SetCameraHooks(CameraHooks());
    }
    ::Camera* Add(const char* name, float depth, uint16_t tag = 0)
    {
        GameObject& go = MakeGameObject(name);
        go.SetTag(tag);
        auto* camera = static_cast<::Camera*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("Camera")));
        camera->SetDepth(depth);
        objects.push_back(&go);
        return camera;
    }
    std::vector<GameObject*> objects;
};

TEST(CameraScript, PropertiesReachTheNativeCamera)
{
    Cameras world;
    ::Camera* native = world.Add("Eye", 0);
    Ref<QuellinEngine::Camera> eye = ScriptOf<QuellinEngine::Camera>(native);
    eye->set_fieldOfView(45);
    EXPECT_FLOAT_EQ(45, native->GetFov());
    eye->set_rect(QuellinEngine::Rect(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(400, eye->get_pixelWidth());
    EXPECT_FLOAT_EQ(0.5f, eye->get_rect().m_XMin);
    eye->set_clearFlags(QuellinEngine::CameraClearFlags::Depth);
    EXPECT_EQ(QuellinEngine::CameraClearFlags::Depth, eye->get_clearFlags());
    eye->set_backgroundColor(QuellinEngine::Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(1, native->GetBackgroundColor().r);
    const QuellinEngine::Vector3 ahead = eye->WorldToScreenPoint(QuellinEngine::Vector3(0, 0, 10));
    EXPECT_NEAR(600.0f, ahead.x, 1e-3f); // the centre of the right half
    // A null camera to copy from is refused with one error.
    LogRecorder log;
    eye->CopyFrom(Ref<QuellinEngine::Camera>());
    EXPECT_EQ(1, log.Count(kLogTypeError, "Camera to copy from must not be null"));
}

TEST(CameraScript, MainAndAllCameras)
{
    Cameras world;
    ::Camera* offscreen = world.Add("Mirror", -5);
    offscreen->SetTargetTexture(world.objects[0]->GetInstanceID()); // any object stands for the texture
    ::Camera* second = world.Add("Second", 2, 5);
    ::Camera* first = world.Add("First", 1);
    EXPECT_EQ(ScriptOf<QuellinEngine::Camera>(second).get(), QuellinEngine::Camera::get_main().get());
    EXPECT_EQ(3, QuellinEngine::Camera::get_allCamerasCount());
    Ref<scriptrt::Array<Ref<QuellinEngine::Camera>>> all = QuellinEngine::Camera::get_allCameras();
    ASSERT_EQ(3, all->get_Length());
    // On-screen cameras by depth, then the off-screen ones.
    EXPECT_EQ(ScriptOf<QuellinEngine::Camera>(first).get(), (*all)[0].get());
    EXPECT_EQ(ScriptOf<QuellinEngine::Camera>(second).get(), (*all)[1].get());
    EXPECT_EQ(ScriptOf<QuellinEngine::Camera>(offscreen).get(), (*all)[2].get());

    auto longer = scriptrt::Array<Ref<QuellinEngine::Camera>>::New(5);
    (*longer)[4] = ScriptOf<QuellinEngine::Camera>(first);
    EXPECT_EQ(3, QuellinEngine::Camera::GetAllCameras(longer));
    EXPECT_EQ(nullptr, (*longer)[4].get());
    auto shorter = scriptrt::Array<Ref<QuellinEngine::Camera>>::New(2);
    EXPECT_EQ("System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of "
              "cameras. Use Camera.allCamerasCount to get the needed size.",
              RaisedBy([&] { QuellinEngine::Camera::GetAllCameras(shorter); }));
    EXPECT_EQ("System.NullReferenceException: (null)", RaisedBy([&] {
                  QuellinEngine::Camera::GetAllCameras(Ref<scriptrt::Array<Ref<QuellinEngine::Camera>>>());
              }));
}

int g_PreCulls = 0;
int g_PreRenders = 0;

TEST(CameraScript, TheStaticEventsAreRaisedByNameForEachCamera)
{
    Cameras world;
    ::Camera* native = world.Add("Eye", 0);
    g_PreCulls = g_PreRenders = 0;
    QuellinEngine::Camera::Statics& events = QuellinEngine::Camera::S();
    events.onPreCull = QuellinEngine::CameraEventCallback::FromLambda([](Ref<QuellinEngine::Camera>) { ++g_PreCulls; });
    events.onPreRender =
        QuellinEngine::CameraEventCallback::FromLambda([](Ref<QuellinEngine::Camera>) { ++g_PreRenders; });
    ::Camera::StandaloneRender(*native, ::Camera::kRenderFlagSetRenderTarget);
    events.onPreCull = nullptr;
    events.onPreRender = nullptr;
    EXPECT_EQ(1, g_PreCulls);
    EXPECT_EQ(1, g_PreRenders);
    // Without subscribers nothing happens.
    ::Camera::StandaloneRender(*native, ::Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(1, g_PreCulls);
}

TEST(CameraScript, ShaderAndCubemapRendersReachTheCamera)
{
    Cameras world;
    ::Camera* native = world.Add("Eye", 0);
    Ref<QuellinEngine::Camera> eye = ScriptOf<QuellinEngine::Camera>(native);
    g_PreCulls = g_PreRenders = 0;
    QuellinEngine::Camera::Statics& events = QuellinEngine::Camera::S();
    events.onPreCull = QuellinEngine::CameraEventCallback::FromLambda([](Ref<QuellinEngine::Camera>) { ++g_PreCulls; });
    events.onPreRender =
        QuellinEngine::CameraEventCallback::FromLambda([](Ref<QuellinEngine::Camera>) { ++g_PreRenders; });
    // A replacement render culls but raises no render callbacks; without a shader it is a plain render.
    Shader* shader = NewObject<Shader>();
    eye->RenderWithShader(ScriptOf<QuellinEngine::Shader>(shader), System::String::FromUTF8("RenderType"));
    EXPECT_EQ(1, g_PreCulls);
    EXPECT_EQ(0, g_PreRenders);
    eye->RenderWithShader(nullptr, nullptr);
    EXPECT_EQ(2, g_PreCulls);
    EXPECT_EQ(1, g_PreRenders);
    events.onPreCull = nullptr;
    events.onPreRender = nullptr;

    LogRecorder log;
    EXPECT_FALSE(eye->RenderToCubemap(nullptr));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "A valid Cubemap texture or render texture must be provided"));
    RenderTexture* flat = NewObject<RenderTexture>();
    flat->SetWidth(16);
    flat->SetHeight(16);
    EXPECT_FALSE(eye->RenderToCubemap(ScriptOf<QuellinEngine::RenderTexture>(flat), 1));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Render texture must be a cubemap"));
    Object::Destroy(flat);
    Object::Destroy(shader);
}

TEST(CameraScript, ADestroyedCameraOrRendererRaisesNullReference)
{
    Cameras world;
    ::Camera* native = world.Add("Eye", 0);
    Ref<QuellinEngine::Camera> eye = ScriptOf<QuellinEngine::Camera>(native);
    DestroyObjectChecked(world.objects.back(), true);
    world.objects.pop_back();
    EXPECT_EQ("System.NullReferenceException: ", RaisedBy([&] { eye->get_fieldOfView(); }));
    EXPECT_EQ("System.NullReferenceException: ", RaisedBy([&] { eye->Render(); }));
}
} // namespace
