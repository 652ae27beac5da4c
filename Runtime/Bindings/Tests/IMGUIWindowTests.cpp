// Windows in a script's OnGUI: a layout window's tree placed in the window and the laid-out
// rectangle handed to the native window, clicks reaching its controls, dragging by the title,
// GUI.Window inside a window function, combined window functions, and a layout window's stretch.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/OnGUITestFixture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace IMGUIWindowTest
{
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::Rect;
using scriptrt::Ref;

// A layout window (1) 120 wide with a button and a title strip to drag by, a plain window (2)
// whose function declares a window, and a layout window (4) without options.
class Panel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Panel, QuellinEngine::CodeBehaviour);

public:
    Rect first, second, fourth;
    Rect button;
    Rect nested;
    int32_t clicks;
    Ref<System::String> order;
    bool combine;
    int32_t stretchBeforeLayout;
    bool throwInSecond;

    void OnGUI()
    {
        if (first.get_width() == 0)
        {
            first = Rect(30, 40, 50, 50);
            second = Rect(300, 40, 80, 60);
            fourth = Rect(30, 200, 10, 10);
            order = ""_s;
        }
        first = GUILayout::Window(1, first, scriptrt::Bind<&Panel::DrawFirst>(this), "First"_s,
                                  GUILayout::Options({GUILayout::Width(120)}));
        Ref<GUI::WindowFunction> plain = scriptrt::Bind<&Panel::DrawSecond>(this);
        if (combine)
            plain = System::Delegate::Combine(plain, Ref<GUI::WindowFunction>(scriptrt::Bind<&Panel::Note>(this)));
        second = GUI::Window(2, second, plain, "Second"_s);
        fourth = GUILayout::Window(4, fourth, scriptrt::Bind<&Panel::DrawFourth>(this), "Fourth"_s);
    }
    void DrawFirst(int32_t)
    {
        if (GUILayout::Button("Fire"_s))
            ++clicks;
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint)
            button = GUILayoutUtility::GetLastRect();
        GUI::DragWindow(Rect(0, 0, 10000, 20));
    }
    void DrawSecond(int32_t id)
    {
        if (throwInSecond)
            scriptrt::Throw(System::InvalidOperationException::New("the second window failed"_s));
        nested = GUI::Window(3, Rect(1, 2, 3, 4), scriptrt::Bind<&Panel::Note>(this), "Inner"_s);
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint)
            order = System::String::Concat(order, System::String::Format("draw{0};"_s, id));
    }
    void Note(int32_t id)
    {
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Repaint)
            order = System::String::Concat(order, System::String::Format("note{0};"_s, id));
    }
    void DrawFourth(int32_t)
    {
        if (QuellinEngine::Event::get_current()->get_type() == QuellinEngine::EventType::Layout)
            stretchBeforeLayout = GUILayoutUtility::S().current->topLevel->stretchWidth;
        GUILayout::Label("Fourth window"_s);
    }
};
} // namespace IMGUIWindowTest

SCRIPT_REFLECT(IMGUIWindowTest::Panel, "IMGUIWindowTest", SCRIPT_FIELD(first), SCRIPT_FIELD(second),
               SCRIPT_FIELD(fourth), SCRIPT_FIELD(button), SCRIPT_FIELD(nested), SCRIPT_FIELD(clicks),
               SCRIPT_FIELD(order), SCRIPT_FIELD(combine), SCRIPT_FIELD(stretchBeforeLayout),
               SCRIPT_FIELD(throwInSecond), SCRIPT_METHOD(OnGUI), SCRIPT_METHOD(DrawFirst), SCRIPT_METHOD(DrawSecond),
               SCRIPT_METHOD(Note), SCRIPT_METHOD(DrawFourth));

namespace
{
using IMGUIWindowTest::Panel;
using QuellinEngine::GUILayoutGroup;
using QuellinEngine::GUILayoutUtility;
using QuellinEngine::GUISkin;
using QuellinEngine::LayoutCache;
using QuellinEngine::Rect;
using scriptrt::Ref;

class GUIWindowTest : public OnGUITestFixture
{
protected:
    void SetUp() override
    {
        OnGUITestFixture::SetUp();
        panel = AddBehaviour<Panel>("IMGUIWindowTest", "Panel");
        ASSERT_NE(panel, nullptr);
    }
    Ref<GUILayoutGroup> Tree(int32_t windowID)
    {
        return GUILayoutUtility::S().storedWindows->get_Item(windowID)->topLevel;
    }

