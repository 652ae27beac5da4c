// The units' status displays over the fixture HUD and a 640 x 360 camera: the off-screen arrow
// (the viewport's border counts as off screen; a target behind the camera pinned on its own side;
// the clamps, lower with the compact unit list), the frame kept off while suppressed, the status
// line hidden when empty, the display going the frame after its unit; the spawner (no display in
// modes 2 and 4, a prefab without the display warns; the spawner goes in every case); the entry
// animator restarting; the units driving their displays; and the HUD's off-screen marker.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/BattleFlow/Hud/OffscreenMarker.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/WeaponBase.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Rect.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using Game::BattleUnit;
using Game::HudEntryAnimator;
using Game::OffscreenMarker;
using Game::UnitStatusDisplay;
using Game::UnitStatusDisplaySpawner;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
namespace UI = QuellinEngine::UI;

namespace
{
std::string TextOf(const Ref<UI::Text>& t)
{
    return t && t->get_text() ? t->get_text()->ToUTF8() : std::string();
}
} // namespace

class UnitStatusDisplayTest : public HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        eye = MakeInterfaceCamera();
        Ref<GameObject> lens = eye->get_gameObject();
        lens->get_transform()->set_position(Vector3{0, 0, 0});
        lens->get_transform()->set_rotation(QuellinEngine::Quaternion::get_identity()); // looks along +z
        Ref<Transform> r = root->get_transform();
        hud->unitDisplayContainer = NewObject("Displays", r)->get_transform();
        hud->arrowContainer = NewObject("Arrows", r)->get_transform();
        hud->canvasRect = root->GetComponent<QuellinEngine::RectTransform>();
        hud->canvasRect->set_sizeDelta(Vector2{1334, 750});
        prefab = MakeDisplayPrefab();
        Game::PlatformModeHolder::get_Instance()->set_Mode(0);
    }
    void TearDown() override
    {
        Game::PlatformModeHolder::get_Instance()->set_Mode(0);
        eye = nullptr;
        prefab = nullptr;
        HudScene::TearDown();
    }

    // Under an inactive holder, as a prefab is out of the scene: its display never runs.
    static Ref<GameObject> MakeDisplayPrefab()
    {
        Ref<GameObject> holder = NewObject("Prefabs", nullptr);
        holder->SetActive(false);
        Ref<GameObject> p = NewObject("StatusDisplay", holder->get_transform());
        p->AddComponent<Game::ScreenMarker>();
        Ref<UnitStatusDisplay> d = p->AddComponent<UnitStatusDisplay>();
        Ref<Transform> t = p->get_transform();
        d->body = NewObject("Body", t);
        Ref<Transform> b = d->body->get_transform();
        d->frame = NewImage("Frame", b);
        d->teamMarker = NewImage("Team", b);
        d->healthBar = NewImage("Health", b);
        d->healthBar->set_type(UI::ImageType::Filled);
        d->nameText = NewText("Name", b);
        d->classText = NewText("Class", b);
        d->statusText = NewText("Status", b);
        d->depthIcon = NewImage("Depth", b);
        d->marker = NewImage("Detected", b);
        d->detailsPanel = NewObject("Details", t);
        Ref<Transform> dp = d->detailsPanel->get_transform();
        d->speedText = NewText("Speed", dp);
        d->arcText = NewText("Arc", dp);
        d->valueText = NewText("Value", dp);
        d->shotsText = NewText("Shots", dp);
        d->extraText = NewText("Extra", dp);
        d->itemNameText = NewText("ItemName", dp);
        d->itemValueText = NewText("ItemValue", dp);
        d->arrow = NewObject("Arrow", t);
        return p;
    }

    // A unit with a spawner of `displayPrefab`, started (its Init spawns the display).
    Ref<BattleUnit> NewUnit(const char* name, Vector3 at, Ref<GameObject> displayPrefab)
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8(name));
        o->SetActive(false);
        o->get_transform()->set_position(at);
        Ref<BattleUnit> unit = o->AddComponent<BattleUnit>();
        unit->data = Game::ShipData::New();
        unit->data->kind = Game::ShipData::kShip;
        unit->data->typeId = 1;
        unit->data->owner = 1;
        unit->data->name = System::String::FromUTF8(name);
        unit->data->maxHealth = 200;
        unit->data->health = 150;
        unit->data->isVisible = true;
        o->AddComponent<UnitStatusDisplaySpawner>()->displayPrefab = displayPrefab;
        o->SetActive(true);
        Frame(); // the unit starts and spawns its display
        Frame(); // the display starts
        return unit;
    }
    static Ref<UnitStatusDisplay> DisplayOf(const Ref<BattleUnit>& unit)
    {
        return scriptrt::Cast<UnitStatusDisplay>(Ref<System::Object>(unit->statusDisplay));
    }

    FixedScreenSize screen;
    static inline Ref<QuellinEngine::Camera> eye;
    static inline Ref<GameObject> prefab;
};

