// QuellinEngine.CullingGroup as script code sees it: disposal (explicit and by the finaliser),
// the by-name SendEvents, and a group whose script object hears its spheres enter and leave a
// camera's view while the camera is culled.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/CullingGroupBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroups/CullingGroup.h"
#include "Runtime/Camera/CullingGroups/CullingGroupManager.h"
#include "ScriptAPI/CullingGroup.h"
#include "scriptrt/GC.h"

using QuellinEngine::CullingGroupStateEvent;
using scriptrt::Ref;
using ScriptGroup = QuellinEngine::CullingGroup;

namespace
{
const char* kNotDisposed = "Culling group was not disposed. You have to call Dispose explicitly from the main thread. "
                           "This will likely result in a crash.";

struct Heard
{
    int32_t index;
    int previous;
    int current;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> s_Heard;

// A native group, registered, with its script object.
Ref<ScriptGroup> MakeScriptGroup(CullingGroup*& native)
{
    native = new CullingGroup();
    native->SetEnabled(true);
    Ref<ScriptGroup> group = ScriptGroup::New();
    AttachCullingGroupToScript(Engine(group.get()), native);
    return group;
}

void Listen(const Ref<ScriptGroup>& group)
{
    s_Heard.clear();
    group->SetStateCallback(scriptrt::Lambda([](CullingGroupStateEvent e) {
        s_Heard.push_back(Heard{e.index, e.previousState, e.currentState});
    }));
}
} // namespace

TEST(CullingGroupScript, DisposeFreesTheNativeGroupOnce)
{
    const size_t registered = GetRegisteredCullingGroups().size();
    const uint32_t handles = scriptrt::GCHandleCount();
    CullingGroup* native = nullptr;
    Ref<ScriptGroup> group = MakeScriptGroup(native);
    EXPECT_EQ(group->GetNativePtr(), native);
    EXPECT_EQ(GetRegisteredCullingGroups().size(), registered + 1);
    EXPECT_EQ(scriptrt::GCHandleCount(), handles + 1);

    LogRecorder log;
    group->Dispose();
    EXPECT_EQ(group->GetNativePtr(), nullptr);
    EXPECT_EQ(GetRegisteredCullingGroups().size(), registered);
    EXPECT_EQ(scriptrt::GCHandleCount(), handles); // the group's handle on its object went with it
    group->Dispose();
    // The finaliser of a disposed group reports nothing.
    group->Finalize();
    EXPECT_EQ(log.Count(kLogTypeError, kNotDisposed), 0u);
}

TEST(CullingGroupScript, AnUndisposedGroupIsFreedByItsFinaliserWithAnError)
{
    const size_t registered = GetRegisteredCullingGroups().size();
    CullingGroup* native = nullptr;
    Ref<ScriptGroup> group = MakeScriptGroup(native);
    LogRecorder log;
    group->Finalize();
    EXPECT_EQ(log.Count(kLogTypeError, kNotDisposed), 1u);
    EXPECT_EQ(group->GetNativePtr(), nullptr);
    EXPECT_EQ(GetRegisteredCullingGroups().size(), registered);
    group->Dispose(); // nothing left to free
    EXPECT_EQ(log.Count(kLogTypeError, kNotDisposed), 1u);
}

TEST(CullingGroupScript, SendEventsDeliversEachRecordToTheCallback)
{
    Ref<ScriptGroup> group = ScriptGroup::New();
    CullingGroupStateChange records[3] = {{4, 0x00, 0x81, {}}, {9, 0x81, 0x82, {}}, {2, 0x81, 0x01, {}}};
    const intptr_t address = reinterpret_cast<intptr_t>(records);

    EXPECT_EQ(RaisedBy([&] { ScriptGroup::SendEvents(nullptr, address, 3); }).rfind("System.NullReferenceException", 0),
              0u);
    EXPECT_EQ(RaisedBy([&] { ScriptGroup::SendEvents(group, address, 3); }), ""); // nobody listens

    Listen(group);
    ScriptGroup::SendEvents(group, address, 0);
    ScriptGroup::SendEvents(group, address, -1);
    EXPECT_TRUE(s_Heard.empty());
    ScriptGroup::SendEvents(group, address, 3);
    EXPECT_EQ(s_Heard, (std::vector<Heard>{{4, 0x00, 0x81}, {9, 0x81, 0x82}, {2, 0x81, 0x01}}));

    // A subscriber that unsubscribes during a batch makes the next record raise.
    s_Heard.clear();
    static Ref<ScriptGroup>* s_Group;
    s_Group = &group;
    group->SetStateCallback(scriptrt::Lambda([](CullingGroupStateEvent e) {
        s_Heard.push_back(Heard{e.index, e.previousState, e.currentState});
        (*s_Group)->SetStateCallback(nullptr);
    }));
    EXPECT_NE(RaisedBy([&] { ScriptGroup::SendEvents(group, address, 3); }).find("NullReferenceException"),
              std::string::npos);
    EXPECT_EQ(s_Heard.size(), 1u);
}

namespace
{
// A camera at the origin looking along +z, and a script-owned group of two spheres targeting it.
struct WatchedCamera
{
    WatchedCamera()
    {
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        SetCameraHooks(hooks);
        go = &MakeGameObject("Eye");
        camera = static_cast<::Camera*>(AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("Camera")));
        group = MakeScriptGroup(native);
        native->SetBoundingSpheres(spheres, 2);
        native->SetTargetCamera(camera->GetInstanceID());
    }
    ~WatchedCamera()
    {
        group->Dispose();
        DestroyGameObject(*go);
        SetCameraHooks(CameraHooks());
    }
    void Cull()
    {
        CullResults results;
        ::Camera::CullForRender(*camera, results, 0);
        ASSERT_TRUE(results.IsCulled());
    }
    GameObject* go = nullptr;
    ::Camera* camera = nullptr;
    CullingGroup* native = nullptr;
    Ref<ScriptGroup> group;
    CullingGroupSphere spheres[2] = {{Vector3f(0, 0, 10), 1}, {Vector3f(0, 0, -10), 1}};
};
} // namespace

