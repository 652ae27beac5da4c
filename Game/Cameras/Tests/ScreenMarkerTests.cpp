// The screen and world markers over a target in the battle test scene: the screen marker placed
// at the battle camera's projection plus its offset (z 0), left alone without a target; the world
// marker kept at its offset, and still while inactive; the off-screen indicator over a target in
// view, at the edge region for one on the bounds or behind the camera, switching what it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/GC.h"

namespace MarkerTest
{
using Game::FollowMarker;
using Game::OffscreenIndicator;
using Game::ScreenMarker;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class ScreenMarkerTest : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        lens = GameObject::New(ScreenMarker::InterfaceCameraName())->AddComponent<QuellinEngine::Camera>();
        lens->get_transform()->set_position(Vector3{0, 50, -200});
        lens->get_transform()->LookAt(Vector3{0, 0, 0});
        target = GameObject::New("Target"_s);
        Ref<GameObject> element = GameObject::New("Element"_s);
        element->AddComponent<QuellinEngine::RectTransform>();
        marker = element->AddComponent<ScreenMarker>();
    }
    void TearDown() override
    {
        lens = nullptr;
        target = nullptr;
        marker = nullptr;
        BattleScene::TearDown();
    }
    static inline Ref<QuellinEngine::Camera> lens;
    static inline Ref<GameObject> target;
    static inline Ref<ScreenMarker> marker;
};

TEST_F(ScreenMarkerTest, SitsAtTheTargetsScreenPointPlusItsOffset)
{
    ASSERT_EQ(marker->uiCamera.object(), lens.object());
    ASSERT_NE(marker->rectTransform, nullptr);
    struct Case
    {
        Vector3 at;
        Vector2 offset;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0}},
        {{40, 10, 30}, {12, -8}},
        {{-90, 0, 100}, {-3.5f, 40}},
    };
    for (const Case& c : cases)
    {
        target->get_transform()->set_position(c.at);
        marker->screenOffset = c.offset;
        marker->set_Target(target->get_transform());
        Frame();
        const Vector3 seen = lens->WorldToScreenPoint(c.at);
        const Vector3 p = marker->get_transform()->get_position();
        EXPECT_NEAR(p.x, seen.x + c.offset.x, 1e-3f) << c.at.x;
        EXPECT_NEAR(p.y, seen.y + c.offset.y, 1e-3f) << c.at.x;
        EXPECT_EQ(p.z, 0.0f) << "the element stays on the canvas plane";
    }
}

// Status displays over ships close together drew their names over each other: markers kept apart
// stack upwards instead, each clear of those placed before it; one not kept apart stays put.
TEST_F(ScreenMarkerTest, MarkersKeptApartStackClearOfEachOther)
{
    target->get_transform()->set_position(Vector3{0, 0, 0});
    scriptrt::vector<Ref<ScreenMarker>> markers;
    for (int i = 0; i < 3; ++i)
    {
        Ref<GameObject> element = GameObject::New("Display"_s);
        element->AddComponent<QuellinEngine::RectTransform>()->set_sizeDelta(Vector2{150, 46});
        Ref<ScreenMarker> m = element->AddComponent<ScreenMarker>();
        m->keepApart = i < 2;
        m->set_Target(target->get_transform());
        markers.push_back(m);
    }
    Frame();
    Frame(); // placed again in a later frame: the same places, not stacked on the last frame's
    const Vector3 seen = lens->WorldToScreenPoint(Vector3{0, 0, 0});
    const Vector3 a = markers[0]->get_transform()->get_position();
    const Vector3 b = markers[1]->get_transform()->get_position();
    const Vector3 c = markers[2]->get_transform()->get_position();
    EXPECT_NEAR(std::min(a.y, b.y), seen.y, 1e-3f) << "the first placed stays on its target";
    EXPECT_NEAR(std::abs(a.y - b.y), 46.0f, 1e-3f) << "the other just clears it";
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(c.y, seen.y, 1e-3f) << "a marker not kept apart stays on its target";
    for (const Ref<ScreenMarker>& m : markers)
        GameObject::Destroy(m->get_gameObject());
}

TEST_F(ScreenMarkerTest, WithoutATargetItStaysWhereItWas)
{
    marker->get_transform()->set_position(Vector3{5, 6, 7});
    Frame();
    Frame();
    const Vector3 p = marker->get_transform()->get_position();
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 7.0f);
}

using FollowMarkerTest = ScreenMarkerTest;

TEST_F(FollowMarkerTest, KeepsItsOffsetFromTheTargetWhileActive)
{
    Ref<FollowMarker> follow = GameObject::New("Label"_s)->AddComponent<FollowMarker>();
    follow->set_Target(target->get_transform());
    target->get_transform()->set_position(Vector3{10, 0, -4});
    follow->SetVerticalOffset(2);
    Frame();
    Vector3 p = follow->get_transform()->get_position();
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, -4.0f);

    follow->SetOffset(1, 2, 3);
    target->get_transform()->set_position(Vector3{-5, 1, 0});
    Frame();
    p = follow->get_transform()->get_position();
    EXPECT_EQ(p.x, -4.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.z, 3.0f);

    // Inactive, it is left where it was; active again, it catches up.
    follow->get_gameObject()->SetActive(false);
    target->get_transform()->set_position(Vector3{100, 0, 0});
    follow->Place();
    EXPECT_EQ(follow->get_transform()->get_position().x, -4.0f);
    follow->get_gameObject()->SetActive(true);
    Frame();
    EXPECT_EQ(follow->get_transform()->get_position().x, 101.0f);
}

