// The VR panels over the VR test scene: the fleet screens' world-space panel, the controller
// hints, the panel scaler, the hand items' panel and the rig's below-surface overlay.
#include <gtest/gtest.h>

#include "Game/Cameras/Vr/ControllerItemHolder.h"
#include "Game/Cameras/Vr/FleetVrPanel.h"
#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Game/Cameras/Vr/VrControllerHints.h"
#include "Game/Cameras/Vr/VrPanels.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/Text.h"

namespace VrTest
{
using Game::FleetVrPanel;
using Game::VrControllerHints;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using QuellinEngine::UI::Scrollbar;

namespace
{
Ref<GameObject> Object(const char* name)
{
    return GameObject::New(System::String::FromUTF8(name));
}

Ref<Scrollbar> Bar(const char* name, float value)
{
    Ref<Scrollbar> bar = Object(name)->AddComponent<Scrollbar>();
    bar->set_value(value);
    return bar;
}
} // namespace

class FleetVrPanelTest : public VrScene
{
protected:
    void SetUp() override
    {
        VrScene::SetUp();
        Build(Game::VrSceneMode::kMainScene);
        holder = right->AddComponent<Game::ControllerItemHolder>();
        holder->Initialize();
        anchor = Object("MenuAnchor");
        anchor->get_transform()->set_position(Vector3{1, 2, 3});
        rigController->worldMenuAnchor = anchor;
        Ref<GameObject> o = Object("Panel");
        o->AddComponent<QuellinEngine::Canvas>();
        o->AddComponent<QuellinEngine::LineRenderer>();
        panel = o->AddComponent<FleetVrPanel>();
        panel->fadeGroup = o->AddComponent<QuellinEngine::CanvasGroup>();
        panel->listPanelA = Object("ListA");
        panel->listPanelB = Object("ListB");
        panel->listPanelC = Object("ListC");
        panel->listScrollbarA = Bar("BarA", 0.5f);
        panel->listScrollbarB = Bar("BarB", 0.8f);
        panel->listScrollbarC = Bar("BarC", 0.9f);
        Step(); // Start
    }