TEST(CullingGroupScript, ScriptHearsSpheresEnterAndLeaveTheCamerasView)
{
    ASSERT_EQ(GetCullingGroupEventSender(), &SendCullingGroupEventsToScript);
    WatchedCamera world;
    Listen(world.group);
    world.Cull();
    EXPECT_EQ(s_Heard, (std::vector<Heard>{{0, 0x00, 0x80}}));

    // The first sphere goes behind the camera, the second comes into view: the newly visible one
    // is heard first.
    world.spheres[0].position = Vector3f(0, 0, -20);
    world.spheres[1].position = Vector3f(2, 0, 30);
    s_Heard.clear();
    world.Cull();
    EXPECT_EQ(s_Heard, (std::vector<Heard>{{1, 0x00, 0x80}, {0, 0x80, 0x00}}));

    s_Heard.clear();
    world.Cull();
    EXPECT_TRUE(s_Heard.empty());
}

TEST(CullingGroupScript, ACallbackThatThrowsIsLoggedAndCullingGoesOn)
{
    WatchedCamera world;
    world.group->SetStateCallback(
        scriptrt::Lambda([](CullingGroupStateEvent) { scriptrt::Throw(System::InvalidOperationException::New()); }));
    LogRecorder log;
    world.Cull();
    EXPECT_EQ(log.Count("InvalidOperationException"), 1u);
    // The changes were reported (once) all the same.
    EXPECT_EQ(world.native->GetPreviousState(0), 0x80);
}

TEST(CullingGroupScript, AGroupDisposedWhileHearingIsNotReportedAgain)
{
    WatchedCamera world;
    world.spheres[1].position = Vector3f(0, 0, 20); // both visible: one batch, then an empty one
    static Ref<ScriptGroup>* s_Group;
    s_Group = &world.group;
    static int s_Calls;
    s_Calls = 0;
    world.group->SetStateCallback(scriptrt::Lambda([](CullingGroupStateEvent) {
        ++s_Calls;
        (*s_Group)->Dispose();
    }));
    world.Cull(); // the rest of the batch still reaches the script; the empty batch does not
    EXPECT_EQ(s_Calls, 2);
    EXPECT_EQ(world.group->GetNativePtr(), nullptr);
}
