// QuellinEngine.SendMouseEvents over cameras, a 3D collider, a 2D collider and a GUI-layer element:
// frame sequences of the pointer and button 0 to the mouse messages the objects' scripts receive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/Physics2DTestScope.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/SendMouseEvents.h"
#include "scriptrt/Reflect.h"

namespace MouseEventsTest
{
// Every mouse message it receives goes to the test's log as "<id> <message>".
std::vector<std::string> g_Messages;

class Receiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Receiver, QuellinEngine::CodeBehaviour);

public:
    int32_t id;
    void Record(const char* message) { g_Messages.push_back(std::to_string(id) + " " + message); }
    void OnMouseDown() { Record("Down"); }
    void OnMouseUpAsButton() { Record("UpAsButton"); }
    void OnMouseUp() { Record("Up"); }
    void OnMouseDrag() { Record("Drag"); }
    void OnMouseEnter() { Record("Enter"); }
    void OnMouseOver() { Record("Over"); }
    void OnMouseExit() { Record("Exit"); }
};
} // namespace MouseEventsTest

SCRIPT_REFLECT(MouseEventsTest::Receiver, "MouseEventsTest", SCRIPT_FIELD(id), SCRIPT_METHOD(OnMouseDown),
               SCRIPT_METHOD(OnMouseUpAsButton), SCRIPT_METHOD(OnMouseUp), SCRIPT_METHOD(OnMouseDrag),
               SCRIPT_METHOD(OnMouseEnter), SCRIPT_METHOD(OnMouseOver), SCRIPT_METHOD(OnMouseExit));

namespace
{
using MouseEventsTest::g_Messages;
using QuellinEngine::SendMouseEvents;
using Messages = std::vector<std::string>;

Component* Add(GameObject& go, const char* className)
{
    return AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

enum : int32_t
{
    kCrate = 1, // a 3D box at the screen's centre, 10 m ahead
    kFlag = 2,  // a 2D square to the right of it, at the same depth
    kPanel = 3, // a GUI texture in the lower left
};
// Pointer positions (pixels, origin bottom left) over each, and over nothing.
const Vector2f kOverCrate(400, 300);
const Vector2f kOverFlag(556, 300);
const Vector2f kOverPanel(100, 100);
const Vector2f kOverNothing(700, 550);

// The scene: camera "Eye" at the origin looking along +z on an 800 x 600 screen, with a GUI
// layer; the three objects with receivers; an input manager whose pointer the test moves.
class MouseEventsScript : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Messages.clear();
        ClearGUIElementRegistry();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        hooks.fireScriptEvent = &FireCameraScriptEvent;
        SetCameraHooks(hooks);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);

        eye = AddCamera("Eye", 0);
        Add(eye->GetGameObject(), "GUILayer");
        crate = &Place("Crate", Vector3f(0, 0, 10), kCrate);
        Add(*crate, "BoxCollider");
        flag = &Place("Flag", Vector3f(3, 0, 10), kFlag);
        const Vector2f square[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        AddPolygonCollider2D(*flag, square, 4);
        panel = &Place("Panel", Vector3f(0.25f, 0.25f, 0), kPanel);
        static_cast<Transform*>(panel->GetTransformComponent())->SetLocalScale(Vector3f(0.5f, 0.5f, 1));
        Add(*panel, "GUITexture");
        // Clear whatever an earlier test left pressed or hovered.
        Frame(kOverNothing, false);
        g_Messages.clear();
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            if (go != nullptr)
                DestroyObjectChecked(go, true);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(input);
        ClearGUIElementRegistry();
        SetCameraHooks(CameraHooks());
    }