    Panel* panel = nullptr;
};

TEST_F(GUIWindowTest, ALayoutWindowIsSizedToItsContentsAtItsPlace)
{
    GetGUIManager().Repaint(0);
    GetGUIManager().Repaint(0);
    // Placed where it was declared, 120 wide (the option), as high as the title strip, the
    // button and the style's padding; the native window took the laid-out rectangle.
    Ref<GUILayoutGroup> tree = Tree(1);
    EXPECT_EQ(tree->rect.get_x(), 30.0f);
    EXPECT_EQ(tree->rect.get_y(), 40.0f);
    EXPECT_EQ(panel->first.get_x(), 30.0f);
    EXPECT_EQ(panel->first.get_y(), 40.0f);
    EXPECT_EQ(panel->first.get_width(), 120.0f);
    EXPECT_EQ(panel->first.get_height(), tree->rect.get_height());
    Ref<QuellinEngine::GUIStyle> window = GUISkin::GetBuiltinSkin()->get_window();
    EXPECT_GT(panel->first.get_height(), panel->button.get_height() + window->get_padding()->get_vertical() - 1);
    // The button sits in window coordinates, below the title strip (the padding's top).
    EXPECT_GE(panel->button.get_y(), static_cast<float>(window->get_padding()->get_top()));
    EXPECT_LT(panel->button.get_xMax(), 120.0f + 0.5f);
    // Clicking it (screen coordinates: the window's place plus the button's) reaches it.
    const float x = panel->first.get_x() + panel->button.get_x() + panel->button.get_width() / 2;
    const float y = panel->first.get_y() + panel->button.get_y() + panel->button.get_height() / 2;
    Click(x, y);
    EXPECT_EQ(panel->clicks, 1);
}

TEST_F(GUIWindowTest, TheTitleStripDragsTheWindow)
{
    GetGUIManager().Repaint(0);
    const Rect before = panel->first;
    Send(InputEvent::kMouseDown, before.get_x() + 30, before.get_y() + 5);
    Send(InputEvent::kMouseDrag, before.get_x() + 70, before.get_y() + 25);
    Send(InputEvent::kMouseDrag, before.get_x() + 90, before.get_y() + 45);
    Send(InputEvent::kMouseUp, before.get_x() + 90, before.get_y() + 45);
    EXPECT_EQ(panel->first.get_x(), before.get_x() + 60);
    EXPECT_EQ(panel->first.get_y(), before.get_y() + 40);
    EXPECT_EQ(panel->first.get_width(), before.get_width());
    EXPECT_EQ(panel->clicks, 0);
}

TEST_F(GUIWindowTest, AWindowInsideAWindowFunctionGivesAZeroRectangle)
{
    LogRecorder log;
    panel->nested = Rect(9, 9, 9, 9);
    GetGUIManager().Repaint(0);
    EXPECT_EQ(panel->nested.get_x(), 0.0f);
    EXPECT_EQ(panel->nested.get_width(), 0.0f);
    EXPECT_GE(log.Count(kLogTypeError, "You called GUI.Window inside a another window's function"), 1u);
}

TEST_F(GUIWindowTest, ACombinedWindowFunctionRunsItsPartsInOrder)
{
    panel->combine = true;
    GetGUIManager().Repaint(0);
    EXPECT_EQ(std::string(panel->order->ToUTF8()), "draw2;note2;");
}

TEST_F(GUIWindowTest, ALayoutWindowKeepsItsStyleStretchUntilItsWidthIsMeasured)
{
    GetGUIManager().Repaint(0);
    // The window's fixed size (the declared rectangle's) sets a maximum width: the style's
    // stretch holds while the contents are declared and the width calculation clears it.
    EXPECT_EQ(panel->stretchBeforeLayout, 1) << "the window style stretches";
    EXPECT_EQ(Tree(4)->stretchWidth, 0) << "the measured width clears it";
    EXPECT_TRUE(Tree(1)->isWindow);
    EXPECT_EQ(Tree(1)->windowID, 1);
}

TEST_F(GUIWindowTest, AWindowFunctionThatThrowsIsLoggedAndTheRestGoesOn)
{
    GetGUIManager().Repaint(0);
    panel->throwInSecond = true;
    LogRecorder log;
    GetGUIManager().Repaint(0);
    EXPECT_GE(log.Count("the second window failed"), 1u);
    EXPECT_EQ(log.Count("GUIClips"), 0u) << "the window's clip is popped after the exception";
    // The other windows still work.
    const float x = panel->first.get_x() + panel->button.get_x() + panel->button.get_width() / 2;
    const float y = panel->first.get_y() + panel->button.get_y() + panel->button.get_height() / 2;
    Click(x, y);
    EXPECT_EQ(panel->clicks, 1);
}
} // namespace