    static inline Ref<FleetVrPanel> panel;
    static inline Ref<Game::ControllerItemHolder> holder;
    static inline Ref<GameObject> anchor;
};

TEST_F(FleetVrPanelTest, StartHangsThePanelOnTheControllerAndAimsItsCanvasAtThePointer)
{
    EXPECT_EQ(panel->get_gameObject()->get_name()->ToUTF8(), "FleetVrPanel");
    EXPECT_EQ(panel->get_transform()->get_parent(), right->get_transform());
    EXPECT_FLOAT_EQ(panel->get_transform()->get_localScale().x, holder->itemScale);
    EXPECT_EQ(panel->GetComponent<QuellinEngine::Canvas>()->get_worldCamera(), module->uiCamera);
    EXPECT_EQ(panel->lineOrigin, anchor);
    EXPECT_EQ(panel->laserLine, panel->GetComponent<QuellinEngine::LineRenderer>());
}

TEST_F(FleetVrPanelTest, TheFadeFollowsTheViewAlignment)
{
    struct Case
    {
        float dot, alpha;
    } const cases[] = {{1, 1}, {0.91f, 1}, {0.8f, 0.5f}, {0.85f, 0.75f}, {0.7f, 0.5f}, {0.2f, 0.5f}, {-1, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(panel->FadeAlpha(c.dot), c.alpha, 1e-5f) << c.dot;

    // From the head camera: a panel at 0.85 of straight ahead fades to 0.75 on its frame.
    panel->get_transform()->SetParent(nullptr, true);
    head->get_transform()->set_position(Vector3{0, 0, 0});
    head->get_transform()->set_rotation(Quaternion::get_identity());
    panel->get_transform()->set_position(Vector3{std::sqrt(1 - 0.85f * 0.85f), 0, 0.85f});
    panel->UpdateFade();
    EXPECT_NEAR(panel->fadeGroup->get_alpha(), 0.75f, 1e-4f);
}

TEST_F(FleetVrPanelTest, TheLineRunsToTheShownTargetAndStaysHiddenOnceCleared)
{
    auto* native = static_cast<::LineRenderer*>(panel->laserLine->GetCachedPtr());
    Ref<GameObject> slot = Object("Slot");
    slot->get_transform()->set_position(Vector3{-5, 6, 70});
    panel->ShowLine(true, slot);
    Step();
    EXPECT_TRUE(panel->laserLine->get_enabled());
    ASSERT_GE(native->GetPositionCount(), 2);
    EXPECT_FLOAT_EQ(native->GetPosition(0).x, 1);
    EXPECT_FLOAT_EQ(native->GetPosition(0).z, 3);
    EXPECT_FLOAT_EQ(native->GetPosition(1).x, -5);
    EXPECT_FLOAT_EQ(native->GetPosition(1).z, 70);
    EXPECT_FLOAT_EQ(native->GetStartWidth(), 10);

    panel->ShowLine(false, slot);
    EXPECT_EQ(panel->lineTarget, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        Step();
        EXPECT_FALSE(panel->laserLine->get_enabled()) << "frame " << i;
    }

    // A target destroyed while shown hides the line.
    panel->ShowLine(true, slot);
    QuellinEngine::Object::DestroyImmediate(slot);
    Step();
    EXPECT_FALSE(panel->laserLine->get_enabled());
}

TEST_F(FleetVrPanelTest, TheScrollEventsMoveTheShownListsByOneStep)
{
    Game::VrPointerInputModule::RaisePointerEvent(1);
    EXPECT_NEAR(panel->listScrollbarA->get_value(), 0.31f, 1e-5f);
    EXPECT_NEAR(panel->listScrollbarB->get_value(), 0.61f, 1e-5f) << "both lists by the same step";
    EXPECT_NEAR(panel->listScrollbarC->get_value(), 0.9f, 1e-5f) << "the vertical event leaves list C";
    Game::VrPointerInputModule::RaiseHorizontalPointerEvent(-1);
    EXPECT_NEAR(panel->listScrollbarC->get_value(), 1.0f, 1e-5f) << "0.9 + 0.45, clamped to the bar";
    Game::VrPointerInputModule::RaiseHorizontalPointerEvent(1);
    EXPECT_NEAR(panel->listScrollbarC->get_value(), 0.55f, 1e-5f);

    panel->listPanelA->SetActive(false);
    Game::VrPointerInputModule::RaisePointerEvent(-1);
    EXPECT_NEAR(panel->listScrollbarA->get_value(), 0.31f, 1e-5f) << "a hidden list keeps its bar";
    EXPECT_NEAR(panel->listScrollbarB->get_value(), 0.8f, 1e-5f);

    panel->set_enabled(false);
    Game::VrPointerInputModule::RaisePointerEvent(1);
    EXPECT_NEAR(panel->listScrollbarB->get_value(), 0.8f, 1e-5f) << "unsubscribed while disabled";
}

// ---------------------------------------------------------------- controller hints

class VrControllerHintsTest : public VrScene
{
protected:
    Ref<VrControllerHints> MakeHints(Ref<GameObject> on)
    {
        Ref<VrControllerHints> hints = on->AddComponent<VrControllerHints>();
        hints->hintPanel = Object("HintPanel");
        hints->labelsA = scriptrt::Array<Ref<GameObject>>::New(3);
        hints->labelsB = scriptrt::Array<Ref<GameObject>>::New(3);
        hints->textsA = scriptrt::Array<Ref<QuellinEngine::UI::Text>>::New(3);
        hints->textsB = scriptrt::Array<Ref<QuellinEngine::UI::Text>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            (*hints->labelsA)[i] = Object("LabelA");
            (*hints->labelsB)[i] = Object("LabelB");
            (*hints->textsA)[i] = Object("TextA")->AddComponent<QuellinEngine::UI::Text>();
            (*hints->textsB)[i] = Object("TextB")->AddComponent<QuellinEngine::UI::Text>();
        }
        hints->hintLines = scriptrt::Array<Ref<QuellinEngine::LineRenderer>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            (*hints->hintLines)[i] = Object("HintLine")->AddComponent<QuellinEngine::LineRenderer>();
        return hints;
    }
    static float Width(const Ref<QuellinEngine::LineRenderer>& line)
    {
        return static_cast<::LineRenderer*>(line->GetCachedPtr())->GetWidthMultiplier();
    }
    static std::string Shown(const Ref<VrControllerHints>& hints)
    {
        std::string s;
        for (int32_t i = 0; i < 3; ++i)
            s += (*hints->labels)[i]->get_activeSelf() ? '1' : '0';
        return s;
    }
};

TEST_F(VrControllerHintsTest, TheRigSelectsEachControllersSetAndTheModeSetsTheLabelsAndLines)
{
    Ref<GameObject> a = Object("HandA"), b = Object("HandB");
    Ref<VrControllerHints> first = MakeHints(a);
    Ref<VrControllerHints> second = MakeHints(b);
    Build(Game::VrSceneMode::kMainScene);
    rigController->controllerA = a;
    rigController->controllerB = b;
    rigController->Initialize();
    EXPECT_FALSE(first->secondController);
    EXPECT_TRUE(second->secondController);
    EXPECT_EQ(first->labels, first->labelsA);
    EXPECT_EQ(second->texts, second->textsB);
    EXPECT_FALSE(first->hintPanel->get_activeSelf());

    struct Case
    {
        int32_t mode;
        float width;
        std::string firstShown, secondShown;
        std::string firstText1, secondText3;
    } const cases[] = {
        {Game::VrSceneMode::kMainScene, 0.0013f, "100", "001", "VrHint_MainScene", "VrHint_Pointer"},
        {Game::VrSceneMode::kOnline, 2.0f, "100", "001", "VrHint_Menu", "VrHint_Pointer"},
        {Game::VrSceneMode::kBattle, 2.0f, "111", "011", "VrHint_BattleMenu", "VrHint_BattleSelect"},
        {Game::VrSceneMode::kBattleScript, 2.0f, "000", "000", "", ""},
    };
    for (const Case& c : cases)
    {
        Game::PlatformModeHolder::get_Instance()->set_Mode(c.mode);
        for (const Ref<VrControllerHints>& h : {first, second})
            for (int32_t i = 0; i < 3; ++i)
            {
                (*h->labels)[i]->SetActive(true);
                (*h->texts)[i]->set_text(""_s);
            }
        first->Refresh();
        second->Refresh();
        EXPECT_NEAR(Width((*first->hintLines)[0]), c.width, 1e-6f) << c.mode;
        EXPECT_NEAR(Width((*second->hintLines)[1]), c.width, 1e-6f) << c.mode;
        EXPECT_EQ(Shown(first), c.firstShown) << c.mode;
        EXPECT_EQ(Shown(second), c.secondShown) << c.mode;
        EXPECT_EQ((*first->texts)[0]->get_text()->ToUTF8(), c.firstText1) << c.mode;
        EXPECT_EQ((*second->texts)[2]->get_text()->ToUTF8(), c.secondText3) << c.mode;
    }

    // A shown overview switches the menus' hints to its own.
    Ref<Game::VrOverviewView> overview = Object("Overview")->AddComponent<Game::VrOverviewView>();
    overview->viewObject = Object("OverviewView");
    Game::PlatformModeHolder::get_Instance()->set_Mode(Game::VrSceneMode::kMainScene);
    first->Refresh();
    EXPECT_EQ((*first->texts)[0]->get_text()->ToUTF8(), "VrHint_Overview");
    EXPECT_NEAR(Width((*first->hintLines)[0]), 2.0f, 1e-6f) << "the overview keeps the lines wide";
}

TEST_F(VrControllerHintsTest, TwoTogglesLeaveThePanelAsItWasRefreshingOnlyWhenItOpens)
{
    Ref<VrControllerHints> hints = MakeHints(Object("Hand"));
    Build(Game::VrSceneMode::kBattle);
    hints->SelectControllerSet(false);
    hints->Toggle();
    EXPECT_TRUE(hints->hintPanel->get_activeSelf());
    EXPECT_EQ((*hints->texts)[0]->get_text()->ToUTF8(), "VrHint_BattleMenu") << "refreshed on opening";
    (*hints->texts)[0]->set_text("kept"_s);
    hints->Toggle();
    EXPECT_FALSE(hints->hintPanel->get_activeSelf());
    EXPECT_EQ((*hints->texts)[0]->get_text()->ToUTF8(), "kept") << "not refreshed on closing";
    hints->Toggle();
    hints->Hide();
    EXPECT_FALSE(hints->hintPanel->get_activeSelf());
}

// ---------------------------------------------------------------- panel scaler, hand items, overlay

TEST_F(VrScene, VrPanelScalerExpandsAndRestoresInVrBuildsOnly)
{
    Build(Game::VrSceneMode::kMainScene);
    for (bool vr : {true, false})
    {
        Game::ScopedVrForm form(vr);
        Ref<GameObject> target = Object("Panel");
        target->get_transform()->set_localPosition(Vector3{1, 2, 10});
        target->get_transform()->set_localScale(Vector3{0.5f, 0.8f, 0.9f});
        Ref<Game::VrPanelScaler> scaler = Object("Scaler")->AddComponent<Game::VrPanelScaler>();
        scaler->target = target->get_transform();
        scaler->Start();
        scaler->Expand();
        const Vector3 expanded = target->get_transform()->get_localPosition();
        const Vector3 expandedScale = target->get_transform()->get_localScale();
        scaler->Restore();
        const Vector3 restored = target->get_transform()->get_localPosition();
        const Vector3 restoredScale = target->get_transform()->get_localScale();
        if (vr)
        {
            EXPECT_FLOAT_EQ(expanded.z, 6);
            EXPECT_FLOAT_EQ(expanded.x, 1);
            EXPECT_FLOAT_EQ(expandedScale.x, 0.7f);
            EXPECT_FLOAT_EQ(expandedScale.y, 0.7f) << "made uniform from x";
            EXPECT_FLOAT_EQ(restored.z, 10);
            EXPECT_FLOAT_EQ(restoredScale.z, 0.5f);
        }
        else
        {
            EXPECT_FLOAT_EQ(expanded.z, 10) << "flat build untouched";
            EXPECT_FLOAT_EQ(expandedScale.y, 0.8f);
            EXPECT_FLOAT_EQ(restoredScale.z, 0.9f);
        }
    }
}

TEST_F(VrScene, HandItemPanelsTakeTheirSideAndTheRigTogglesThem)
{
    Ref<GameObject> prefab = Object("HandItem");
    Ref<Game::HandItemPanel> template_ = prefab->AddComponent<Game::HandItemPanel>();
    Ref<GameObject> panelObject = Object("ItemPanel");
    panelObject->get_transform()->SetParent(prefab->get_transform(), false);
    template_->panel = panelObject;
    template_->contentPrefab = Object("Content");
    template_->leftPlacement = Game::HandItemPlacement{Vector3{-1, 0, 0}, Vector3{0, 0, 0}, 2};
    template_->rightPlacement = Game::HandItemPlacement{Vector3{1, 0, 0}, Vector3{0, 0, 0}, 3};
    Build(Game::VrSceneMode::kMainScene);
    rigController->handItemPrefab = prefab;
    rigController->Initialize();
    Ref<Game::HandItemPanel> a = rigController->handItemA->GetComponent<Game::HandItemPanel>();
    Ref<Game::HandItemPanel> b = rigController->handItemB->GetComponent<Game::HandItemPanel>();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->rightSide);
    EXPECT_TRUE(b->rightSide);
    EXPECT_FLOAT_EQ(a->panel->get_transform()->get_localPosition().x, -1);
    EXPECT_FLOAT_EQ(b->panel->get_transform()->get_localScale().x, 3);
    EXPECT_FALSE(b->panel->get_activeSelf());
    EXPECT_TRUE(Take("actions.").empty()) << "the panels, not the scene, take the calls";

    rigController->ToggleHandItems();
    EXPECT_TRUE(a->panel->get_activeSelf());
    ASSERT_NE(a->content, nullptr) << "built before it shows";
    Ref<GameObject> built = a->content;
    rigController->ToggleHandItems();
    rigController->ToggleHandItems();
    EXPECT_EQ(a->content, built) << "built once";
    rigController->HideHandItems();
    EXPECT_FALSE(a->panel->get_activeSelf());
    EXPECT_FALSE(b->panel->get_activeSelf());
}

TEST_F(VrScene, TheOverlayCanvasShowsOnlyWhileTheHeadIsBelowTheSurface)
{
    Ref<GameObject> prefab = Object("OverlayPrefab");
    prefab->AddComponent<QuellinEngine::Canvas>();
    Build(Game::VrSceneMode::kMainScene);
    rigController->overlayCanvasPrefab = prefab;
    rigController->Initialize();
    ASSERT_NE(rigController->overlayCanvas, nullptr) << "made from the prefab";
    rigController->belowSurfaceHeight = 1;
    head->get_transform()->set_localPosition(Vector3{0, 0.5f, 0});
    rigController->UpdateBelowSurfaceView();
    EXPECT_TRUE(rigController->overlayCanvas->get_enabled());
    EXPECT_EQ(rigController->overlayCanvas->get_worldCamera(), head);
    head->get_transform()->set_localPosition(Vector3{0, 1.5f, 0});
    rigController->UpdateBelowSurfaceView();
    EXPECT_FALSE(rigController->overlayCanvas->get_enabled());
}
} // namespace VrTest
