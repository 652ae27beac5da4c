// The screen and world markers over a target in the battle test scene: the screen marker placed
// at the battle camera's projection plus its offset (z 0), left alone without a target; the world
// marker kept at its offset, and still while inactive.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/RectTransform.h"

namespace MarkerTest
{
using Game::FollowMarker;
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
} // namespace MarkerTest
