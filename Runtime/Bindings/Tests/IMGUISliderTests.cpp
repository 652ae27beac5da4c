// Sliders and scrollbars in a script's OnGUI through the GUI module: the slider handler's drags,
// thumb hit areas, reversed and empty ranges, page steps of scrollbar troughs with their repeat
// timing, and the arrow buttons' repeats. Timing is moved through GUI.nextScrollStepTime instead
// of waiting.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/SliderHandler.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace IMGUISliderTest
{
using QuellinEngine::GUI;
using QuellinEngine::GUIStyle;
using QuellinEngine::Rect;
using scriptrt::Ref;

// One slider or scrollbar at the top left: a 110 x 20 slider without padding, or a 150 x 20
// scrollbar with 20-wide arrow buttons around a 110-wide track whose thumb is at least 10 long.
class Sliders : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Sliders, QuellinEngine::CodeBehaviour);

public:
    float value;
    float size;
    float start;
    float end;
    float thumbWidth;
    bool scrollbar;
    bool noThumb;
    bool vertical;
    bool changed;
    int32_t passes;

    void OnGUI()
    {
        Ref<GUIStyle> track = GUIStyle::New();
        Ref<GUIStyle> thumb = noThumb ? Ref<GUIStyle>() : GUIStyle::New();
        GUI::set_changed(false);
        if (!scrollbar)
        {
            if (!noThumb)
            {
                thumb->set_fixedWidth(thumbWidth);
                thumb->set_fixedHeight(thumbWidth);
            }
            const Rect r = vertical ? Rect(0, 0, 20, 110) : Rect(0, 0, 110, 20);
            value = GUI::Slider(r, value, size, start, end, track, thumb, !vertical, 0);
            ++passes;
        }
        else
        {
            thumb->get_padding()->set_left(5);
            thumb->get_padding()->set_right(5);
            Ref<GUIStyle> minus = GUIStyle::New();
            minus->set_fixedWidth(20);
            Ref<GUIStyle> plus = GUIStyle::New();
            plus->set_fixedWidth(20);
            value = GUI::Scroller(Rect(0, 0, 150, 20), value, size, start, end, track, thumb, minus, plus, true);
        }
        changed = changed || GUI::get_changed();
    }
};
} // namespace IMGUISliderTest

SCRIPT_REFLECT(IMGUISliderTest::Sliders, "IMGUISliderTest", SCRIPT_FIELD(value), SCRIPT_FIELD(size),
               SCRIPT_FIELD(start), SCRIPT_FIELD(end), SCRIPT_FIELD(thumbWidth), SCRIPT_FIELD(scrollbar),
               SCRIPT_FIELD(noThumb), SCRIPT_FIELD(vertical), SCRIPT_FIELD(changed), SCRIPT_FIELD(passes),
               SCRIPT_METHOD(OnGUI));

namespace
{
using IMGUISliderTest::Sliders;

class SliderHandlerTest : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        sliders = AddBehaviour<Sliders>("IMGUISliderTest", "Sliders");
        ASSERT_NE(sliders, nullptr);
        sliders->end = 10;
        sliders->thumbWidth = 10;
        ::GUI::UsePageScrollbars() = true;
    }
    void TearDown() override
    {
        ::GUI::UsePageScrollbars() = true;
        OnGUITestFixture::TearDown();
    }
    // A repaint with the next repeat step already due.
    void RepaintWhenDue()
    {
        QuellinEngine::GUI::set_nextScrollStepTime(System::DateTime::get_Now().AddMilliseconds(-1.0));
        GetGUIManager().Repaint(0);
    }

    Sliders* sliders = nullptr;
};

