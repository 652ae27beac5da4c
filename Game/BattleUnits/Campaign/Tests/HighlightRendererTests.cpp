// The map's group markers: their routes through the waypoints, colours, counters and switch.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/Campaign/HighlightRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::HighlightRenderer;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class HighlightRendererTest : public CampaignScene
{
protected:
    void SetUp() override
    {
        CampaignScene::SetUp();
        if (!GetGlobalManager(ManagerContext::kTagManager))
        {
            tags = static_cast<TagManager*>(
                Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerContext::kTagManager, tags);
            tags->RegisterDefaultTag(TagManager::kFirstUserTag, "Waypoint");
        }
        Ref<GameObject> o = GameObject::New("Marker"_s);
        o->AddComponent<QuellinEngine::CapsuleCollider>();
        marker = o->AddComponent<HighlightRenderer>();
    }
    void TearDown() override
    {
        marker = nullptr;
        CampaignScene::TearDown();
        if (tags)
        {
            SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
            Object::Destroy(tags);
        }
    }
    void Waypoint(const char* name, Vector3 at)
    {
        Ref<GameObject> w = GameObject::New(System::String::FromUTF8(name));
        w->get_transform()->SetParent(marker->get_transform(), false);
        w->get_transform()->set_localPosition(at);
        w->set_tag(HighlightRenderer::WaypointTag());
    }

    ::TagManager* tags = nullptr;
    static inline Ref<HighlightRenderer> marker;
};
} // namespace

TEST_F(HighlightRendererTest, OneWaypointGivesTwoEqualPoints)
{
    Waypoint("1", Vector3{5, 0, 7});
    marker->BuildRouteLine();
    ASSERT_EQ(marker->routePoints->get_Count(), 2);
    EXPECT_EQ(marker->routePoints->get_Item(0), marker->routePoints->get_Item(1));
}

TEST_F(HighlightRendererTest, WaypointsOrderByNameAsTextsAndTheLoopCloses)
{
    Waypoint("9", Vector3{9, 0, 0});
    Waypoint("10", Vector3{10, 0, 0});
    Waypoint("Untagged", Vector3{99, 0, 0});
    marker->get_transform()->Find("Untagged"_s)->get_gameObject()->set_tag("Untagged"_s);
    marker->BuildRouteLine();
    ASSERT_EQ(marker->routePoints->get_Count(), 3);
    EXPECT_EQ(marker->routePoints->get_Item(0).x, 10);
    EXPECT_EQ(marker->routePoints->get_Item(1).x, 9);
    EXPECT_EQ(marker->routePoints->get_Item(2).x, 10);
    EXPECT_EQ(marker->routeLine, nullptr); // no group, no route material: nothing drawn
}

TEST_F(HighlightRendererTest, AMarkerWithoutWaypointsDrawsNothingAndSaysSoOnce)
{
    LogRecorder log;
    marker->BuildRouteLine();
    marker->BuildRouteLine();
    EXPECT_EQ(log.Count(kLogTypeWarning, "draws no route"), 1u);
    EXPECT_EQ(marker->routePoints->get_Count(), 0);
    EXPECT_EQ(marker->routeLine, nullptr);
}

TEST_F(HighlightRendererTest, CountersResetAndTheSwitchMovesTheLayers)
{
    marker->group = Game::MarkerGroup::New();
    marker->group->secondFlag = true;
    marker->group->counter = 4;
    Ref<Game::ShipData> ship = Game::ShipData::New();
    ship->movedThisTurn = true;
    marker->units->Add(ship);
    marker->ResetCounters();
    EXPECT_FALSE(marker->group->secondFlag);
    EXPECT_EQ(marker->group->counter, 0);
    EXPECT_FALSE(ship->movedThisTurn);
    ASSERT_NE(marker->markerCollider, nullptr);
    HighlightRenderer::RaiseInteractableSwitch(true);
    EXPECT_EQ(marker->get_gameObject()->get_layer(), HighlightRenderer::kInactiveMarkerLayer);
    HighlightRenderer::RaiseInteractableSwitch(false);
    EXPECT_EQ(marker->get_gameObject()->get_layer(), HighlightRenderer::kMarkerLayer);
    // A disabled marker no longer follows the switch.
    marker->set_enabled(false);
    HighlightRenderer::RaiseInteractableSwitch(true);
    EXPECT_EQ(marker->get_gameObject()->get_layer(), HighlightRenderer::kMarkerLayer);
    marker->SetLineColor(QuellinEngine::Color(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(marker->markerColour.g, 0.25f);
}
} // namespace CampaignTest
