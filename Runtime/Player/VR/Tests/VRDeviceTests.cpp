// The device over the test headset: its settings, eye textures, tracked nodes and cameras, pause
// rules and controller input.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/JoystickNames.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/VR/Tests/VRTestSupport.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRDeviceRegistry.h"
#include "Runtime/Player/VR/VREyeTextures.h"
#include "Runtime/Player/VR/VRModule.h"
#include "Runtime/Player/VR/VRNodeTracker.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/TestHeadset/TestHeadset.h"

namespace
{
int32_t CountEvents(int32_t code)
{
    int32_t count = 0;
    for (int32_t event : TestHeadset::GetRecord().events)
        count += event == code ? 1 : 0;
    return count;
}

// ---- Settings ------------------------------------------------------------------------------------

class VRDeviceSettings : public VRHeadsetTest
{
};

TEST_F(VRDeviceSettings, SetEnabledActsOnceForOneValue)
{
    VRDevice& device = StartHeadset();
    ASSERT_TRUE(device.IsActive());
    device.SetEnabled(false);
    device.SetEnabled(false);
    EXPECT_FALSE(device.IsActive());
    EXPECT_EQ(CountEvents(8), 1); // rendering stopped once
    device.SetEnabled(true);
    device.SetEnabled(true);
    EXPECT_TRUE(device.IsActive());
    EXPECT_EQ(CountEvents(7), 2); // started by StartHeadset, then once more
}

TEST_F(VRDeviceSettings, RenderScaleIsStoredAsGivenAndClampedForTheEyeTextures)
{
    VRDevice& device = StartHeadset();
    struct Case
    {
        float scale;
        int32_t eyeSize;
    };
    for (const Case& c : {Case{20.0f, 1600}, Case{0.001f, 2}, Case{0.5f, 80}})
    {
        device.SetRenderScale(c.scale);
        EXPECT_FLOAT_EQ(device.GetRenderScale(), c.scale);
        device.BeforeRender();
        EXPECT_EQ(device.GetEyeTextureWidth(), c.eyeSize) << c.scale;
        const VREyeTextureSet* set = device.GetEyeTextures()->GetCurrentSet();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->textures[0]->GetWidth(), c.eyeSize) << c.scale;
    }
}

TEST_F(VRDeviceSettings, AScaleWithoutMemoryIsRefusedWithTheWarning)
{
    VRDevice& device = StartHeadset();
    device.SetRenderScale(0.5f);
    LogRecorder log;
    device.SetRenderScale(1.0e7f);
    EXPECT_FLOAT_EQ(device.GetRenderScale(), 0.5f);
    EXPECT_EQ(log.Count(kLogTypeWarning, "The Requested Render Scale: 10000000.000000, is too large. Not enough memory "
                                         "to allocate Eye Textures. VRSettings.renderScale reverted to 0.500000."),
              1u);
}

TEST_F(VRDeviceSettings, ViewportScaleIsClampedToZeroToOne)
{
    VRDevice& device = StartHeadset();
    for (const float* c : {(const float[]){1.5f, 1.0f}, (const float[]){-1.0f, 0.0f}, (const float[]){0.25f, 0.25f}})
    {
        device.SetRenderViewportScale(c[0]);
        EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), c[1]);
    }
}