TEST_F(SliderHandlerTest, ClicksAndDragsOnAPlainSlider)
{
    struct Case
    {
        const char* name;
        float start, end, thumb;
        bool vertical;
        float press, drag;
        float afterPress, afterDrag;
        bool used;
    };
    const Case cases[] = {
        // 10 pixels per value: the press at 55 puts the thumb's centre under it (value 5), the
        // drag of 20 pixels adds 2.
        {"trough press jumps and drags", 0, 10, 10, false, 55, 75, 5, 7, true},
        {"vertical", 0, 10, 10, true, 55, 75, 5, 7, true},
        // Reversed: the left end is 10.
        {"reversed range", 10, 0, 10, false, 55, 75, 5, 3, true},
        // A 4-wide thumb at value 0 spans 0-4 but takes presses 12 wide around its centre:
        // a press at 7 grabs it without moving it.
        {"narrow thumb grabs 12 wide", 0, 10, 4, false, 7, 17, 0, 0.943396f, true},
        // Start = end: presses are ignored.
        {"empty slider", 3, 3, 10, false, 55, 75, 3, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sliders->start = c.start;
        sliders->end = c.end;
        sliders->value = c.start;
        sliders->thumbWidth = c.thumb;
        sliders->vertical = c.vertical;
        auto at = [&](float along) { return c.vertical ? Vector2f(10, along) : Vector2f(along, 10); };
        EXPECT_EQ(Send(InputEvent::kMouseDown, at(c.press).x, at(c.press).y), c.used);
        EXPECT_NEAR(sliders->value, c.afterPress, 1e-4f);
        Send(InputEvent::kMouseDrag, at(c.drag).x, at(c.drag).y);
        EXPECT_NEAR(sliders->value, c.afterDrag, 1e-4f);
        EXPECT_EQ(Send(InputEvent::kMouseUp, at(c.drag).x, at(c.drag).y), c.used);
        EXPECT_EQ(GetGUIState().m_Shared->m_HotControl, 0);
        // A drag after the release moves nothing.
        Send(InputEvent::kMouseDrag, at(c.press).x, at(c.press).y);
        EXPECT_NEAR(sliders->value, c.afterDrag, 1e-4f);
    }
}

TEST_F(SliderHandlerTest, AMissingThumbStyleReturnsTheValueForEveryEvent)
{
    sliders->noThumb = true;
    sliders->value = 2;
    EXPECT_FALSE(Send(InputEvent::kMouseDown, 55, 10));
    EXPECT_FALSE(Send(InputEvent::kMouseDrag, 95, 10));
    EXPECT_FALSE(Send(InputEvent::kMouseUp, 95, 10));
    EXPECT_EQ(sliders->value, 2.0f);
    EXPECT_FALSE(sliders->changed);
    EXPECT_EQ(sliders->passes, 12); // a layout call and the event's call for each, no exception
}

TEST_F(SliderHandlerTest, ATroughPressPagesTowardsThePointerAndRepeats)
{
    // Track 20-130, thumb 2 of 10 values: 10 pixels per value, the thumb 30 long.
    sliders->scrollbar = true;
    sliders->size = 2;
    EXPECT_TRUE(Send(InputEvent::kMouseDown, 120, 10));
    EXPECT_NEAR(sliders->value, 1.8f, 1e-4f); // 0.9 of a page
    EXPECT_TRUE(sliders->changed);
    // The repaint right after the press waits 250 ms; once due, a page each 30 ms.
    GetGUIManager().Repaint(0);
    EXPECT_NEAR(sliders->value, 1.8f, 1e-4f);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 3.6f, 1e-4f);
    GetGUIManager().Repaint(0);
    EXPECT_NEAR(sliders->value, 3.6f, 1e-4f);
    const System::DateTime next = QuellinEngine::GUI::get_nextScrollStepTime();
    const double wait = (next - System::DateTime::get_Now()).get_TotalMilliseconds();
    EXPECT_GT(wait, 0.0);
    EXPECT_LE(wait, 30.0);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 5.4f, 1e-4f);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 7.2f, 1e-4f);
    // The thumb (92-122) is now under the pointer: the next repaint releases the control.
    EXPECT_NE(GetGUIState().m_Shared->m_HotControl, 0);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 7.2f, 1e-4f);
    EXPECT_EQ(GetGUIState().m_Shared->m_HotControl, 0);

    // Reversed range: the same press pages the other way.
    sliders->start = 10;
    sliders->end = 0;
    sliders->value = 8;
    Send(InputEvent::kMouseUp, 120, 10);
    Send(InputEvent::kMouseDown, 120, 10);
    EXPECT_NEAR(sliders->value, 6.2f, 1e-4f);
    Send(InputEvent::kMouseUp, 120, 10);

    // Without page scrollbars the press jumps the thumb's centre to the pointer and drags.
    ::GUI::UsePageScrollbars() = false;
    sliders->start = 0;
    sliders->end = 10;
    sliders->value = 0;
    Send(InputEvent::kMouseDown, 95, 10);
    EXPECT_NEAR(sliders->value, 5.0f, 1e-4f);
    Send(InputEvent::kMouseUp, 95, 10);
}

