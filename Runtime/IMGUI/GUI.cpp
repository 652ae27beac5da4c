#include "Runtime/IMGUI/GUI.h"

#include <memory>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
constexpr uint16_t kKeySpace = 32;

bool PointerInside(const GUIState& state, const Rectf& rect)
{
    const Vector2f& p = state.GetEvent().mousePosition;
    return rect.Contains(p.x, p.y);
}

// The shared press, drag, release and space handling; true where a button would report a click.
bool DoControl(GUIState& state, const Rectf& rect, int32_t id)
{
    InputEvent& event = state.GetEvent();
    GUISharedState& shared = *state.m_Shared;
    switch (Event::GetTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (PointerInside(state, rect))
            {
                shared.m_HotControl = id;
                state.UseEvent();
            }
            return false;
        case InputEvent::kMouseUp:
            if (shared.m_HotControl == id)
            {
                shared.m_HotControl = 0;
                const bool inside = PointerInside(state, rect);
                state.UseEvent();
                if (inside)
                {
                    state.m_Changed = 1;
                    return true;
                }
            }
            return false;
        case InputEvent::kMouseDrag:
            if (shared.m_HotControl == id)
                state.UseEvent();
            return false;
        case InputEvent::kKeyDown:
            if (event.keyCode == kKeySpace && state.m_KeyboardControl == id)
            {
                state.UseEvent();
                state.m_Changed = 1;
                return true;
            }
            return false;
        default: return false;
    }
}
} // namespace

void GUI::DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.GetEvent().type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (!content.m_Tooltip.empty() && PointerInside(state, rect))
    {
        const Vector2f& p = state.GetEvent().mousePosition;
        if (state.m_Clip.m_VisibleRect.Contains(p.x, p.y))
            state.m_MouseTooltip = std::make_unique<std::u16string>(content.m_Tooltip);
    }
}

void GUI::DrawControl(GUIState& state, const Rectf& rect, int32_t id, bool on, const GUIContent& content,
                      const GUIStyle& style)
{
    const GUISharedState& shared = *state.m_Shared;
    const bool inside = PointerInside(state, rect);
    bool hover = false;
    if (inside && state.m_Clip.m_MouseInsideClip)
    {
        state.m_MouseUsed = 1;
        hover = shared.m_HotControl == id || shared.m_HotControl == 0;
    }
    const bool active = shared.m_HotControl == id && inside && state.IsEnabled();
    const bool focus = state.m_KeyboardControl == id && state.IsEnabled() && state.m_ShowKeyboardFocus != 0;
    style.Draw(state, rect, content, hover, active, on, focus);
    if (!content.m_Tooltip.empty())
    {
        if (shared.m_HotControl == id || (inside && state.m_Clip.m_MouseInsideClip))
            state.m_MouseTooltip = std::make_unique<std::u16string>(content.m_Tooltip);
        if (focus)
            state.m_Tooltip = std::make_unique<std::u16string>(content.m_Tooltip);
    }
}

void GUI::DrawPrefixLabel(GUIState& state, const Rectf& rect, int32_t id, bool on, const GUIContent& content,
                          const GUIStyle& style)
{
    if (state.GetEvent().type != InputEvent::kRepaint)
        return;
    const GUISharedState& shared = *state.m_Shared;
    const bool hover = shared.m_HotControl == id && PointerInside(state, rect) && state.m_Clip.m_MouseInsideClip;
    const bool active = shared.m_HotControl == id && state.IsEnabled();
    const bool focus = state.m_KeyboardControl == id && state.IsEnabled() && state.m_ShowKeyboardFocus != 0;
    style.Draw(state, rect, content, hover, active, on, focus);
}

void GUI::SetMouseTooltip(GUIState& state, const std::u16string& tooltip, const Rectf& rect)
{
    if (PointerInside(state, rect) && state.m_Clip.m_MouseInsideClip)
        state.m_MouseTooltip = std::make_unique<std::u16string>(tooltip);
}

bool GUI::DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int32_t id = GUIUtility::GetControlID(state, kButtonHint, 0, &rect);
    if (state.GetEvent().type == InputEvent::kRepaint)
    {
        DrawControl(state, rect, id, false, content, style);
        return false;
    }
    return DoControl(state, rect, id);
}

bool GUI::DoToggle(GUIState& state, const Rectf& rect, int32_t id, bool value, const GUIContent& content,
                   const GUIStyle& style)
{
    if (state.GetEvent().type == InputEvent::kRepaint)
    {
        DrawControl(state, rect, id, value, content, style);
        return value;
    }
    return DoControl(state, rect, id) ? !value : value;
}

bool& GUI::UsePageScrollbars()
{
    static bool usePageScrollbars = true;
    return usePageScrollbars;
}