    ::Camera* AddCamera(const char* name, float depth)
    {
        GameObject& go = MakeGameObject(name);
        objects.push_back(&go);
        auto* camera = static_cast<::Camera*>(Add(go, "Camera"));
        camera->SetDepth(depth);
        return camera;
    }
    GameObject& Place(const char* name, const Vector3f& position, int32_t id)
    {
        GameObject& go = MakeGameObject(name);
        objects.push_back(&go);
        static_cast<Transform*>(go.GetTransformComponent())->SetLocalPosition(position);
        ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "MouseEventsTest", "Receiver");
        EXPECT_NE(klass, nullptr);
        auto* receiver = reinterpret_cast<MouseEventsTest::Receiver*>(
            AddComponentFromScript(go, ScriptingClassGetTypeObject(klass)));
        receiver->id = id;
        return go;
    }

    // One frame: the pointer at `at`, button 0 held or not (down and up bits follow from the
    // previous frame), the GUI layers drawn, the dispatch, then the input's end of frame. The
    // messages of that frame.
    Messages Frame(const Vector2f& at, bool held, bool guiUsedMouse = false)
    {
        g_Messages.clear();
        input->SetMousePosition(at);
        input->SetKeyState(kKeyCodeMouse0, held);
        if (GetGlobalShaderState() == nullptr)
            GlobalShaderState::Create();
        GUILayer::RenderGUILayer(eye->GetCullingMask(), *GetGlobalShaderState(), eye->GetScreenViewportRect());
        if (guiUsedMouse)
            SendMouseEvents::SetMouseMoved();
        SendMouseEvents::DoSendMouseEvents(1);
        input->EndFrame();
        return g_Messages;
    }

    Physics2DTestScope physics2D;
    InputManager* input = nullptr;
    ::Camera* eye = nullptr;
    GameObject* crate = nullptr;
    GameObject* flag = nullptr;
    GameObject* panel = nullptr;
    std::vector<GameObject*> objects;
};

TEST_F(MouseEventsScript, PressAndReleaseOverTheSameObjectIsAClickOnEachKindOfHit)
{
    const struct
    {
        const char* kind;
        Vector2f at;
        int32_t id;
    } kinds[] = {{"3D", kOverCrate, kCrate}, {"2D", kOverFlag, kFlag}, {"GUI layer", kOverPanel, kPanel}};
    for (const auto& kind : kinds)
    {
        const std::string id = std::to_string(kind.id) + " ";
        EXPECT_EQ(Frame(kind.at, false), (Messages{id + "Enter", id + "Over"})) << kind.kind;
        EXPECT_EQ(Frame(kind.at, true), (Messages{id + "Down", id + "Over"})) << kind.kind;
        EXPECT_EQ(Frame(kind.at, true), (Messages{id + "Drag", id + "Over"})) << kind.kind;
        EXPECT_EQ(Frame(kind.at, false), (Messages{id + "UpAsButton", id + "Up", id + "Over"})) << kind.kind;
        EXPECT_EQ(Frame(kOverNothing, false), (Messages{id + "Exit"})) << kind.kind;
    }
}

TEST_F(MouseEventsScript, DragOffAndReleaseElsewhereIsNoClick)
{
    Frame(kOverCrate, true);
    // Dragged off: the drag stays with the crate, and it hears one exit.
    EXPECT_EQ(Frame(kOverNothing, true), (Messages{"1 Drag", "1 Exit"}));
    EXPECT_EQ(Frame(kOverNothing, true), (Messages{"1 Drag"}));
    // Released over the flag (another slot): the crate hears only the release.
    EXPECT_EQ(Frame(kOverFlag, false), (Messages{"1 Up", "2 Enter", "2 Over"}));
}

TEST_F(MouseEventsScript, AFrameInWhichTheGUIUsedTheMouseTestsNoCamera)
{
    Frame(kOverCrate, true);
    // Every slot is empty that frame: the crate is left, and the release is no click.
    EXPECT_EQ(Frame(kOverCrate, false, true), (Messages{"1 Up", "1 Exit"}));
    // The flag is cleared at the end of the dispatch: the next frame sees the crate again.
    EXPECT_EQ(Frame(kOverCrate, false), (Messages{"1 Enter", "1 Over"}));
}