TEST_F(UnitStatusDisplayTest, TheSpawnerBindsAColouredDisplayAndGoes)
{
    PlayerAt(1)->colour = QuellinEngine::Color(0.2f, 0.4f, 0.6f, 1);
    Ref<BattleUnit> unit = NewUnit("Kestrel", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(unit->GetComponent<UnitStatusDisplaySpawner>(), nullptr) << "the spawner removed itself";
    EXPECT_EQ(d->target, unit->get_transform());
    EXPECT_EQ(d->get_transform()->get_parent(), hud->unitDisplayContainer) << "lives in the HUD, not the unit";
    EXPECT_EQ(d->GetComponent<Game::ScreenMarker>()->target, unit->get_transform());
    EXPECT_EQ(TextOf(d->nameText), "Kestrel");
    EXPECT_EQ(TextOf(d->classText), "T:SHIPTYPE_DESTROYER");
    EXPECT_FLOAT_EQ(d->healthBar->get_fillAmount(), 0.75f);
    for (const Ref<UI::Graphic>& g : {Ref<UI::Graphic>(d->frame), d->teamMarker, Ref<UI::Graphic>(d->healthBar)})
        EXPECT_FLOAT_EQ(g->get_color().b, 0.6f) << "team coloured";
    EXPECT_FALSE(d->depthIcon->get_enabled()) << "a ship that cannot dive shows no depth icon";
    EXPECT_EQ(d->arrow->get_transform()->get_parent(), hud->arrowContainer);
}

TEST_F(UnitStatusDisplayTest, NoDisplayInModesTwoAndFourNorFromAPrefabWithoutOne)
{
    for (const int32_t mode : {2, 4})
    {
        Game::PlatformModeHolder::get_Instance()->set_Mode(mode);
        Ref<BattleUnit> unit = NewUnit("Quiet", Vector3{0, 0, 500}, prefab);
        EXPECT_EQ(unit->statusDisplay, nullptr) << mode;
        EXPECT_EQ(unit->GetComponent<UnitStatusDisplaySpawner>(), nullptr) << mode;
        EXPECT_EQ(hud->unitDisplayContainer->get_childCount(), 0) << mode;
    }
    Game::PlatformModeHolder::get_Instance()->set_Mode(0);
    LogRecorder log;
    Ref<BattleUnit> unit = NewUnit("Bare", Vector3{0, 0, 500}, NewObject("NoDisplay", nullptr));
    EXPECT_EQ(log.Count(kLogTypeWarning, "has no UnitStatusDisplay"), 1u);
    EXPECT_EQ(unit->statusDisplay, nullptr);
    EXPECT_EQ(unit->GetComponent<UnitStatusDisplaySpawner>(), nullptr);
}

TEST_F(UnitStatusDisplayTest, TheViewportsBorderCountsAsOffScreen)
{
    struct Case
    {
        Vector3 v;
        bool on;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 10}, true}, {{0, 0.5f, 10}, false},     {{1, 0.5f, 10}, false},   {{0.5f, 0, 10}, false},
        {{0.5f, 1, 10}, false},   {{0.5f, 0.5f, -10}, false}, {{0.5f, 0.5f, 0}, false}, {{0.001f, 0.999f, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitStatusDisplay::IsOnScreen(c.v), c.on) << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST_F(UnitStatusDisplayTest, TheArrowShowsOnlyOffScreenPinnedOnTheTargetsSide)
{
    Ref<BattleUnit> unit = NewUnit("Far", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    Frame();
    EXPECT_TRUE(d->onScreen);
    EXPECT_FALSE(d->arrow->get_activeSelf()) << "on screen: no arrow";

    struct Case
    {
        const char* name;
        Vector3 at;
        bool compact;
        float x, y; // <0: only the side is checked
    };
    const Case cases[] = {
        {"far right", {5000, 0, 500}, false, 0.91f, -1},  {"far left", {-5000, 0, 500}, false, 0.08f, -1},
        {"far below", {0, -5000, 500}, false, -1, 0.18f}, {"far below, compact list", {0, -5000, 500}, true, -1, 0.1f},
        {"far above", {0, 5000, 500}, false, -1, 0.9f},
    };
    for (const Case& c : cases)
    {
        hud->unitListCompact = c.compact;
        unit->get_transform()->set_position(c.at);
        Frame();
        EXPECT_FALSE(d->onScreen) << c.name;
        EXPECT_TRUE(d->arrow->get_activeSelf()) << c.name;
        if (c.x >= 0)
        {
            EXPECT_NEAR(d->arrowPoint.x, c.x, 1e-5f) << c.name;
        }
        if (c.y >= 0)
        {
            EXPECT_NEAR(d->arrowPoint.y, c.y, 1e-5f) << c.name;
        }
        const Vector2 anchored = d->arrowRect->get_anchoredPosition();
        EXPECT_NEAR(anchored.x, d->arrowPoint.x * 1334, 1e-2f) << c.name;
        EXPECT_NEAR(anchored.y, d->arrowPoint.y * 750, 1e-2f) << c.name;
    }
    hud->unitListCompact = false;
    // Behind the camera, a little to the right and to the left: pinned on its own side, never mirrored.
    for (const float side : {1.0f, -1.0f})
    {
        unit->get_transform()->set_position(Vector3{side * 40, 0, -300});
        Frame();
        EXPECT_TRUE(d->arrow->get_activeSelf());
        EXPECT_FALSE(d->body->get_activeSelf()) << "no mirrored display from behind the camera";
        EXPECT_EQ(d->arrowPoint.x > 0.5f, side > 0) << "side " << side;
        const Vector3 asIfInFront = eye->WorldToViewportPoint(Vector3{side * 40, 0, 1});
        EXPECT_NEAR(d->arrowPoint.x, std::clamp(asIfInFront.x, 0.08f, 0.91f), 1e-4f) << side;
    }
}

TEST_F(UnitStatusDisplayTest, TheFrameStaysOffWhileSuppressedAndAnEmptyStatusHidesTheLine)
{
    Ref<BattleUnit> unit = NewUnit("Ghost", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    d->SetFrameEnabled(true);
    EXPECT_TRUE(d->frame->get_enabled());
    d->SetSuppressed(true);
    EXPECT_FALSE(d->frame->get_enabled());
    d->SetFrameEnabled(true);
    EXPECT_FALSE(d->frame->get_enabled()) << "suppressed: the frame stays off";
    d->SetSuppressed(false);
    d->SetFrameEnabled(true);
    EXPECT_TRUE(d->frame->get_enabled());

    d->SetStatusText("Adrift"_s);
    EXPECT_TRUE(d->statusText->get_enabled());
    EXPECT_EQ(TextOf(d->statusText), "Adrift");
    d->SetStatusText(""_s);
    EXPECT_FALSE(d->statusText->get_enabled());
    d->SetStatusText("Back"_s);
    EXPECT_TRUE(d->statusText->get_enabled());
    EXPECT_EQ(TextOf(d->statusText), "Back");

    d->SetShown(false);
    EXPECT_FALSE(d->body->get_activeSelf());
    EXPECT_FALSE(d->arrow->get_activeSelf());
    d->SetShown(true);
    EXPECT_TRUE(d->body->get_activeSelf());
}

TEST_F(UnitStatusDisplayTest, TheDisplayAndItsArrowGoTheFrameAfterTheUnit)
{
    Ref<BattleUnit> unit = NewUnit("Doomed", Vector3{5000, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    Frame();
    Ref<GameObject> arrow = d->arrow;
    Ref<GameObject> display = d->get_gameObject();
    ASSERT_TRUE(arrow->get_activeSelf());
    unit->Remove();
    EXPECT_FALSE(unit->get_gameObject()->get_activeSelf());
    Frame();
    Frame();
    EXPECT_TRUE(display == nullptr);
    EXPECT_TRUE(arrow == nullptr);
}

TEST_F(UnitStatusDisplayTest, TheVrDisplayLiesOnTheSeaUnderTheMarkerContainerWithItsDetailsOnThePanel)
{
    Game::ScopedVrForm vr;
    Ref<GameObject> vrPrefab = MakeDisplayPrefab();
    vrPrefab->set_name("VrStatusDisplay"_s);
    Ref<GameObject> companions = NewObject("Companions", nullptr);
    Ref<Game::HudMarkerController> markers = companions->AddComponent<Game::HudMarkerController>();
    markers->markerContainer = NewObject("Markers", nullptr)->get_transform();
    markers->markerContainer->set_position(Vector3{7, 8, 9});
    Ref<Game::HudPanelController> panel = companions->AddComponent<Game::HudPanelController>();
    panel->panelContainer = NewObject("PanelDetails", nullptr)->get_transform();

    Ref<GameObject> o = GameObject::New("Drifter"_s);
    o->SetActive(false);
    o->get_transform()->set_position(Vector3{40, 0, 900});
    Ref<BattleUnit> unit = o->AddComponent<BattleUnit>();
    unit->data = Game::ShipData::New();
    unit->data->kind = Game::ShipData::kShip;
    unit->data->owner = 1;
    unit->data->name = "Drifter"_s;
    unit->data->maxHealth = 100;
    unit->data->health = 100;
    Ref<UnitStatusDisplaySpawner> spawner = o->AddComponent<UnitStatusDisplaySpawner>();
    spawner->displayPrefab = prefab;
    spawner->vrDisplayPrefab = vrPrefab;
    o->SetActive(true);
    Frame();
    Frame();

    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_gameObject()->get_name()->ToUTF8(), "VrStatusDisplay") << "the VR prefab";
    EXPECT_EQ(d->get_transform()->get_parent(), markers->markerContainer);
    EXPECT_EQ(hud->unitDisplayContainer->get_childCount(), 0) << "nothing in the flat HUD";
    const Vector3 angles = d->get_transform()->get_eulerAngles();
    EXPECT_NEAR(angles.x, 90, 1e-3f) << "laid flat over the sea";
    EXPECT_FALSE(d->arrow->get_activeSelf()) << "no edge arrow in VR";
    EXPECT_EQ(d->arrow->get_transform()->get_parent(), d->get_transform()) << "the arrow stays with the display";
    EXPECT_EQ(d->detailsPanel->get_transform()->get_parent(), panel->panelContainer);
    const Vector3 at = d->detailsPanel->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, 0);
    EXPECT_FLOAT_EQ(at.y, 0);
    EXPECT_FLOAT_EQ(at.z, 0);

    // It follows its unit in the world, and goes with it, details and all.
    o->get_transform()->set_position(Vector3{-60, 0, 1200});
    Frame();
    const Vector3 p = d->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, -60);
    EXPECT_FLOAT_EQ(p.z, 1200);
    EXPECT_FALSE(d->arrow->get_activeSelf()) << "off the head camera's view it still shows no arrow";
    Ref<GameObject> details = d->detailsPanel;
    Ref<GameObject> display = d->get_gameObject();
    unit->Remove();
    Frame();
    Frame();
    EXPECT_TRUE(display == nullptr);
    EXPECT_TRUE(details == nullptr);
    QuellinEngine::Object::DestroyImmediate(companions);
}

// The units' prefabs are the flat build's and name no VR display: in VR they take the one the
// marker controller carries (before, a VR battle's units had no display at all); with none there
// either the unit has none, and a flat build never asks for it.
TEST_F(UnitStatusDisplayTest, AUnitNamingNoVrDisplayTakesTheMarkerControllersOne)
{
    Ref<GameObject> vrPrefab = MakeDisplayPrefab();
    vrPrefab->set_name("VrStatusDisplay"_s);
    const struct
    {
        const char* name;
        bool vr, carried;
        const char* display; // the display's name, or nullptr for none
    } cases[] = {{"VR, carried", true, true, "VrStatusDisplay"},
                 {"VR, none carried", true, false, nullptr},
                 {"flat, carried", false, true, "StatusDisplay"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::ScopedVrForm form(c.vr);
        Ref<GameObject> companions = NewObject("Companions", nullptr);
        Ref<Game::HudMarkerController> markers = companions->AddComponent<Game::HudMarkerController>();
        markers->markerContainer = NewObject("Markers", companions->get_transform())->get_transform();
        markers->statusDisplayPrefab = c.carried ? vrPrefab : nullptr;
        Ref<BattleUnit> unit = NewUnit("Plain", Vector3{0, 0, 500}, prefab);
        Ref<UnitStatusDisplay> d = DisplayOf(unit);
        ASSERT_EQ(d != nullptr, c.display != nullptr);
        if (d != nullptr)
        {
            EXPECT_EQ(d->get_gameObject()->get_name()->ToUTF8(), c.display);
            EXPECT_EQ(d->get_transform()->get_parent(), c.vr ? markers->markerContainer : hud->unitDisplayContainer);
        }
        unit->Remove();
        Frame();
        Frame();
        QuellinEngine::Object::DestroyImmediate(companions);
    }
}

TEST_F(UnitStatusDisplayTest, WithoutTheMarkerControllerTheVrDisplayStaysAtTheRootNotInTheFlatHud)
{
    Game::ScopedVrForm vr;
    Ref<GameObject> o = GameObject::New("Loner"_s);
    o->SetActive(false);
    Ref<BattleUnit> unit = o->AddComponent<BattleUnit>();
    unit->data = Game::ShipData::New();
    unit->data->kind = Game::ShipData::kShip;
    Ref<UnitStatusDisplaySpawner> spawner = o->AddComponent<UnitStatusDisplaySpawner>();
    spawner->vrDisplayPrefab = prefab;
    o->SetActive(true);
    Frame();
    Frame();
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(d->detailsPanel->get_transform()->get_parent(), d->get_transform()) << "no panel: details stay";
}

TEST_F(UnitStatusDisplayTest, ADepthLevelWithoutAnIconLeavesTheIconWithAWarning)
{
    Ref<BattleUnit> unit = NewUnit("Diver", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    d->SetDepthIcon(2);
    Ref<QuellinEngine::Sprite> deep = d->depthIcon->get_sprite();
    EXPECT_EQ(deep, (*icons->depthIcons)[2]);
    LogRecorder log;
    d->SetDepthIcon(3);
    d->SetDepthIcon(-1);
    EXPECT_EQ(log.Count(kLogTypeWarning, "no depth icon"), 2u);
    EXPECT_EQ(d->depthIcon->get_sprite(), deep);
}

TEST_F(UnitStatusDisplayTest, TheDetailsShowTheUnitsFiguresOrThePlaceholder)
{
    Ref<BattleUnit> unit = NewUnit("Detail", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    Ref<Game::ShipData> data = unit->data;
    data->maxSpeed = 30;
    data->turningArc = 45;
    data->scoreValue = 120;
    data->maxAircraftLaunches = 0;
    data->detectsDeep = true;
    state->battleFactors2 = scriptrt::Array<float>::New(3);
    (*state->battleFactors2)[2] = 350;
    data->extra = Game::ShipExtraData::New();
    data->extra->name = "Capt. Orm"_s;
    data->extra->cost = 70;
    d->ShowDetails(true, data);
    EXPECT_TRUE(d->detailsPanel->get_activeSelf());
    EXPECT_EQ(TextOf(d->speedText), "30");
    EXPECT_EQ(TextOf(d->arcText), "45");
    EXPECT_EQ(TextOf(d->valueText), "120");
    EXPECT_EQ(TextOf(d->shotsText), "-") << "below 1: the placeholder";
    EXPECT_EQ(TextOf(d->extraText), "350");
    EXPECT_EQ(TextOf(d->itemNameText), "Capt. Orm");
    EXPECT_EQ(TextOf(d->itemValueText), "70");
    data->kind = 3;
    data->detectsDeep = false;
    data->extra = nullptr;
    d->ShowDetails(true, data);
    for (const Ref<UI::Text>& t : {d->speedText, d->arcText, d->extraText, d->itemNameText, d->itemValueText})
        EXPECT_EQ(TextOf(t), "-");
    d->ShowDetails(false, data);
    EXPECT_FALSE(d->detailsPanel->get_activeSelf());
}

TEST_F(UnitStatusDisplayTest, PlayingAnEntryTwiceRestartsItsRise)
{
    Ref<GameObject> entry = NewObject("Entry", root->get_transform());
    Ref<GameObject> rising = NewObject("Rising", entry->get_transform());
    rising->get_transform()->set_localPosition(Vector3{3, 10, 0});
    Ref<UI::Text> text = NewText("Text", rising->get_transform());
    Ref<HudEntryAnimator> a = entry->AddComponent<HudEntryAnimator>();
    a->entryTransform = rising->get_transform();
    a->fadeGraphic = text;
    a->Awake();
    a->Play();
    Run(1.0);
    const float halfway = rising->get_transform()->get_localPosition().y;
    EXPECT_GT(halfway, 10.0f);
    EXPECT_LT(halfway, 100.0f);
    a->Play();
    EXPECT_FLOAT_EQ(rising->get_transform()->get_localPosition().y, 10.0f) << "back at the start";
    Run(1.0);
    EXPECT_NEAR(rising->get_transform()->get_localPosition().y, halfway, 5.0f) << "the same rise again";
    EXPECT_GT(text->get_color().a, 0.5f) << "the fade waits 1.5 s from the last play";
    Run(1.2);
    EXPECT_NEAR(rising->get_transform()->get_localPosition().y, 100.0f, 1e-3f);
    EXPECT_NEAR(text->get_color().a, 0.0f, 1e-3f) << "faded out";
    EXPECT_FLOAT_EQ(rising->get_transform()->get_localPosition().x, 3.0f);
}

// ---- The units drive their displays ----

TEST_F(UnitStatusDisplayTest, AHitSetsTheBarAndDisablingShowsOutOfActionUntilTheNextRound)
{
    Ref<BattleUnit> unit = NewUnit("Target", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    Game::DamagePackage hit{};
    hit.damage = 50;
    unit->TakeDamage(hit);
    EXPECT_FLOAT_EQ(d->healthBar->get_fillAmount(), 0.5f) << "100 of 200";
    unit->Repair(40);
    EXPECT_FLOAT_EQ(d->healthBar->get_fillAmount(), 0.7f);

    unit->Disable();
    EXPECT_TRUE(d->statusText->get_enabled());
    EXPECT_EQ(TextOf(d->statusText), "Status_OutOfAction");
    unit->ResetTurn(true);
    EXPECT_TRUE(d->statusText->get_enabled()) << "still out of action this round";
    unit->TurnTick();
    unit->ResetTurn(true);
    EXPECT_FALSE(d->statusText->get_enabled()) << "back in play: the line is cleared";

    unit->state = BattleUnit::kCommandLost;
    unit->SetupLinks();
    EXPECT_EQ(TextOf(d->statusText), "Status_CommandLost");
    unit->AppendIdToLabel();
    EXPECT_EQ(TextOf(d->nameText), "Target #0");
}

TEST_F(UnitStatusDisplayTest, TheCameraDistanceSwitchesTheFrameExceptForAHiddenSubmarine)
{
    Ref<BattleUnit> unit = NewUnit("Sub", Vector3{0, 0, 500}, prefab);
    Ref<UnitStatusDisplay> d = DisplayOf(unit);
    unit->OnCameraChanged(1, -1500);
    EXPECT_TRUE(d->frame->get_enabled()) << "a distance of -1500 counts as 1500";
    unit->OnCameraChanged(1, 1000);
    EXPECT_FALSE(d->frame->get_enabled());
    unit->data->typeId = 6;
    unit->OnCameraChanged(1, 2000);
    d->SetShown(false);
    unit->OnCameraChanged(1, 1000);
    EXPECT_TRUE(d->frame->get_enabled()) << "a hidden submarine keeps its frame";
    d->SetShown(true);
    unit->OnCameraChanged(1, 1000);
    EXPECT_FALSE(d->frame->get_enabled());
}

TEST_F(UnitStatusDisplayTest, SelectingAShipShowsItsPartLabelsRedAtNoHealth)
{
    Ref<BattleUnit> unit = NewUnit("Flag", Vector3{0, 0, 500}, prefab);
    Ref<GameObject> hudLabel = NewObject("UnitLabel", nullptr);
    hudLabel->AddComponent<QuellinEngine::CanvasRenderer>();
    hudLabel->AddComponent<UI::Text>();
    hudLabel->AddComponent<Game::ScreenMarker>();
    hud->unitLabelPrefab = hudLabel;
    hud->unitLabelContainer = NewObject("UnitLabels", root->get_transform())->get_transform();
    hud->unitLabelsPanel = NewObject("UnitLabelsPanel", root->get_transform());
    for (const int32_t kind : {1, 2})
    {
        Ref<GameObject> part = GameObject::New(kind == 1 ? "Engine"_s : "Rudder"_s);
        part->get_transform()->SetParent(unit->get_transform(), false);
        part->AddComponent<Game::WeaponBase>()->data = Game::WeaponData::New();
        part->GetComponent<Game::WeaponBase>()->data->nameCode = kind;
    }
    unit->RegisterParts();
    unit->GetPart(1)->data->health = 0;
    unit->selection.isSelected = true;
    unit->ShowPartStatus(true);
    ASSERT_EQ(hud->unitLabels->get_Count(), 2);
    Ref<UI::Text> engine = hud->unitLabels->get_Item(0)->GetComponent<UI::Text>();
    Ref<UI::Text> rudder = hud->unitLabels->get_Item(1)->GetComponent<UI::Text>();
    EXPECT_EQ(TextOf(engine), "PartKind_Engine: 40 / 40");
    EXPECT_EQ(engine->get_color().b, 1.0f);
    EXPECT_EQ(TextOf(rudder), "PartKind_Rudder: 0 / 20");
    EXPECT_EQ(rudder->get_color().b, 0.0f) << "red";
    EXPECT_TRUE(DisplayOf(unit)->detailsPanel->get_activeSelf());
    unit->ShowPartStatus(false);
    EXPECT_EQ(hud->unitLabels->get_Count(), 0);
    EXPECT_FALSE(DisplayOf(unit)->detailsPanel->get_activeSelf());
}

// ---- The HUD's off-screen marker ----

TEST_F(UnitStatusDisplayTest, TheOffscreenMarkersCentreIsStrictAndItsPinHoldsTheBand)
{
    struct Case
    {
        Vector3 v;
        bool in;
    };
    const Case cases[] = {{{0.5f, 0.5f, 5}, true},      {{0.1f, 0.5f, 5}, false}, {{0.9f, 0.5f, 5}, false},
                          {{0.5f, 0.3f, 5}, false},     {{0.5f, 0.8f, 5}, false}, {{0.5f, 0.5f, -5}, false},
                          {{0.1001f, 0.3001f, 5}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(OffscreenMarker::InCentre(c.v), c.in) << c.v.x << "," << c.v.y;

    Ref<GameObject> element = NewObject("Tracker", root->get_transform());
    Ref<OffscreenMarker> m = element->AddComponent<OffscreenMarker>();
    m->marker = element->get_transform();
    m->Start();
    Ref<GameObject> thing = GameObject::New("Thing"_s);
    m->target = thing->get_transform();
    m->SetShown(true);
    EXPECT_FLOAT_EQ(m->minX, 0.2f);
    EXPECT_FLOAT_EQ(m->maxX, 0.2f);
    for (const Vector3 at : {Vector3{5000, 0, 500}, Vector3{-5000, 0, 500}, Vector3{30, 0, -300}})
    {
        thing->get_transform()->set_position(at);
        m->Place();
        EXPECT_FALSE(m->onScreen);
        EXPECT_FLOAT_EQ(m->pinnedPosition.x, 0.2f) << "the default band is the one column 0.2";
        EXPECT_NEAR(m->markerRect->get_anchoredPosition().x, 0.2f * 1334, 1e-2f);
    }
    // Low: the band's bottom is raised by 0.1 while the unit list is not compact.
    thing->get_transform()->set_position(Vector3{0, -5000, 500});
    m->Place();
    EXPECT_NEAR(m->pinnedPosition.y, 0.45f, 1e-5f);
    hud->unitListCompact = true;
    m->Place();
    EXPECT_NEAR(m->pinnedPosition.y, 0.35f, 1e-5f);
    hud->unitListCompact = false;
    // In the centre the element sits on the thing's screen point.
    thing->get_transform()->set_position(Vector3{0, 0, 500});
    m->Place();
    EXPECT_TRUE(m->onScreen);
    EXPECT_NEAR(element->get_transform()->get_position().x, 320.0f, 0.5f);
    EXPECT_NEAR(element->get_transform()->get_position().y, 180.0f, 0.5f);
    m->SetShown(false);
    thing->get_transform()->set_position(Vector3{5000, 0, 500});
    m->Place();
    EXPECT_TRUE(m->onScreen) << "switched off, it is left alone";
}
} // namespace HudTest
