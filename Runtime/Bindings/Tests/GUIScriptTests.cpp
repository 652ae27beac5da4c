// QuellinEngine.GUITexture and GUILayer as script code uses them: colour and texture reach the
// element, the layer's hit test answers with the element's wrapper, and destroyed components raise
// null-reference errors.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/GUITexture.h"
#include "ScriptAPI/Texture2D.h"

using scriptrt::Ref;

namespace
{
template<class T>
Ref<T> ScriptOf(Object* native)
{
    return scriptrt::Cast<T>(Ref<System::Object>(WrapperOf(native)));
}

Component* Add(GameObject& go, const char* className)
{
    return AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

struct GUIWorld
{
    GUIWorld()
    {
        ClearGUIElementRegistry();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        SetCameraHooks(hooks);
        GameObject& eye = MakeGameObject("Eye");
        objects.push_back(&eye);
        camera = static_cast<::Camera*>(Add(eye, "Camera"));
        layer = static_cast<::GUILayer*>(Add(eye, "GUILayer"));
        GameObject& panel = MakeGameObject("Panel");
        objects.push_back(&panel);
        static_cast<Transform*>(panel.GetTransformComponent())->SetLocalPosition(Vector3f(0.25f, 0.25f, 0));
        static_cast<Transform*>(panel.GetTransformComponent())->SetLocalScale(Vector3f(0.5f, 0.5f, 1));
        element = static_cast<::GUITexture*>(Add(panel, "GUITexture"));
    }
    ~GUIWorld()
    {
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        ClearGUIElementRegistry();
        SetCameraHooks(CameraHooks());
    }
    void Render()
    {
        if (GetGlobalShaderState() == nullptr)
            GlobalShaderState::Create();
        GUILayer::RenderGUILayer(camera->GetCullingMask(), *GetGlobalShaderState(), camera->GetScreenViewportRect());
    }
    std::vector<GameObject*> objects;
    ::Camera* camera = nullptr;
    ::GUILayer* layer = nullptr;
    ::GUITexture* element = nullptr;
};
} // namespace

TEST(GUIScript, ColourAndTextureReachTheElement)
{
    GUIWorld world;
    Ref<QuellinEngine::GUITexture> script = ScriptOf<QuellinEngine::GUITexture>(world.element);
    ASSERT_NE(script, nullptr);
    EXPECT_FLOAT_EQ(script->get_color().r, 0.5f); // the reset grey
    script->set_color(QuellinEngine::Color(1, 0.25f, 0, 0.75f));
    EXPECT_FLOAT_EQ(world.element->GetColor().g, 0.25f);
    EXPECT_FLOAT_EQ(script->get_color().a, 0.75f);

    EXPECT_EQ(script->get_texture(), nullptr);
    ::Texture2D* native = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
    Ref<QuellinEngine::Texture2D> texture = ScriptOf<QuellinEngine::Texture2D>(native);
    script->set_texture(texture);
    EXPECT_EQ(world.element->GetTexture(), native);
    EXPECT_EQ(script->get_texture().get(), texture.get());
    script->set_texture(nullptr);
    EXPECT_EQ(world.element->GetTexture(), nullptr);
    Object::Destroy(native);
}

TEST(GUIScript, HitTestAnswersWithTheElementsWrapper)
{
    GUIWorld world;
    Ref<QuellinEngine::GUILayer> layer = ScriptOf<QuellinEngine::GUILayer>(world.layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->HitTest(QuellinEngine::Vector3(100, 100, 0)), nullptr); // not rendered yet
    world.Render();
    Ref<QuellinEngine::GUIElement> hit = layer->HitTest(QuellinEngine::Vector3(100, 100, 5));
    EXPECT_EQ(hit.get(), ScriptOf<QuellinEngine::GUITexture>(world.element).get());
    EXPECT_EQ(layer->HitTest(QuellinEngine::Vector3(700, 500, 0)), nullptr);
}

TEST(GUIScript, DestroyedComponentsRaiseNullReference)
{
    GUIWorld world;
    Ref<QuellinEngine::GUITexture> element = ScriptOf<QuellinEngine::GUITexture>(world.element);
    Ref<QuellinEngine::GUILayer> layer = ScriptOf<QuellinEngine::GUILayer>(world.layer);
    for (GameObject* go : world.objects)
        DestroyObjectChecked(go, true);
    world.objects.clear();
    EXPECT_EQ("System.NullReferenceException: ", RaisedBy([&] { element->get_color(); }));
    EXPECT_EQ("System.NullReferenceException: ", RaisedBy([&] { element->set_texture(nullptr); }));
    EXPECT_EQ("System.NullReferenceException: ", RaisedBy([&] { layer->HitTest(QuellinEngine::Vector3(1, 1, 0)); }));
}

TEST(GUIScript, DrawTextureReachesTheScreenTextureDraw)
{
    // The record crosses to the engine intact: a null texture gets the draw's own message, from each
    // overload.
    LogRecorder log;
    const QuellinEngine::Rect rect(0, 0, 32, 32);
    QuellinEngine::Graphics::DrawTexture(rect, nullptr);
    QuellinEngine::Graphics::DrawTexture(rect, nullptr, 1, 2, 3, 4);
    QuellinEngine::Graphics::DrawTexture(rect, nullptr, QuellinEngine::Rect(0, 0, 1, 1), 0, 0, 0, 0,
                                         QuellinEngine::Color(1, 1, 1, 1), nullptr, 0);
    EXPECT_EQ(log.Count(kLogTypeError, "DrawGUITexture: texture is null"), 3u);

    // Texture, material and pass arrive in their places: a pass the material lacks is named.
    ::Texture2D* texture = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
    ::Material* plain = ::Material::CreateEmpty(0, kMemMaterial);
    plain->SetName("Plain");
    QuellinEngine::Graphics::DrawTexture(rect, ScriptOf<QuellinEngine::Texture2D>(texture), 0, 0, 0, 0,
                                         ScriptOf<QuellinEngine::Material>(plain), 7);
    EXPECT_EQ(log.Count(kLogTypeError, "Invalid pass number (7) for Graphics.DrawTexture. Material=Plain, npasses=0"),
              1u);
    Object::Destroy(plain);
    Object::Destroy(texture);
}