TEST_F(SliderHandlerTest, HeldArrowButtonsStepOnceThenRepeat)
{
    sliders->scrollbar = true;
    sliders->size = 2;
    sliders->end = 100;
    sliders->value = 50;
    Send(InputEvent::kMouseDown, 140, 10); // the plus button; its repaint steps once
    EXPECT_NEAR(sliders->value, 60.0f, 1e-4f);
    GetGUIManager().Repaint(0); // 250 ms not passed
    EXPECT_NEAR(sliders->value, 60.0f, 1e-4f);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 70.0f, 1e-4f);
    GetGUIManager().Repaint(0); // now 30 ms
    EXPECT_NEAR(sliders->value, 70.0f, 1e-4f);
    RepaintWhenDue();
    EXPECT_NEAR(sliders->value, 80.0f, 1e-4f);
    // The release inside the button steps nothing more (the next step is not due).
    QuellinEngine::GUI::set_nextScrollStepTime(System::DateTime::get_Now().AddSeconds(60.0));
    Send(InputEvent::kMouseUp, 140, 10);
    EXPECT_NEAR(sliders->value, 80.0f, 1e-4f);
    EXPECT_EQ(QuellinEngine::GUI::S().scrollControlID, 0);
    // The minus button of a reversed range steps up; the clamp holds at the far end.
    sliders->start = 100;
    sliders->end = 0;
    sliders->value = 95;
    Send(InputEvent::kMouseDown, 10, 10);
    EXPECT_NEAR(sliders->value, 98.0f, 1e-4f); // 100 - size
    Send(InputEvent::kMouseUp, 10, 10);
}

TEST(GUISkinScript, ScrollbarPartsByNameAndAWarningForAMissingStyle)
{
    scriptrt::Ref<QuellinEngine::GUISkin> skin = QuellinEngine::GUISkin::GetBuiltinSkin();
    // The scrollbars' lookups: the style's name and a suffix, any case.
    EXPECT_EQ(skin->GetStyle("horizontalScrollbarthumb"_s).object(), skin->get_horizontalScrollbarThumb().object());
    EXPECT_EQ(skin->GetStyle("verticalscrollbarUPBUTTON"_s).object(), skin->get_verticalScrollbarUpButton().object());
    LogRecorder log;
    scriptrt::Ref<QuellinEngine::GUIStyle> missing = skin->GetStyle("rudderthumb"_s);
    ASSERT_NE(missing.object(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Unable to find style 'rudderthumb' in skin"), 1u);
    EXPECT_EQ(skin->FindStyle("rudderthumb"_s).object(), nullptr);
}

// Without the default resources' skin (none here) the skin made in code stands in for mode 0,
// said once; a data object made the engine's way, with every one of the twenty styles.
TEST(GUISkinScript, WithoutTheSkinAssetTheSkinMadeInCodeStandsInSaidOnce)
{
    using QuellinEngine::GUIUtility;
    GUIUtility::S().s_SaidSkinFallback = false;
    LogRecorder log;
    for (int32_t mode : {0, 1, 2})
        EXPECT_EQ(GUIUtility::Internal_GetDefaultSkin(mode).object(), nullptr) << mode;
    scriptrt::Ref<QuellinEngine::GUISkin> skin = GUIUtility::GetDefaultSkin();
    ASSERT_NE(skin.object(), nullptr);
    EXPECT_EQ(GUIUtility::GetDefaultSkin().object(), skin.object());
    EXPECT_EQ(skin.object(), QuellinEngine::GUISkin::GetBuiltinSkin().object());
    EXPECT_EQ(log.Count(kLogTypeLog, "The built-in resources have no GUI skin: using the skin made in code"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "must be instantiated using the ScriptableObject.CreateInstance"), 0u);
    EXPECT_NE(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(skin.get())), nullptr);
    for (const char* name : {"box",
                             "button",
                             "toggle",
                             "label",
                             "textField",
                             "textArea",
                             "window",
                             "horizontalSlider",
                             "horizontalSliderThumb",
                             "verticalSlider",
                             "verticalSliderThumb",
                             "horizontalScrollbar",
                             "horizontalScrollbarThumb",
                             "horizontalScrollbarLeftButton",
                             "horizontalScrollbarRightButton",
                             "verticalScrollbar",
                             "verticalScrollbarThumb",
                             "verticalScrollbarUpButton",
                             "verticalScrollbarDownButton",
                             "scrollView"})
        EXPECT_NE(skin->FindStyle(System::String::FromUTF8(name)).object(), nullptr) << name;
    EXPECT_TRUE(skin->get_textArea()->get_wordWrap());
    EXPECT_FALSE(skin->get_textField()->get_wordWrap());
}
} // namespace