TEST_F(VRDeviceSettings, EyeViewportFollowsTheLayoutAndTheMode)
{
    const Rectf camera(0.25f, 0.0f, 0.5f, 1.0f);
    const float none[4] = {};
    const float override[4] = {0.1f, 0.2f, 0.4f, 0.8f};
    struct Case
    {
        bool doubleWide;
        int32_t eye;
        int32_t mode;
        bool useOverride;
        Rectf expected;
    };
    const Case cases[] = {
        {false, 0, 0, false, Rectf(0.125f, 0.0f, 0.25f, 0.5f)},
        {true, 0, 0, false, Rectf(0.0625f, 0.0f, 0.125f, 0.5f)},
        {true, 1, 0, false, Rectf(0.5625f, 0.0f, 0.125f, 0.5f)},
        {true, 1, 1, false, Rectf(0.125f, 0.0f, 0.25f, 0.5f)},
        {false, 1, 0, true, Rectf(0.1f, 0.2f, 0.2f, 0.4f)},
    };
    for (const Case& c : cases)
    {
        const Rectf r = VRDevice::ComputeEyeViewport(camera, 0.5f, c.doubleWide, c.eye, c.mode, c.useOverride,
                                                     c.useOverride ? override : none);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST_F(VRDeviceSettings, TheMirrorSourceIsCroppedAboutItsCentre)
{
    const Rectf wide = VRDevice::CropMirrorSource(Rectf(0.0f, 0.0f, 1.0f, 1.0f), 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(wide.x, 0.0f);
    EXPECT_FLOAT_EQ(wide.y, 0.25f);
    EXPECT_FLOAT_EQ(wide.height, 0.5f);
    const Rectf tall = VRDevice::CropMirrorSource(Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(tall.x, 0.125f);
    EXPECT_FLOAT_EQ(tall.width, 0.25f);
    EXPECT_FLOAT_EQ(tall.height, 0.5f);
}

// ---- Eye textures ------------------------------------------------------------------------------

struct EyeTextureCase
{
    const char* name;
    int32_t engineLayout;
    int32_t accepted;
    bool staging;
    std::vector<std::string> setNames; // set 1's textures
    int32_t setWidth;
    int32_t setSamples;
    bool usesStaging;
    int32_t stagingWidth;
};

class VREyeTextureLayouts : public testing::TestWithParam<EyeTextureCase>
{
};

TEST_P(VREyeTextureLayouts, NamesSizesSamplesAndTheFrameSet)
{
    const EyeTextureCase& c = GetParam();
    VREyeTextureManager::Config config;
    config.engineLayout = c.engineLayout;
    config.acceptedLayouts = c.accepted;
    config.staging = c.staging;
    config.eyeWidth = 300;
    config.eyeHeight = 200;
    config.setCount = 3;
    config.samples = 4;
    VREyeTextureManager manager;
    ASSERT_TRUE(manager.Create(config));
    ASSERT_EQ(manager.GetSets().size(), 3u);
    const VREyeTextureSet& set = manager.GetSets()[1];
    std::vector<std::string> names;
    for (RenderTexture* texture : set.textures)
        if (texture != nullptr)
        {
            names.push_back(texture->GetName());
            EXPECT_EQ(texture->GetWidth(), c.setWidth);
            EXPECT_EQ(texture->GetHeight(), 200);
            EXPECT_EQ(texture->GetAntiAliasing(), c.setSamples);
            EXPECT_EQ(texture->GetHideFlags(), 61u);
            EXPECT_TRUE(texture->IsEyeTexture());
            EXPECT_EQ(texture->GetDimension(), set.layout == kVRLayoutArray ? kTexDim2DArray : kTexDim2D);
        }
    EXPECT_EQ(names, c.setNames);
    EXPECT_EQ(manager.UsesStaging(), c.usesStaging);
    if (c.usesStaging)
    {
        RenderTexture* staging = manager.GetStaging().textures[0];
        ASSERT_NE(staging, nullptr);
        EXPECT_EQ(staging->GetWidth(), c.stagingWidth);
        EXPECT_EQ(staging->GetAntiAliasing(), 4);
        // What the eyes render into is the staging pair, whatever the frame.
        manager.SelectFrame(5);
        EXPECT_EQ(manager.GetRenderTarget(0), staging);
    }
    for (uint32_t frame : {0u, 1u, 2u, 3u, 7u})
    {
        manager.SelectFrame(frame);
        EXPECT_EQ(manager.GetCurrentSetIndex(), int32_t(frame % 3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VREyeTextureLayouts,
    testing::Values(
        EyeTextureCase{"Separate", 1, 1, false, {"RTEyeTextureLeft1", "RTEyeTextureRight1"}, 300, 4, false, 0},
        // Twice 300, rounded up to a multiple of 256.
        EyeTextureCase{"DoubleWide", 2, 3, false, {"RTEyeTextureDoubleWide1"}, 768, 4, false, 0},
        EyeTextureCase{"Array", 4, 4, false, {"RTEyeTextureArray1"}, 300, 4, false, 0},
        EyeTextureCase{
            "DoubleWideIntoSeparate", 2, 1, false, {"RTEyeTextureLeft1", "RTEyeTextureRight1"}, 300, 1, true, 768},
        EyeTextureCase{"SeparateIntoDoubleWide", 1, 2, false, {"RTEyeTextureDoubleWide1"}, 768, 1, true, 300},
        EyeTextureCase{"StagingFlag", 1, 1, true, {"RTEyeTextureLeft1", "RTEyeTextureRight1"}, 300, 1, true, 300}),
    [](const testing::TestParamInfo<EyeTextureCase>& info) { return std::string(info.param.name); });

TEST(VREyeTextureManager, RulesOfSizeAndLayout)
{
    EXPECT_EQ(VREyeTextureManager::DoubleWideWidth(160), 512);
    EXPECT_EQ(VREyeTextureManager::DoubleWideWidth(128), 256);
    EXPECT_EQ(VREyeTextureManager::DoubleWideWidth(129), 512);
    EXPECT_EQ(VREyeTextureManager::ScaledSize(160, 1.5f), 240);
    EXPECT_EQ(VREyeTextureManager::ScaledSize(3, 0.5f), 2);
    EXPECT_FLOAT_EQ(VREyeTextureManager::ClampScale(20.0f), 10.0f);
    EXPECT_FLOAT_EQ(VREyeTextureManager::ClampScale(0.001f), 0.01f);
    EXPECT_EQ(VREyeTextureManager::EngineLayout(0, true, true), 1);
    EXPECT_EQ(VREyeTextureManager::EngineLayout(1, true, true), 2);
    EXPECT_EQ(VREyeTextureManager::EngineLayout(1, false, true), 1);
    EXPECT_EQ(VREyeTextureManager::EngineLayout(2, true, true), 4);
    EXPECT_EQ(VREyeTextureManager::EngineLayout(2, true, false), 1);
    EXPECT_LE(VREyeTextureManager::MemoryNeed(100000000u, 100000000u, 1.0f, 0, 2, 1), 0);
    EXPECT_GT(VREyeTextureManager::MemoryNeed(160u, 160u, 1.0f, 0, 2, 4), 0);
}

class VRDeviceEyeTextures : public VRHeadsetTest
{
};

TEST_F(VRDeviceEyeTextures, ARebuildRequestRebuildsOnceInTheNextBeforeRender)
{
    VRDevice& device = StartHeadset();
    auto firstTexture = [&] { return device.GetEyeTextures()->GetSets()[0].textures[0]->GetInstanceID(); };
    const int32_t before = firstTexture();
    device.BeforeRender();
    EXPECT_EQ(firstTexture(), before);
    GetVRPluginInterface().RequestActiveDeviceEyeTextureRebuild();
    EXPECT_EQ(firstTexture(), before);
    device.BeforeRender();
    const int32_t rebuilt = firstTexture();
    EXPECT_NE(rebuilt, before);
    device.BeforeRender();
    EXPECT_EQ(firstTexture(), rebuilt);
}

TEST_F(VRDeviceEyeTextures, EachFrameSubmitsBothEyesOfItsSet)
{
    VRDevice& device = StartHeadset();
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeforeRender();
        device.EndFrame();
        device.Present();
    }
    const auto& submissions = TestHeadset::GetRecord().submissions;
    ASSERT_EQ(submissions.size(), 6u);
    for (size_t i = 0; i < submissions.size(); ++i)
    {
        EXPECT_EQ(submissions[i].eye, int32_t(i % 2));
        EXPECT_EQ(submissions[i].set, int32_t(i / 2) % 2);
        EXPECT_EQ(submissions[i].width, 160);
    }
}

TEST_F(VRDeviceEyeTextures, CamerasFollowTheHeadsetsCullingChoiceItsMaskAndItsValueEvents)
{
    for (bool perEye : {false, true})
    {
        TestHeadset::Reset();
        TestHeadset::GetSettings().perEyeCulling = perEye;
        TestHeadset::GetSettings().occlusionMesh = true;
        VRDevice& device = StartHeadset();
        EXPECT_EQ(device.CullsEyesTogether(), !perEye);

        // The mask is asked for the eye being drawn, and only while one is.
        GameObject* object = CreateGameObjectWithComponentList("eye camera", true, 0, "Transform", "Camera", nullptr);
        Camera& camera = *object->QueryComponent<Camera>();
        device.AfterEyeCleared(camera);
        EXPECT_TRUE(TestHeadset::GetRecord().occlusionEyes.empty());
        for (int32_t eye : {0, 1})
        {
            device.SetupEye(camera, eye, 0);
            device.AfterEyeCleared(camera);
            device.EndEye();
        }
        EXPECT_EQ(TestHeadset::GetRecord().occlusionEyes, (std::vector<int32_t>{0, 1}));
        DestroyGameObjectHierarchy(*object);

        device.ForwardValueEvent(4);
        device.StopRendering();
        device.ForwardValueEvent(8); // not rendering: the device is not told
        EXPECT_EQ(TestHeadset::GetRecord().values, (std::vector<intptr_t>{4}));
        m_Module->DestroyDevice();
    }
}

TEST_F(VRDeviceEyeTextures, EachEyeDrawsIntoItsTextureOrItsSliceOfTheArray)
{
    if (!IsGfxDevice())
        GTEST_SKIP() << "no graphics device in this engine";
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    Object* previous = GetGlobalManager(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool instancing = caps.supportsInstancing;
    caps.supportsInstancing = true;
    struct Case
    {
        int32_t stereoPath;
        size_t textures;     // the eyes' targets
        int32_t secondSlice; // the right eye's slice
    };
    // Multi-pass, single-pass (one double-wide texture), instanced (one two-slice array).
    const Case cases[] = {{0, 2, 0}, {1, 1, 0}, {2, 1, 1}};
    for (const Case& c : cases)
    {
        settings->m_StereoRenderingPath = c.stereoPath;
        VRDevice& device = StartHeadset();
        device.BeforeRender();
        GameObject* object = CreateGameObjectWithComponentList("eye camera", true, 0, "Transform", "Camera", nullptr);
        Camera& camera = *object->QueryComponent<Camera>();
        std::set<int32_t> targets;
        for (int32_t eye : {0, 1})
        {
            device.SetupEye(camera, eye, 0);
            EXPECT_NE(camera.GetTargetTexture(), 0) << c.stereoPath;
            targets.insert(camera.GetTargetTexture());
            EXPECT_EQ(camera.GetTargetSlice(), eye == 1 ? c.secondSlice : 0) << c.stereoPath << ", eye " << eye;
            device.EndEye();
        }
        EXPECT_EQ(targets.size(), c.textures) << c.stereoPath;
        DestroyGameObjectHierarchy(*object);
        m_Module->DestroyDevice();
    }
    caps.supportsInstancing = instancing;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);
    Object::Destroy(settings);
}

TEST_F(VRDeviceEyeTextures, NoSetCountMeansNoEngineEyeTextures)
{
    TestHeadset::GetSettings().setCount = 0;
    VRDevice& device = StartHeadset();
    EXPECT_TRUE(device.IsActive());
    EXPECT_FALSE(device.GetEyeTextures()->Exists());
    device.EndFrame();
    EXPECT_TRUE(TestHeadset::GetRecord().submissions.empty());
}

// ---- Tracker -----------------------------------------------------------------------------------

TEST(VRNodeTracker, CenterEyeIsTheMidpointAndTheHalfWayRotation)
{
    const float s = std::sqrt(0.5f);
    Vector3f position;
    Quaternionf rotation;
    // Yaw 0 and yaw 90 about y: the half-way rotation is yaw 45.
    VRCenterEyePose(Vector3f(-1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 0), Quaternionf(0, s, 0, s), position,
                    rotation);
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 1.0f);
    EXPECT_NEAR(rotation.y, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(rotation.w, std::cos(0.3926991f), 1e-5f);
    // The same yaw 90 written as its negation (the other hemisphere) gives the same answer.
    Quaternionf flipped;
    VRCenterEyePose(Vector3f(-1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 0), Quaternionf(0, -s, 0, -s), position,
                    flipped);
    EXPECT_NEAR(flipped.y, rotation.y, 1e-5f);
    EXPECT_NEAR(flipped.w, rotation.w, 1e-5f);
}

TEST(VRNodeTracker, ResetKeepsTheThreeEyeNodesAtIdentity)
{
    VRNodeTracker tracker(nullptr);
    tracker.SetNode("HMD1_LeftHand", Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1));
    tracker.SetNode(VRNodeTracker::kLeftEye, Vector3f(1, 1, 1), Quaternionf(0, 1, 0, 0));
    tracker.Reset();
    EXPECT_EQ(tracker.GetNodeCount(), 3u);
    EXPECT_EQ(tracker.FindNode("HMD1_LeftHand"), nullptr);
    const VRNodeTracker::Pose* left = tracker.FindNode(VRNodeTracker::kLeftEye);
    ASSERT_NE(left, nullptr);
    EXPECT_FLOAT_EQ(left->position.x, 0.0f);
    EXPECT_FLOAT_EQ(left->rotation.w, 1.0f);
}

class VRDeviceTracking : public VRHeadsetTest
{
protected:
    GameObject* MakeCamera(int32_t targetEye)
    {
        GameObject* object = CreateGameObjectWithComponentList("eye camera", true, 0, "Transform", "Camera", nullptr);
        object->QueryComponent<Camera>()->SetTargetEye(targetEye);
        object->QueryComponent<Transform>()->SetLocalPosition(Vector3f(5, 0, 0));
        return object;
    }
};

TEST_F(VRDeviceTracking, ATrackedCameraFollowsTheHeadOverItsSavedPoseUntilASingleLoad)
{
    VRDevice& device = StartHeadset();
    GameObject* tracked = MakeCamera(3);
    GameObject* untracked = MakeCamera(0);
    Transform& transform = *tracked->QueryComponent<Transform>();
    for (int frame = 0; frame < 30; ++frame)
        device.Update();
    // Thirty frames of one degree: the head looks 30 degrees to the side, from the saved pose.
    const Vector3f forward = RotateVectorByQuat(transform.GetLocalRotation(), Vector3f(0, 0, 1));
    EXPECT_NEAR(std::atan2(forward.x, forward.z) * 57.29578f, 30.0f, 1e-3f);
    EXPECT_NEAR(transform.GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(untracked->QueryComponent<Transform>()->GetLocalRotation().w, 1.0f);
    EXPECT_NEAR(device.GetStereoSeparation(), 0.064f, 1e-5f);

    device.OnSceneLoaded(1); // additive: nothing moves back
    EXPECT_LT(transform.GetLocalRotation().w, 0.99f);
    const int32_t resets = TestHeadset::GetRecord().nodesResets;
    device.OnSceneLoaded(0);
    EXPECT_FLOAT_EQ(transform.GetLocalRotation().w, 1.0f);
    EXPECT_NEAR(transform.GetLocalPosition().x, 5.0f, 1e-6f);
    EXPECT_EQ(TestHeadset::GetRecord().nodesResets, resets + 1);
    DestroyGameObjectHierarchy(*tracked);
    DestroyGameObjectHierarchy(*untracked);
}

// A rig scaled up (the battle's rig is a giant over the sea) carries its head with it: each eye
// sits where the head camera's transform is, the eyes as much wider apart, and what lies before
// the head (a world-space panel) is inside both eyes' views. Eyes placed without the rig's scale
// stayed at its root, below the panels, and saw none of them.
TEST_F(VRDeviceTracking, UnderAScaledRigTheEyesSitAtTheHeadAndSeeWhatIsBeforeIt)
{
    VRDevice& device = StartHeadset();
    GameObject* rig = CreateGameObjectWithComponentList("rig", true, 0, "Transform", nullptr);
    Transform& root = *rig->QueryComponent<Transform>();
    root.SetLocalPosition(Vector3f(10, -750, 20));
    root.SetLocalScale(Vector3f(1000, 1000, 1000));
    GameObject* head = MakeCamera(3);
    Transform& transform = *head->QueryComponent<Transform>();
    transform.SetParent(&root, Transform::kLocalPositionStays);
    transform.SetLocalPosition(Vector3f(0, 1.6f, 0));
    Camera& camera = *head->QueryComponent<Camera>();
    camera.SetNear(0.3f);
    camera.SetFar(100000.0f);
    // Frames of the device until the head looks straight ahead again (one degree a frame).
    for (int frame = 0; frame < 360; ++frame)
        device.Update();
    const Vector3f headPosition = transform.GetPosition();
    ASSERT_NEAR(headPosition.y, -750.0f + 1600.0f, 1e-2f);

    Vector3f eyes[2];
    for (int32_t eye : {0, 1, 2})
    {
        Matrix4x4f eyeToWorld;
        Matrix4x4f::Invert_Full(device.GetEyePose(camera, eye), eyeToWorld);
        const Vector3f position = eyeToWorld.GetPosition();
        if (eye < 2)
            eyes[eye] = position;
        EXPECT_NEAR(Magnitude(position - headPosition), eye == 2 ? 0.0f : 0.5f * 0.064f * 1000.0f, 0.5f)
            << "eye " << eye;
    }
    EXPECT_NEAR(Magnitude(eyes[1] - eyes[0]), 0.064f * 1000.0f, 0.5f);

    // A panel two rig units (2000 world units) before the head and one below its eyes.
    const Vector3f forward = transform.TransformDirection(Vector3f(0, 0, 1));
    const Vector3f panel = headPosition + forward * 2000.0f - Vector3f(0, 1000.0f, 0);
    for (int32_t eye : {0, 1})
    {
        Matrix4x4f worldToClip;
        MultiplyMatrices4x4(device.GetProjection(camera, eye), device.GetEyePose(camera, eye), worldToClip);
        Vector3f clip;
        ASSERT_TRUE(worldToClip.PerspectiveMultiplyPoint3(panel, clip)) << "eye " << eye;
        EXPECT_LT(std::fabs(clip.x), 1.0f) << "eye " << eye;
        EXPECT_LT(std::fabs(clip.y), 1.0f) << "eye " << eye;
        EXPECT_LT(std::fabs(clip.z), 1.0f) << "eye " << eye;
    }
    DestroyGameObjectHierarchy(*rig);
}

TEST_F(VRDeviceTracking, WithoutATrackerTheEyesAreThe0064Apart)
{
    VRDeviceDefinition plain;
    std::memset(&plain, 0, sizeof(plain));
    std::strcpy(plain.name, "Untracked");
    VRDevice device(plain);
    EXPECT_FLOAT_EQ(device.GetStereoSeparation(), 0.064f);
    GameObject* object = MakeCamera(3);
    Camera& camera = *object->QueryComponent<Camera>();
    const Matrix4x4f left = device.GetEyePose(camera, 0);
    const Matrix4x4f right = device.GetEyePose(camera, 1);
    const Matrix4x4f center = device.GetEyePose(camera, 2);
    // The left eye sees the world shifted right by half the camera's separation, the right one left.
    EXPECT_NEAR(left.m_Data[12] - center.m_Data[12], 0.5f * camera.GetStereoSeparation(), 1e-6f);
    EXPECT_NEAR(right.m_Data[12] - center.m_Data[12], -0.5f * camera.GetStereoSeparation(), 1e-6f);
    DestroyGameObjectHierarchy(*object);
}

// ---- Pause -------------------------------------------------------------------------------------

class VRDevicePause : public VRHeadsetTest
{
protected:
    void TearDown() override
    {
        TestHeadset::GetSettings().shouldPause = false;
        PlayerSetPause(0, false);
        VRHeadsetTest::TearDown();
        SetPlayerPauseState(0);
    }
};

TEST_F(VRDevicePause, ADeviceThatAsksPausesThePlayerAndHoldsTheResume)
{
    VRDevice& device = StartHeadset();
    TestHeadset::GetSettings().shouldPause = true;
    m_Module->FrameUpdate();
    EXPECT_EQ(GetPlayerPauseState(), 1);
    EXPECT_TRUE(device.IsWaiting());
    EXPECT_EQ(TestHeadset::GetRecord().pauseWaits, 1);
    EXPECT_TRUE(device.ControlsPause());

    PlayerSetPause(0, true); // refused while the device asks
    EXPECT_EQ(GetPlayerPauseState(), 1);

    TestHeadset::GetSettings().shouldPause = false;
    m_Module->FrameUpdate();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_FALSE(device.IsWaiting());
}

TEST_F(VRDevicePause, AnApplicationPauseIsNeverReplacedByAVRPause)
{
    VRDevice& device = StartHeadset();
    PlayerSetPause(2, false);
    ASSERT_EQ(GetPlayerPauseState(), 2);
    TestHeadset::GetSettings().shouldPause = true;
    m_Module->FrameUpdate();
    EXPECT_EQ(GetPlayerPauseState(), 2);
    // The application resumes; the device still asks, so the next frame pauses for it.
    TestHeadset::GetSettings().shouldPause = false;
    EXPECT_TRUE(device.AllowPauseChange(0));
}

TEST_F(VRDevicePause, ABlockedDeviceAsksTheApplicationToQuit)
{
    StartHeadset();
    InputManager* input = GetInputManager();
    if (input == nullptr)
        GTEST_SKIP() << "no input manager in this engine";
    TestHeadset::GetSettings().inputBlocked = true;
    m_Module->FrameUpdate();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsQuitNow());
    input->SetQuitRequested(false);
    input->SetQuitNow(false);
}

TEST_F(VRDevicePause, ADeviceThatIsNoLongerReadyStopsAndIsMadeAgainWhenItReturns)
{
    VRDevice& device = StartHeadset();
    TestHeadset::GetSettings().ready = false;
    m_Module->FrameUpdate();
    EXPECT_FALSE(device.IsActive());
    EXPECT_STREQ(device.GetModel(), "");
    EXPECT_TRUE(device.IsRecreationPending());
    TestHeadset::GetSettings().ready = true;
    m_Module->FrameUpdate();
    // The module takes the device's name as its list; the null renderer makes no device again.
    EXPECT_TRUE(m_Module->pendingChange);
    ASSERT_EQ(m_Module->deviceList.size(), 1u);
    EXPECT_STREQ(m_Module->deviceList[0].c_str(), TestHeadset::kName);
    EXPECT_TRUE(GetVRDevice()->IsActive()); // the requested state started it again
    m_Module->pendingChange = false;
}

TEST_F(VRDevicePause, RunInBackgroundIsLeftAloneWhileTheDeviceDecidesThePause)
{
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    Object* previous = GetGlobalManager(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    settings->SetRunInBackground(false);
    Application::SetRunInBackground(true);
    EXPECT_TRUE(settings->GetRunInBackground()); // no device: the setting changes

    VRDevice& device = StartHeadset();
    ASSERT_TRUE(device.ControlsPause());
    Application::SetRunInBackground(false);
    EXPECT_TRUE(settings->GetRunInBackground());
    device.StopRendering();
    Application::SetRunInBackground(false);
    EXPECT_FALSE(settings->GetRunInBackground());
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);
    Object::Destroy(settings);
}

// ---- Controllers -------------------------------------------------------------------------------

class VRDeviceControllers : public VRHeadsetTest
{
};

TEST_F(VRDeviceControllers, ARecordSetsJoystickRowsAndKeysAndTheConnectedMark)
{
    VRDevice& device = StartHeadset();
    InputManager* input = GetInputManager();
    if (input == nullptr)
        GTEST_SKIP() << "no input manager in this engine";
    TestHeadset::Settings& settings = TestHeadset::GetSettings();
    settings.axes[0] = 0.5f;
    settings.axes[27] = -0.25f;
    settings.buttons[2] = 1;
    device.FeedControllerInput();
    JoystickNames& names = GetJoystickNames();
    const int32_t joystick = names.Find(settings.controllerName.c_str()) + 1;
    ASSERT_GE(joystick, 1);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(joystick, 0), 0.5f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(joystick, 27), -0.25f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(joystick, 1), 0.0f);
    EXPECT_TRUE(input->GetKey(JoystickButtonToKey(joystick, 2)));
    EXPECT_TRUE(input->GetKey(JoystickButtonToKey(0, 2)));
    EXPECT_FALSE(input->GetKey(JoystickButtonToKey(joystick, 3)));
    EXPECT_EQ(names.GetFlag(settings.controllerName.c_str()), 1);

    settings.buttons[2] = 0;
    device.FeedControllerInput();
    EXPECT_TRUE(input->GetKeyUp(JoystickButtonToKey(joystick, 2)));
    EXPECT_TRUE(input->GetKeyUp(JoystickButtonToKey(0, 2)));

    const std::string name = settings.controllerName;
    settings.controllerName.clear();
    device.FeedControllerInput();
    EXPECT_EQ(names.GetFlag(name.c_str()), 0);
}

// What the listener hears of a frame: each record's name and two of its values.
struct HeardController
{
    std::string name;
    float axis9;
    int8_t button0;
};
std::vector<std::vector<HeardController>>& Heard()
{
    static std::vector<std::vector<HeardController>> heard;
    return heard;
}
void HearControllers(const VRControllerRecord* records, int32_t count)
{
    std::vector<HeardController> frame;
    for (int32_t i = 0; i < count; ++i)
        frame.push_back(HeardController{records[i].name, records[i].axes[9], records[i].buttons[0]});
    Heard().push_back(frame);
}

// The hands' nodes are tracked each frame with the eyes, at the poses the device reports, and go
// when it stops reporting them (the player's feed turns them into the controllers' poses).
TEST_F(VRDeviceControllers, TheHandNodesAreTrackedEachFrameAtTheirReportedPoses)
{
    VRDevice& device = StartHeadset();
    ASSERT_NE(device.GetNodeTracker(), nullptr);
    TestHeadset::Settings& settings = TestHeadset::GetSettings();
    device.Update();
    EXPECT_EQ(device.GetNodeTracker()->FindNode(VRNodeTracker::kLeftHand), nullptr) << "no hands asked for";
    settings.handNodes = true;
    settings.handPositions[1][0] = 0.4f;
    settings.handRotations[1][1] = 0.7071068f;
    settings.handRotations[1][3] = 0.7071068f;
    device.Update();
    const VRNodeTracker::Pose* left = device.GetNodeTracker()->FindNode(VRNodeTracker::kLeftHand);
    const VRNodeTracker::Pose* right = device.GetNodeTracker()->FindNode(VRNodeTracker::kRightHand);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(left->position.x, -0.2f);
    EXPECT_FLOAT_EQ(right->position.x, 0.4f);
    EXPECT_FLOAT_EQ(right->rotation.y, 0.7071068f);
    EXPECT_NE(device.GetNodeTracker()->FindNode(VRNodeTracker::kCenterEye), nullptr);
    settings.handNodes = false;
    device.Update();
    EXPECT_EQ(device.GetNodeTracker()->FindNode(VRNodeTracker::kRightHand), nullptr);
}

TEST_F(VRDeviceControllers, TheListenerHearsEveryReportedControllerEachFrameEvenWithoutJoystickRows)
{
    VRDevice& device = StartHeadset();
    Heard().clear();
    SetVRControllerListener(&HearControllers);
    TestHeadset::Settings& settings = TestHeadset::GetSettings();
    settings.controllerCount = 2;
    settings.axes[9] = 0.75f;
    settings.buttons[0] = 1;
    device.FeedControllerInput();
    settings.controllerName.clear();
    device.FeedControllerInput();
    // The player's joystick hook gone (a tool's process): the package still hears the controllers.
    const VRPlayerHooks hooks = GetVRPlayerHooks();
    SetVRPlayerHooks(VRPlayerHooks{});
    settings.controllerName = "Wand";
    settings.controllerCount = 1;
    device.FeedControllerInput();
    SetVRPlayerHooks(hooks);
    SetVRControllerListener(nullptr);
    device.FeedControllerInput();

    ASSERT_EQ(Heard().size(), 3u);
    ASSERT_EQ(Heard()[0].size(), 2u);
    EXPECT_EQ(Heard()[0][0].name, "Test Headset Controller");
    EXPECT_EQ(Heard()[0][1].name, "Test Headset Controller 2");
    EXPECT_FLOAT_EQ(Heard()[0][1].axis9, 0.75f);
    EXPECT_EQ(Heard()[0][1].button0, 1);
    EXPECT_TRUE(Heard()[1].empty()) << "no controller: an empty frame, still heard";
    ASSERT_EQ(Heard()[2].size(), 1u);
    EXPECT_EQ(Heard()[2][0].name, "Wand");
}
} // namespace
