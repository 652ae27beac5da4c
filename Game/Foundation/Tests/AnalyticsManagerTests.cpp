// AnalyticsManager and CanvasHeightSetter: what each kind of event sends to the social log (the
// engine's analytics session answers without a session here, so the social log is what shows), a
// fault of a sink as one warning, and the reference height each interface size gives.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Kits/Packages/Social/SocialSdk.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace AnalyticsManagerTests
{
using namespace Game;
using scriptrt::Ref;
using Social::SocialSdk;
using System::String;

class AnalyticsManagerTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        SocialSdk::Reset();
    }
    void TearDown() override
    {
        SocialSdk::Reset();
        FrameWorld::TearDown();
    }
    static std::vector<std::string> SocialLines(const LogRecorder& log)
    {
        std::vector<std::string> out;
        for (const LogRecorder::Line& line : log.lines)
            if (line.message.rfind("[social] event ", 0) == 0)
                out.push_back(line.message);
        return out;
    }
};

TEST_F(AnalyticsManagerTest, EachKindOfEventReachesTheSocialLogWithItsValues)
{
    SocialSdk::Init(nullptr, nullptr);
    LogRecorder log;
    AnalyticsManager::LogEvent("NoValue"_s, nullptr);
    AnalyticsManager::LogEvent("Seven"_s, 7);
    AnalyticsManager::LogEventValues("Both"_s, 1.5f, -2.0f);
    AnalyticsManager::LogEventValues("OnlySecond"_s, nullptr, 4.0f);
    AnalyticsManager::LogEventValues("OnlyFirst"_s, 0.25f, nullptr);
    AnalyticsManager::LogEventDetail("Menu"_s, "Options"_s);
    AnalyticsManager::LogEventDetail("Menu"_s, String::Empty());
    AnalyticsManager::LogEventDetail("Menu"_s, nullptr);
    const std::vector<std::string> expected = {
        "[social] event NoValue",
        "[social] event Seven sum 0 Value1=7",
        "[social] event Both sum 0 Value1=1.5 Value2=-2",
        "[social] event OnlySecond",
        "[social] event OnlyFirst sum 0 Value1=0.25",
        "[social] event Menu_Options",
        "[social] event Menu_",
    };
    EXPECT_EQ(SocialLines(log), expected);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u);
}

TEST_F(AnalyticsManagerTest, BeforeTheSocialInitialisationNothingReachesTheSocialLogNorWaits)
{
    LogRecorder log;
    AnalyticsManager::LogEvent("Early"_s, 3);
    SocialSdk::Init(nullptr, nullptr);
    EXPECT_TRUE(SocialLines(log).empty());
    EXPECT_EQ(SocialSdk::S().eventCount, 0);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u) << "the manager does not ask the social log before it is ready";
}

