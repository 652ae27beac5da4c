// The VR panels of the campaign map: placement in front of the viewer and the gaze fade.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleFlow/Campaign/VrMapPanels.h"

namespace CampaignTest
{
namespace
{
using Game::VrGazeFadePanel;
using Game::VrMapHud;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class VrMapHudTest : public CampaignScene
{
};
} // namespace

TEST_F(VrMapHudTest, WindowsArePlacedAheadAboveTheirMinimumHeightAndScaledByTheRig)
{
    Ref<VrMapHud> hud = GameObject::New("Hud"_s)->AddComponent<VrMapHud>();
    hud->windowA = GameObject::New("A"_s);
    hud->windowB = GameObject::New("B"_s);
    const Vector3 eye{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    hud->PlaceFrom(hud->windowB, eye, forward, up, true, 10.0f, 1.0f);
    Vector3 b = hud->windowB->get_transform()->get_position();
    EXPECT_NEAR(b.z, 500.0f, 1e-3f);
    EXPECT_NEAR(b.y, 460.0f, 1e-3f);
    EXPECT_NEAR(hud->windowB->get_transform()->get_localScale().x, 0.2f, 1e-6f);
    hud->PlaceFrom(hud->windowA, eye, forward, up, true, 10.0f, 1.0f);
    EXPECT_NEAR(hud->windowA->get_transform()->get_position().y, 360.0f, 1e-3f);
    EXPECT_FLOAT_EQ(hud->minHeight, 360.0f);
    // Outside the VR view: half a unit ahead, at least half a unit high, scale 0.4.
    hud->PlaceFrom(hud->windowA, Vector3{0, 2, 0}, forward, up, false, 10.0f, 1.0f);
    Vector3 a = hud->windowA->get_transform()->get_position();
    EXPECT_NEAR(a.z, 0.5f, 1e-5f);
    EXPECT_NEAR(a.y, 2.0f, 1e-5f);
    EXPECT_NEAR(hud->windowA->get_transform()->get_localScale().y, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(hud->minHeight, 0.5f);
}

TEST_F(VrMapHudTest, TheGazePanelFadesAsTheViewerLooksAway)
{
    struct Case
    {
        float dot, alpha;
    };
    for (Case c : {Case{1.0f, 1.0f}, Case{0.4f, 0.5f}, Case{0.25f, 0.125f}, Case{0.1f, 0.1f}, Case{-1.0f, 0.1f}})
        EXPECT_NEAR(VrGazeFadePanel::AlphaFor(c.dot, 0.6f, 0.2f, 0.1f), c.alpha, 1e-6f) << c.dot;
    Ref<GameObject> o = GameObject::New("Panel"_s);
    Ref<VrGazeFadePanel> panel = o->AddComponent<VrGazeFadePanel>();
    panel->canvasGroup = o->AddComponent<QuellinEngine::CanvasGroup>();
    o->get_transform()->set_position(Vector3{0, 0, 10});
    panel->FadeFrom(Vector3{0, 0, 0}, Vector3{1, 0, 0}); // looking sideways: dot 0
    EXPECT_NEAR(panel->canvasGroup->get_alpha(), 0.1f, 1e-6f);
    panel->FadeFrom(Vector3{0, 0, 0}, Vector3{0, 0, 2});
    EXPECT_NEAR(panel->canvasGroup->get_alpha(), 1.0f, 1e-6f);
}

TEST_F(VrMapHudTest, ScrollingAHiddenListLeavesItsBar)
{
    Ref<VrMapHud> hud = GameObject::New("Hud"_s)->AddComponent<VrMapHud>();
    hud->scrollRoot = GameObject::New("List"_s);
    hud->scrollRoot->SetActive(false);
    hud->scrollBar = GameObject::New("Bar"_s)->AddComponent<QuellinEngine::UI::Scrollbar>();
    hud->scrollBar->set_value(0.5f);
    hud->OnScroll(1.0f);
    EXPECT_FLOAT_EQ(hud->scrollBar->get_value(), 0.5f);
    hud->scrollRoot->SetActive(true);
    hud->OnScroll(1.0f);
    EXPECT_NEAR(hud->scrollBar->get_value(), 0.31f, 1e-6f);
}
} // namespace CampaignTest