TEST_F(MouseEventsScript, ALaterCameraKeepsOrReplacesAnEarlierHitByItsClearFlags)
{
    // A second camera drawn after the first that sees nothing on the crate's layer.
    ::Camera* overlay = AddCamera("Overlay", 1);
    overlay->SetCullingMask(1u << 5);
    const struct
    {
        uint32_t clearFlags;
        Messages expected;
    } cases[] = {
        {3, {"1 Enter", "1 Over"}}, // depth only: the first camera's hit stays
        {4, {"1 Enter", "1 Over"}}, // nothing
        {2, {}},                    // a solid colour hides what the first camera saw
        {1, {}},                    // so does a sky box
    };
    for (const auto& c : cases)
    {
        overlay->SetClearFlags(c.clearFlags);
        EXPECT_EQ(Frame(kOverCrate, false), c.expected) << c.clearFlags;
        Frame(kOverNothing, false);
    }
}

TEST_F(MouseEventsScript, EventMaskZeroStillHitsTheGUILayer)
{
    eye->SetEventMask(0);
    EXPECT_EQ(Frame(kOverCrate, false), Messages{});
    EXPECT_EQ(Frame(kOverPanel, false), (Messages{"3 Enter", "3 Over"}));
}

TEST_F(MouseEventsScript, ARayAlongTheScreenPlaneTestsToInfinity)
{
    // An orthographic camera turned to look along +x: its rays have z 0, so the distance is not
    // limited by its 1 m clip range, and a box 50 m away is hit.
    eye->SetEventMask(0);
    ::Camera* side = AddCamera("Side", 1);
    side->SetOrthographic(true);
    side->SetNear(0.0f);
    side->SetFar(1.0f);
    side->SetClearFlags(3);
    static_cast<Transform*>(side->GetGameObject().GetTransformComponent())
        ->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    GameObject& far = Place("Far", Vector3f(50, 0, 0), 9);
    Add(far, "BoxCollider");
    EXPECT_EQ(Frame(Vector2f(400, 300), false), (Messages{"9 Enter", "9 Over"}));
}

TEST_F(MouseEventsScript, RenderTextureCamerasNeverTakePart)
{
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(800);
    target->SetHeight(600);
    eye->SetTargetTexture(target->GetInstanceID());
    EXPECT_EQ(Frame(kOverCrate, false), Messages{});
    // Only the skip keeps it out: asked not to skip, the same camera finds the crate.
    g_Messages.clear();
    SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ(g_Messages, (Messages{"1 Enter", "1 Over"}));
    eye->SetTargetTexture(0);
    Object::Destroy(target);
}

TEST_F(MouseEventsScript, DestroyedTargetsReceiveNothing)
{
    Frame(kOverCrate, true);
    DestroyObjectChecked(crate, true);
    objects[1] = nullptr;
    EXPECT_EQ(Frame(kOverCrate, true), Messages{});
    EXPECT_EQ(Frame(kOverCrate, false), Messages{});
}

