// The native controls over a GUI state of their own: presses, drags and releases, space on a
// focused control, and the drawing state a style chooses.
#include "Runtime/IMGUI/GUI.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

namespace
{
class GUIControlsFixture : public ::testing::Test
{
protected:
    GUIControlsFixture() : state(0, &shared) {}

    // One event through a button at (10, 10, 100, 20); the button's answer.
    bool Button(int32_t type, float x, float y)
    {
        Begin(type, x, y);
        const bool clicked = GUI::DoButton(state, rect, content, style);
        End();
        return clicked;
    }
    bool Toggle(int32_t type, float x, float y, bool value)
    {
        Begin(type, x, y);
        const int32_t id = GUIUtility::GetControlID(state, 77, kFocusKeyboard, &rect);
        toggleID = id;
        const bool result = GUI::DoToggle(state, rect, id, value, content, style);
        End();
        return result;
    }
    void Begin(int32_t type, float x, float y)
    {
        InputEvent& event = state.GetEvent();
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.delta = Vector2f(0, 0);
        state.BeginOnGUI(list);
        GUIClipState::BeginOnGUI(state.m_Clip, event);
    }
    void End()
    {
        GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
        state.EndOnGUI();
    }

    GUISharedState shared;
    GUIState state;
    IDList list;
    GUIStyle style;
    GUIContent content{u"Fire"};
    Rectf rect{10, 10, 100, 20};
    int32_t toggleID = 0;
};

TEST_F(GUIControlsFixture, PressInsideReleaseInsideClicks)
{
    EXPECT_FALSE(Button(InputEvent::kMouseDown, 20, 15));
    EXPECT_EQ(state.GetEvent().type, InputEvent::kUsed);
    EXPECT_NE(shared.m_HotControl, 0);
    EXPECT_TRUE(Button(InputEvent::kMouseUp, 30, 15));
    EXPECT_EQ(shared.m_HotControl, 0);
    EXPECT_EQ(state.m_Changed, 1);
}

TEST_F(GUIControlsFixture, PressInsideDragOutReleaseOutsideDoesNotClick)
{
    Button(InputEvent::kMouseDown, 20, 15);
    EXPECT_FALSE(Button(InputEvent::kMouseDrag, 300, 300));
    EXPECT_EQ(state.GetEvent().type, InputEvent::kUsed); // the hot control keeps the drag
    EXPECT_FALSE(Button(InputEvent::kMouseUp, 300, 300));
    EXPECT_EQ(state.GetEvent().type, InputEvent::kUsed);
    EXPECT_EQ(shared.m_HotControl, 0);
    EXPECT_EQ(state.m_Changed, 0);
}

TEST_F(GUIControlsFixture, PressOutsideReleaseInsideDoesNothing)
{
    EXPECT_FALSE(Button(InputEvent::kMouseDown, 300, 15));
    EXPECT_EQ(state.GetEvent().type, InputEvent::kMouseDown);
    EXPECT_FALSE(Button(InputEvent::kMouseUp, 20, 15));
    EXPECT_EQ(state.GetEvent().type, InputEvent::kMouseUp);
    // The right and bottom edges are outside.
    EXPECT_FALSE(Button(InputEvent::kMouseDown, 110, 15));
    EXPECT_EQ(shared.m_HotControl, 0);
}

TEST_F(GUIControlsFixture, SpaceFlipsAFocusedToggle)
{
    Toggle(InputEvent::kRepaint, 0, 0, false);
    state.m_KeyboardControl = toggleID;
    state.GetEvent().keyCode = 32;
    EXPECT_TRUE(Toggle(InputEvent::kKeyDown, 0, 0, false));
    EXPECT_EQ(state.m_Changed, 1);
    // Another key, or space without focus, leaves the value.
    state.GetEvent().keyCode = 13;
    EXPECT_FALSE(Toggle(InputEvent::kKeyDown, 0, 0, false));
    state.GetEvent().keyCode = 32;
    state.m_KeyboardControl = 0;
    EXPECT_TRUE(Toggle(InputEvent::kKeyDown, 0, 0, true));
    // A click flips it too.
    Toggle(InputEvent::kMouseDown, 20, 15, true);
    EXPECT_FALSE(Toggle(InputEvent::kMouseUp, 20, 15, true));
}

TEST_F(GUIControlsFixture, RepaintMarksThePointerOverAControl)
{
    Button(InputEvent::kRepaint, 20, 15);
    EXPECT_EQ(state.m_MouseUsed, 1);
    state.m_MouseUsed = 0;
    Button(InputEvent::kRepaint, 200, 15);
    EXPECT_EQ(state.m_MouseUsed, 0);
}

TEST_F(GUIControlsFixture, TooltipsOfLabelsAndControls)
{
    content.m_Tooltip = u"tip";
    Begin(InputEvent::kRepaint, 20, 15);
    GUI::DoLabel(state, rect, content, style);
    ASSERT_NE(state.m_MouseTooltip, nullptr);
    EXPECT_EQ(*state.m_MouseTooltip, u"tip");
    state.m_MouseTooltip.reset();
    // Inside the label but outside the visible part of the clip: no tooltip.
    GUIClip::Push(state.m_Clip, state.GetEvent(), Rectf(0, 0, 15, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    GUI::DoLabel(state, rect, content, style);
    EXPECT_EQ(state.m_MouseTooltip, nullptr);
    GUIClip::Pop(state.m_Clip, state.GetEvent());
    End();
}

TEST_F(GUIControlsFixture, AStyleTooltipIsTheMouseTooltipOnlyWithThePointerInsideItsRect)
{
    struct Case
    {
        const char* name;
        float x, y;
        Rectf clip;
        bool shown;
    } cases[] = {
        {"inside", 20, 15, Rectf(0, 0, 500, 500), true},
        {"outside", 200, 15, Rectf(0, 0, 500, 500), false},
        {"inside the rect, outside the clip", 20, 15, Rectf(0, 0, 15, 100), false},
    };
    for (const Case& c : cases)
    {
        Begin(InputEvent::kRepaint, c.x, c.y);
        GUIClip::Push(state.m_Clip, state.GetEvent(), c.clip, Vector2f(0, 0), Vector2f(0, 0), false);
        state.m_MouseTooltip.reset();
        GUI::SetMouseTooltip(state, u"range 12 km", rect);
        EXPECT_EQ(state.m_MouseTooltip != nullptr, c.shown) << c.name;
        if (c.shown && state.m_MouseTooltip)
        {
            EXPECT_EQ(*state.m_MouseTooltip, u"range 12 km") << c.name;
        }
        GUIClip::Pop(state.m_Clip, state.GetEvent());
        End();
    }
}

TEST_F(GUIControlsFixture, APrefixLabelTakesNoPressAndDrawsOnlyOnRepaint)
{
    content.m_Tooltip = u"tip";
    for (int32_t type : {InputEvent::kMouseDown, InputEvent::kRepaint})
    {
        Begin(type, 20, 15);
        GUI::DrawPrefixLabel(state, rect, 4711, false, content, style);
        EXPECT_EQ(state.GetEvent().type, type) << "the event stays unused";
        EXPECT_EQ(state.m_Shared->m_HotControl, 0) << "a label never becomes hot";
        EXPECT_EQ(state.m_MouseTooltip, nullptr) << "its control notes the tooltip, not the label";
        End();
    }
}

// A 4 x 4 texture made through the object model.
Texture2D* MakeTexture()
{
    void* memory = LabeledNew(sizeof(Texture2D), kMemBaseObject, 16, __FILE__, __LINE__);
    Texture2D* texture = new (memory) Texture2D(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0u, 1, -1, 0));
    return texture;
}

struct StateCase
{
    const char* name;
    bool hoverBackground, activeBackground, focusedBackground, onNormalBackground;
    bool isHover, isActive, on, focus, enabled;
    int expected;
};

TEST_F(GUIControlsFixture, TheStateAStyleDrawsIn)
{
    Texture2D* texture = MakeTexture();
    const StateCase cases[] = {
        {"hover without background draws normal", false, true, false, false, true, false, false, false, true, 0},
        {"hover", true, false, false, false, true, false, false, false, true, 1},
        {"hover and press", true, true, false, false, true, true, false, false, true, 2},
        {"press without hover", true, true, false, false, false, true, false, false, true, 0},
        {"focus without focused background shows hover", true, false, false, false, false, false, false, true, true, 1},
        {"focus", true, false, true, false, false, false, false, true, true, 3},
        {"disabled hover", true, false, false, false, true, false, false, false, false, 0},
        {"disabled on without onNormal background", true, false, false, false, true, false, true, false, false, 0},
        {"disabled on with onNormal background", true, false, false, true, true, false, true, false, false, 4},
        {"on hover", true, false, false, true, true, false, true, false, true, 5},
    };
    for (const StateCase& c : cases)
    {
        GUIStyle s;
        const PPtr<Object> image(texture->GetInstanceID());
        for (int on = 0; on < 2; ++on)
        {
            if (c.hoverBackground)
                s.GetState(1 + 4 * on).m_Background = image;
            if (c.activeBackground)
                s.GetState(2 + 4 * on).m_Background = image;
            if (c.focusedBackground)
                s.GetState(3 + 4 * on).m_Background = image;
        }
        if (c.onNormalBackground)
            s.GetState(GUIStyle::kOnNormal).m_Background = image;
        state.m_Enabled = c.enabled ? 1 : 0;
        EXPECT_EQ(s.GetStateIndex(state, c.isHover, c.isActive, c.on, c.focus), c.expected) << c.name;
    }
    Object::Destroy(texture);
}

TEST(GUIResources, TheClipTextureCutsItsOuterRing)
{
    EXPECT_EQ(SampleGUIClipTexture(0.03f, 0.5f), 0);
    EXPECT_EQ(SampleGUIClipTexture(0.5f, 0.5f), 255);
    EXPECT_EQ(SampleGUIClipTexture(0.5f, 0.97f), 0);
    EXPECT_EQ(SampleGUIClipTexture(0.0625f, 0.9374f), 255);
}
} // namespace