// Viewport points need a screen of some size: 640 x 360 while the fixture lives.
class OffscreenIndicatorTest : public ScreenMarkerTest
{
protected:
    OffscreenIndicatorTest() : saved(GetCameraHooks())
    {
        CameraHooks hooks = saved;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 640;
            h = 360;
        };
        SetCameraHooks(hooks);
    }
    ~OffscreenIndicatorTest() override { SetCameraHooks(saved); }
    void SetUp() override
    {
        ScreenMarkerTest::SetUp();
        lens->set_pixelRect(QuellinEngine::Rect(0, 0, 640, 360));
    }

    CameraHooks saved;
};

// A target in view has the indicator over it (z 0) with its shown parts on; one on the visible
// bounds (strictly inside is on screen) or behind the camera is off screen: its shown parts go off
// and, when it shows off screen, it waits at viewport x 0.2 with y clamped to 0.35-0.8.
TEST_F(OffscreenIndicatorTest, InViewItSitsOverTheTargetOffItWaitsAtTheEdgeAndSwitchesWhatItShows)
{
    Ref<GameObject> element = GameObject::New("Indicator"_s);
    Ref<OffscreenIndicator> indicator = element->AddComponent<OffscreenIndicator>();
    Ref<GameObject> arrow = GameObject::New("Arrow"_s);
    arrow->get_transform()->SetParent(element->get_transform(), false);
    Ref<FollowMarker> shown = arrow->AddComponent<FollowMarker>();
    indicator->toggledKind = "Game.FollowMarker"_s;
    indicator->showWhenOffscreen = true;
    indicator->set_Target(target->get_transform());
    Frame();
    ASSERT_EQ(indicator->viewCamera.object(), lens.object());
    ASSERT_EQ(indicator->toggled->get_Length(), 1);

    struct Case
    {
        const char* name;
        Vector3 at;
        bool onTheRightBound; // the visible bounds end exactly at the target's x
        bool onScreen;
    };
    const Case cases[] = {
        {"in view", {20, 5, 40}, false, true},
        {"on the right bound", {20, 5, 40}, true, false},
        {"back in view", {-30, 0, 0}, false, true},
        {"behind the camera", {15, 60, -400}, false, false},
        {"far to the left", {-2000, 400, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target->get_transform()->set_position(c.at);
        const Vector3 v = lens->WorldToViewportPoint(c.at);
        indicator->visibleMaxX = c.onTheRightBound ? v.x : 1.0f;
        Frame();
        EXPECT_EQ(indicator->onScreen, c.onScreen);
        EXPECT_EQ(shown->get_enabled(), c.onScreen);
        EXPECT_NEAR(indicator->viewportPoint.x, v.x, 1e-5f);
        const Vector3 p = indicator->get_transform()->get_position();
        EXPECT_EQ(p.z, 0.0f);
        if (c.onScreen)
        {
            const Vector3 w = lens->ViewportToWorldPoint(v);
            EXPECT_NEAR(p.x, w.x, 1e-3f);
            EXPECT_NEAR(p.y, w.y, 1e-3f);
            continue;
        }
        EXPECT_FLOAT_EQ(indicator->edgePoint.x, 0.2f);
        EXPECT_GE(indicator->edgePoint.y, 0.35f);
        EXPECT_LE(indicator->edgePoint.y, 0.8f);
        EXPECT_GT(indicator->edgePoint.z, 0.0f) << "brought in front of the camera";
        const Vector3 w = lens->ViewportToWorldPoint(indicator->edgePoint);
        EXPECT_NEAR(p.x, w.x, 1e-3f);
        EXPECT_NEAR(p.y, w.y, 1e-3f);
    }
}

// Without showing off screen it stays where it was while the target is out of view; switched off
// (set_Visible false) it does nothing at all, even for a target in view.
TEST_F(OffscreenIndicatorTest, OffScreenWithoutTheEdgeOrSwitchedOffItStaysWhereItWas)
{
    Ref<OffscreenIndicator> indicator = GameObject::New("Indicator"_s)->AddComponent<OffscreenIndicator>();
    indicator->set_Target(target->get_transform());
    target->get_transform()->set_position(Vector3{15, 60, -400});
    Frame();
    indicator->get_transform()->set_position(Vector3{5, 6, 7});
    Frame();
    EXPECT_FALSE(indicator->onScreen);
    EXPECT_EQ(indicator->get_transform()->get_position().x, 5.0f);
    EXPECT_EQ(indicator->get_transform()->get_position().z, 7.0f);

    indicator->set_Visible(false);
    target->get_transform()->set_position(Vector3{0, 0, 0});
    Frame();
    EXPECT_FALSE(indicator->onScreen);
    EXPECT_EQ(indicator->get_transform()->get_position().x, 5.0f);
    indicator->set_Visible(true);
    Frame();
    EXPECT_TRUE(indicator->onScreen);
    EXPECT_EQ(indicator->get_transform()->get_position().z, 0.0f);
}
} // namespace MarkerTest