TEST_F(AnalyticsManagerTest, AFaultOfASinkBecomesOneWarningAndSkipsTheRest)
{
    SocialSdk::Init(nullptr, nullptr);
    LogRecorder log;
    AnalyticsManager::LogEvent(String::Empty(), 1); // the engine's sink refuses an empty name
    EXPECT_EQ(log.Count(kLogTypeWarning, "An analytics event was not sent: "), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
    EXPECT_TRUE(SocialLines(log).empty());
    EXPECT_EQ(SocialSdk::S().eventCount, 0);
}

TEST_F(AnalyticsManagerTest, TheManagerIsASceneSingletonMadeOnFirstUse)
{
    AnalyticsManager::LogEvent("First"_s, nullptr);
    Ref<AnalyticsManager> first = QuellinEngine::Object::FindObjectOfType<AnalyticsManager>();
    ASSERT_NE(first, nullptr);
    AnalyticsManager::LogEvent("Second"_s, nullptr);
    EXPECT_EQ(QuellinEngine::Object::FindObjectsOfType<AnalyticsManager>()->get_Length(), 1);
}

class CanvasHeightSetterTest : public FoundationTest::FrameWorld
{
protected:
    void TearDown() override
    {
        CanvasHeightSetter::S().uiSizeSource = nullptr;
        FrameWorld::TearDown();
    }
};

TEST_F(CanvasHeightSetterTest, EachSizeSetsItsHeightAndKeepsTheWidth)
{
    Ref<QuellinEngine::GameObject> root = QuellinEngine::GameObject::New("Canvas"_s);
    Ref<QuellinEngine::UI::CanvasScaler> scaler = root->AddComponent<QuellinEngine::UI::CanvasScaler>();
    scaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
    Ref<CanvasHeightSetter> setter = root->AddComponent<CanvasHeightSetter>();
    const int heights[] = {540, 500, 460, 420, 380, 340};
    for (int32_t size = 0; size < CanvasHeightSetter::kSizeCount; ++size)
    {
        setter->ApplyUiSize(size);
        EXPECT_EQ(scaler->get_referenceResolution().x, 960.0f) << size;
        EXPECT_EQ(scaler->get_referenceResolution().y, float(heights[size])) << size;
    }
    EXPECT_EQ(FoundationTest::RaisedClass([&] { setter->ApplyUiSize(6); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(FoundationTest::RaisedClass([&] { setter->ApplyUiSize(-1); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(scaler->get_referenceResolution().y, 340.0f) << "a refused size changes nothing";
}

TEST_F(CanvasHeightSetterTest, StartAppliesTheStateOptionAndApplyToAllReachesEverySetter)
{
    CanvasHeightSetter::S().uiSizeSource = Ref<UiSizeSource>(scriptrt::Lambda([] { return int32_t(4); }));
    Ref<QuellinEngine::GameObject> a = QuellinEngine::GameObject::New("A"_s);
    Ref<QuellinEngine::UI::CanvasScaler> scalerA = a->AddComponent<QuellinEngine::UI::CanvasScaler>();
    a->AddComponent<CanvasHeightSetter>();
    Ref<QuellinEngine::GameObject> b = QuellinEngine::GameObject::New("B"_s);
    Ref<QuellinEngine::UI::CanvasScaler> scalerB = b->AddComponent<QuellinEngine::UI::CanvasScaler>();
    b->AddComponent<CanvasHeightSetter>();
    // A table left empty (as a scene would bring one) is made afresh at Start.
    b->GetComponent<CanvasHeightSetter>()->heights = scriptrt::Array<int32_t>::New(0);
    Ref<QuellinEngine::GameObject> bare = QuellinEngine::GameObject::New("NoScaler"_s);
    bare->AddComponent<CanvasHeightSetter>();
    Frame(); // Start
    EXPECT_EQ(scalerA->get_referenceResolution().y, 380.0f);
    EXPECT_EQ(scalerB->get_referenceResolution().y, 380.0f);
    CanvasHeightSetter::ApplyToAll(1);
    EXPECT_EQ(scalerA->get_referenceResolution().y, 500.0f);
    EXPECT_EQ(scalerB->get_referenceResolution().y, 500.0f);
}

// The scaler's canvas for a screen of `screen` pixels, in units.
QuellinEngine::Vector2 CanvasUnits(const Ref<QuellinEngine::UI::CanvasScaler>& scaler, QuellinEngine::Vector2 screen)
{
    const float scale = scaler->ScreenScaleFactor(screen);
    return {screen.x / scale, screen.y / scale};
}

// With the layout's size given, a size's height holds only while the canvas still holds the
// layout: on a 16:9 screen the largest sizes shrank a 960 x 540 canvas to 762 x 428 units, under
// menus that need more, and cut their titles and bottom rows.
TEST_F(CanvasHeightSetterTest, ALayoutSizeLowersTheHeightOnlyAsFarAsTheCanvasHoldsTheLayout)
{
    Ref<QuellinEngine::GameObject> root = QuellinEngine::GameObject::New("Canvas"_s);
    Ref<QuellinEngine::UI::CanvasScaler> scaler = root->AddComponent<QuellinEngine::UI::CanvasScaler>();
    scaler->set_scaleMode(QuellinEngine::UI::CanvasScaleMode::ScaleWithScreen);
    scaler->set_widthHeightMatch(0.5f);
    struct Case
    {
        const char* name;
        QuellinEngine::Vector2 screen, layout;
        float wanted;
        bool kept; // the wanted height stands
    } cases[] = {
        {"16:9, the smallest size", {1920, 1080}, {780, 440}, 540, true},
        {"16:9, the largest size", {1920, 1080}, {780, 440}, 340, false},
        {"16:9, a middle size with room", {1920, 1080}, {780, 440}, 460, true},
        {"4:3, held by the width", {1024, 768}, {780, 440}, 380, false},
        {"19.5:9, held by the height", {2436, 1125}, {780, 500}, 540, false},
        {"no layout size", {1920, 1080}, {0, 0}, 340, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float height = CanvasHeightSetter::HeightKeepingLayout(c.screen, 960, c.wanted, 0.5f, c.layout);
        if (c.kept)
        {
            EXPECT_EQ(height, c.wanted);
            continue;
        }
        EXPECT_GT(height, c.wanted);
        scaler->set_referenceResolution(QuellinEngine::Vector2{960, height});
        const QuellinEngine::Vector2 canvas = CanvasUnits(scaler, c.screen);
        // Just large enough: the binding direction is the layout's own.
        EXPECT_GE(canvas.x, c.layout.x - 0.01f);
        EXPECT_GE(canvas.y, c.layout.y - 0.01f);
        EXPECT_NEAR(std::min(canvas.x - c.layout.x, canvas.y - c.layout.y), 0.0f, 0.01f);
    }
    // A scaler that follows the width alone: the height changes nothing, so nothing is kept.
    EXPECT_EQ(CanvasHeightSetter::HeightKeepingLayout({1920, 1080}, 960, 340, 0.0f, {780, 440}), 340.0f);

    // Through the setter, on this run's screen: the canvas holds the layout at every size.
    Ref<CanvasHeightSetter> setter = root->AddComponent<CanvasHeightSetter>();
    setter->layoutSize = QuellinEngine::Vector2{780, 440};
    const QuellinEngine::Vector2 screen{float(QuellinEngine::Screen::get_width()),
                                        float(QuellinEngine::Screen::get_height())};
    if (screen.x > 0 && screen.y > 0)
        for (int32_t size = 0; size < CanvasHeightSetter::kSizeCount; ++size)
        {
            scaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
            setter->ApplyUiSize(size);
            const QuellinEngine::Vector2 canvas = CanvasUnits(scaler, screen);
            EXPECT_GE(canvas.x, 780 - 0.01f) << size;
            EXPECT_GE(canvas.y, 440 - 0.01f) << size;
            EXPECT_GE(scaler->get_referenceResolution().y, float(CanvasHeightSetter::HeightFor(size))) << size;
        }
}

// A screen narrower than the layouts were drawn for (4:3 under a 16:9 layout) cut them at the
// smallest size already, as the height was held at the smallest size's: the setter raises it past
// that so the canvas holds the layout, and every size then shows the same whole layout.
TEST_F(CanvasHeightSetterTest, AScreenTooNarrowForTheSmallestSizeStillHoldsTheLayout)
{
    Ref<QuellinEngine::GameObject> root = QuellinEngine::GameObject::New("Canvas"_s);
    Ref<QuellinEngine::UI::CanvasScaler> scaler = root->AddComponent<QuellinEngine::UI::CanvasScaler>();
    scaler->set_scaleMode(QuellinEngine::UI::CanvasScaleMode::ScaleWithScreen);
    scaler->set_widthHeightMatch(0.5f);
    Ref<CanvasHeightSetter> setter = root->AddComponent<CanvasHeightSetter>();
    setter->layoutSize = QuellinEngine::Vector2{940, 526}; // the navigator's screens
    const QuellinEngine::Vector2 screens[] = {{640, 480}, {1024, 768}, {1334, 750}, {2436, 1125}};
    for (const QuellinEngine::Vector2& screen : screens)
        for (int32_t size = 0; size < CanvasHeightSetter::kSizeCount; ++size)
        {
            SCOPED_TRACE(::testing::Message() << screen.x << " x " << screen.y << ", size " << size);
            scaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
            setter->ApplyUiSizeOn(size, screen);
            const QuellinEngine::Vector2 canvas = CanvasUnits(scaler, screen);
            EXPECT_GE(canvas.x, 940 - 0.01f);
            EXPECT_GE(canvas.y, 526 - 0.01f);
            EXPECT_GE(scaler->get_referenceResolution().y, float(CanvasHeightSetter::HeightFor(size)));
        }
}

// A change made while an interface is hidden reaches no setter (only active ones are found): the
// hidden one takes the option when it shows again, and not before its Start.
TEST_F(CanvasHeightSetterTest, AnInterfaceHiddenDuringAChangeTakesTheSizeWhenShownAgain)
{
    int32_t option = 0;
    CanvasHeightSetter::S().uiSizeSource = Ref<UiSizeSource>(scriptrt::Lambda([&option] { return option; }));
    Ref<QuellinEngine::GameObject> shown = QuellinEngine::GameObject::New("Shown"_s);
    Ref<QuellinEngine::UI::CanvasScaler> shownScaler = shown->AddComponent<QuellinEngine::UI::CanvasScaler>();
    shown->AddComponent<CanvasHeightSetter>();
    Ref<QuellinEngine::GameObject> hidden = QuellinEngine::GameObject::New("Hidden"_s);
    Ref<QuellinEngine::UI::CanvasScaler> hiddenScaler = hidden->AddComponent<QuellinEngine::UI::CanvasScaler>();
    hiddenScaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
    hidden->AddComponent<CanvasHeightSetter>();
    Frame(); // Start: size 0
    hidden->SetActive(false);
    option = 5;
    CanvasHeightSetter::ApplyToAll(option);
    EXPECT_EQ(shownScaler->get_referenceResolution().y, 340.0f);
    EXPECT_EQ(hiddenScaler->get_referenceResolution().y, 540.0f) << "not found while hidden";
    hidden->SetActive(true);
    EXPECT_EQ(hiddenScaler->get_referenceResolution().y, 340.0f) << "shown again";
    EXPECT_EQ(hiddenScaler->get_referenceResolution().x, 960.0f);

    // Enabled for the first time, a setter leaves the scaler to its Start.
    option = 2;
    Ref<QuellinEngine::GameObject> fresh = QuellinEngine::GameObject::New("Fresh"_s);
    Ref<QuellinEngine::UI::CanvasScaler> freshScaler = fresh->AddComponent<QuellinEngine::UI::CanvasScaler>();
    freshScaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
    fresh->AddComponent<CanvasHeightSetter>();
    EXPECT_EQ(freshScaler->get_referenceResolution().y, 540.0f);
    Frame();
    EXPECT_EQ(freshScaler->get_referenceResolution().y, 460.0f);
}
} // namespace AnalyticsManagerTests