// The dispatch reads a camera in one engine call; what it answers must be what the camera's
// getters, its screen ray and its GUI-layer query answer, read one by one as the dispatch read
// them before: for the pointer inside, outside and on each edge of the pixel rectangle, with and
// without a GUI layer, an event mask of 0, other clip planes, masks and clear flags, an
// orthographic camera moved and turned, and render-texture targets skipped, not skipped and
// destroyed.
TEST_F(MouseEventsScript, TheCameraReadAnswersWhatTheCamerasGettersDo)
{
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(400);
    target->SetHeight(300);
    RenderTexture* gone =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t goneID = gone->GetInstanceID();
    Object::Destroy(gone);
    auto transformOf = [](::Camera* camera) {
        return static_cast<Transform*>(camera->GetGameObject().GetTransformComponent());
    };
    const struct
    {
        const char* what;
        bool guiLayer;
        std::function<void(::Camera*)> setUp;
        Vector2f pointer;
        int32_t skip;
    } cases[] = {
        {"centre", true, [](::Camera*) {}, Vector2f(400, 300), 1},
        {"no GUI layer", false, [](::Camera*) {}, Vector2f(400, 300), 1},
        {"left of a right half", true, [](::Camera* c) { c->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); },
         Vector2f(100, 300), 1},
        {"in a right half", false, [](::Camera* c) { c->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); },
         Vector2f(600, 300), 1},
        {"on the left edge", true, [](::Camera* c) { c->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); },
         Vector2f(400, 300), 1},
        {"on the right edge", true, [](::Camera*) {}, Vector2f(800, 300), 1},
        {"on the bottom edge", true, [](::Camera*) {}, Vector2f(400, 0), 1},
        {"on the top edge", true, [](::Camera*) {}, Vector2f(400, 600), 1},
        {"event mask 0", true, [](::Camera* c) { c->SetEventMask(0); }, Vector2f(400, 300), 1},
        {"clip planes, masks and clear flags", false,
         [](::Camera* c) {
             c->SetNear(2.0f);
             c->SetFar(50.0f);
             c->SetCullingMask(0x30);
             c->SetEventMask(0x11);
             c->SetClearFlags(2);
         },
         Vector2f(250, 150), 1},
        {"orthographic, moved and turned", false,
         [&](::Camera* c) {
             c->SetOrthographic(true);
             c->SetOrthographicSize(7.0f);
             transformOf(c)->SetLocalPosition(Vector3f(3, -1, 2));
             transformOf(c)->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f));
         },
         Vector2f(640, 90), 1},
        {"render texture, skipped", true, [&](::Camera* c) { c->SetTargetTexture(target->GetInstanceID()); },
         Vector2f(100, 100), 1},
        {"render texture, not skipped", true, [&](::Camera* c) { c->SetTargetTexture(target->GetInstanceID()); },
         Vector2f(100, 100), 0},
        {"destroyed render texture, skipped", true, [&](::Camera* c) { c->SetTargetTexture(goneID); },
         Vector2f(400, 300), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::Camera* native = AddCamera(c.what, 5);
        if (c.guiLayer)
            Add(native->GetGameObject(), "GUILayer");
        c.setUp(native);
        auto camera = scriptrt::Cast<QuellinEngine::Camera>(
            scriptrt::Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
        QuellinEngine::Vector3 mouse{c.pointer.x, c.pointer.y, 0};

        SendMouseEvents::CameraState state{};
        const int32_t read = SendMouseEvents::INTERNAL_CALL_ReadCamera(camera, mouse, c.skip, state);

        const QuellinEngine::Rect rect = camera->get_pixelRect();
        const bool skipped = c.skip != 0 && camera->get_targetTexture() != nullptr;
        const bool over = mouse.x >= rect.get_x() && mouse.x < rect.get_x() + rect.get_width() &&
                          mouse.y >= rect.get_y() && mouse.y < rect.get_y() + rect.get_height();
        if (skipped || !over)
        {
            EXPECT_EQ(read, 0);
            continue;
        }
        const bool layer = camera->GetComponent<QuellinEngine::GUILayer>() != nullptr;
        EXPECT_EQ(read, SendMouseEvents::kTakesPart | (layer ? SendMouseEvents::kMayHaveGUILayer : 0));
        EXPECT_EQ(state.eventMask, camera->get_eventMask());
        EXPECT_EQ(state.cullingMask, camera->get_cullingMask());
        EXPECT_EQ(state.clearFlags, camera->get_clearFlags());
        EXPECT_EQ(state.nearClipPlane, camera->get_nearClipPlane());
        EXPECT_EQ(state.farClipPlane, camera->get_farClipPlane());
        if (state.eventMask == 0)
            continue;
        const QuellinEngine::Ray ray = camera->ScreenPointToRay(mouse);
        EXPECT_EQ(std::memcmp(&state.ray, &ray, sizeof(ray)), 0);
    }
    Object::Destroy(target);
}
} // namespace
