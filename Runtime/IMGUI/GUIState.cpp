#include "Runtime/IMGUI/GUIState.h"

#include <array>

#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
constexpr int32_t kDisplayCount = 8;
std::array<GUIState*, kDisplayCount> s_States{};
GUISharedState* s_Shared = nullptr;
std::vector<int32_t> s_CurrentStack;
std::array<float, kDisplayCount> s_LastInputTime{};

bool IsKeyboardFocusable(int32_t focusType)
{
    return (focusType & 1) != 0 || focusType > 2;
}

int32_t ClampDisplay(int32_t displayIndex)
{
    return displayIndex >= 0 && displayIndex < kDisplayCount ? displayIndex : 0;
}

bool IsPointerPress(int32_t type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kDragUpdated ||
           type == InputEvent::kDragPerform || type == InputEvent::kContextClick;
}
} // namespace

void IDList::BeginOnGUI()
{
    m_Index = 0;
    m_FirstKeyboardID = m_LastKeyboardID = m_PreviousKeyboardID = m_NextKeyboardID = -1;
    m_HasKeyboardControl = false;
    m_State = 1;
}

int32_t IDList::NextKeyboardControl(IDList* const* lists, int32_t count, bool forward)
{
    if (count <= 0)
        return 0;
    int32_t current = -1;
    for (int32_t i = 0; i < count; ++i)
        if (lists[i]->m_HasKeyboardControl)
        {
            current = i;
            break;
        }
    if (forward)
    {
        if (current >= 0 && lists[current]->m_NextKeyboardID != -1)
            return lists[current]->m_NextKeyboardID;
        const int32_t start = current >= 0 ? current + 1 : 0;
        for (int32_t step = 0; step < count; ++step)
        {
            const IDList* list = lists[(start + step) % count];
            if (list->m_FirstKeyboardID != -1)
                return list->m_FirstKeyboardID;
        }
        return 0;
    }
    if (current >= 0 && lists[current]->m_PreviousKeyboardID != -1)
        return lists[current]->m_PreviousKeyboardID;
    const int32_t start = current >= 0 ? current - 1 : count - 1;
    for (int32_t step = 0; step < count; ++step)
    {
        const IDList* list = lists[((start - step) % count + count) % count];
        if (list->m_LastKeyboardID != -1)
            return list->m_LastKeyboardID;
    }
    return 0;
}

GUIState::GUIState(int32_t displayIndex, GUISharedState* shared)
    : m_Shared(shared), m_Event(new InputEvent(displayIndex)), m_DisplayIndex(displayIndex)
{
}

GUIState::~GUIState()
{
    if (m_OwnsEvent)
        delete m_Event;
}

void GUIState::BeginOnGUI(IDList& idList)
{
    m_IDList = &idList;
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
    idList.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_NextControlName.reset();
    m_MouseTooltip.reset();
    m_Tooltip.reset();
    m_IDList = nullptr;
    --m_OnGUIDepth;
}

void GUIState::SetNextControlName(const std::string& name)
{
    m_NextControlName = std::make_unique<std::string>(name);
}

std::string GUIState::GetNameOfFocusedControl() const
{
    return m_NamedControls ? m_NamedControls->GetName(m_KeyboardControl) : std::string();
}

void GUIState::FocusControl(const std::string& name)
{
    const IntKeyedNameList::Entry* entry = m_NamedControls ? m_NamedControls->Find(name) : nullptr;
    m_KeyboardControl = entry != nullptr ? entry->controlID : 0;
    // The focused window follows the control's window, unless another window is modal.
    if (!m_Windows)
        return;
    const GUIWindow* modal = m_Windows->m_ModalWindow.get();
    const int32_t windowID = entry != nullptr ? entry->windowID : -1;
    if (modal == nullptr || (entry != nullptr ? modal->m_ID == windowID : modal->m_ID == -1))
        m_Windows->m_FocusedWindowID = windowID;
}

int32_t GUIUtility::GetControlID(GUIState& state, int32_t hint, int32_t focusType, const Rectf* rect)
{
    IDList* list = state.m_IDList;
    if (list == nullptr)
        return state.m_Shared->m_NextControlID++;
    const int32_t type = state.m_Event->type;
    if (type == InputEvent::kUsed)
        return -1;

    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t id = 0;
    const int32_t count = static_cast<int32_t>(list->m_Entries.size());
    for (int32_t i = list->m_Index; i < count; ++i)
        if (list->m_Entries[static_cast<size_t>(i)].hint == hint)
        {
            list->m_Index = i + 1;
            id = list->m_Entries[static_cast<size_t>(i)].id;
            break;
        }
    if (id == 0)
    {
        // A new hint goes where the search stands, so that the calls after it keep finding their
        // own entries: inserting one control changes only that control's ID.
        id = state.m_Shared->m_NextControlID++;
        IDList::Entry entry;
        entry.hint = hint;
        entry.id = id;
        entry.focusable = focusable ? 1 : 0;
        list->m_Entries.insert(list->m_Entries.begin() + list->m_Index, entry);
        ++list->m_Index;
    }

    if (type == InputEvent::kKeyDown && state.IsEnabled() && focusable)
    {
        if (list->m_State == 2)
        {
            list->m_NextKeyboardID = id;
            list->m_State = 3;
        }
        else if (list->m_State == 1)
        {
            if (list->m_FirstKeyboardID == -1)
                list->m_FirstKeyboardID = id;
            if (id == state.m_KeyboardControl)
            {
                list->m_State = 2;
                list->m_HasKeyboardControl = true;
            }
            else
                list->m_PreviousKeyboardID = id;
        }
        list->m_LastKeyboardID = id;
    }
    if (rect != nullptr && type != InputEvent::kLayout && focusable)
        list->m_Entries[static_cast<size_t>(list->m_Index - 1)].rect = *rect;
    if (focusType != kFocusPassive && state.m_NextControlName)
    {
        if (!state.m_NamedControls)
            state.m_NamedControls = std::make_unique<IntKeyedNameList>();
        const GUIWindow* window = state.m_Windows ? state.m_Windows->m_CurrentWindow : nullptr;
        state.m_NamedControls->Set(*state.m_NextControlName, id, window != nullptr ? window->m_ID : -1);
        state.m_NextControlName.reset();
    }
    return id;
}

int32_t Event::GetType(const GUIState& state, const InputEvent& event)
{
    const int32_t type = event.type;
    if (!state.IsEnabled())
        return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed
                   ? type
                   : static_cast<int32_t>(InputEvent::kIgnore);
    if (IsPointerPress(type) && !state.m_Clip.m_MouseInsideClip)
        return InputEvent::kIgnore;
    return type;
}

int32_t Event::GetTypeForControl(const GUIState& state, const InputEvent& event, int32_t id)
{
    const int32_t hot = state.m_Shared->m_HotControl;
    if (hot == 0)
        return GetType(state, event);
    const int32_t type = event.type;
    if (type >= InputEvent::kMouseDown && type <= InputEvent::kMouseDrag)
    {
        if (!state.IsEnabled())
            return InputEvent::kIgnore;
        return state.m_Clip.m_MouseInsideClip || id == hot ? type : static_cast<int32_t>(InputEvent::kIgnore);
    }
    if (type >= InputEvent::kKeyDown && type <= InputEvent::kScrollWheel)
    {
        if (!state.IsEnabled())
            return InputEvent::kIgnore;
        return state.m_Clip.m_MouseInsideClip || id == hot || id == state.m_KeyboardControl
                   ? type
                   : static_cast<int32_t>(InputEvent::kIgnore);
    }
    return type;
}

void Event::SetNativeEvent(GUIState& state, InputEvent* event)
{
    // A state handed its own event keeps it alive.
    if (state.m_OwnsEvent && state.m_Event != event)
        delete state.m_Event;
    state.m_Event = event;
    state.m_OwnsEvent = false;
}

void CreateGUIStates()
{
    if (s_Shared != nullptr)
        return;
    s_Shared = new GUISharedState();
    for (int32_t i = 0; i < kDisplayCount; ++i)
        s_States[static_cast<size_t>(i)] = new GUIState(i, s_Shared);
    s_CurrentStack.clear();
    s_LastInputTime.fill(0.0f);
}

void DestroyGUIStates()
{
    for (GUIState*& state : s_States)
    {
        delete state;
        state = nullptr;
    }
    delete s_Shared;
    s_Shared = nullptr;
    s_CurrentStack.clear();
}

bool GUIStatesExist()
{
    return s_Shared != nullptr;
}

GUIState& GetGUIStateForDisplay(int32_t displayIndex)
{
    CreateGUIStates();
    return *s_States[static_cast<size_t>(ClampDisplay(displayIndex))];
}

GUISharedState& GetGUISharedState()
{
    CreateGUIStates();
    return *s_Shared;
}

GUIState& GetGUIState()
{
    return GetGUIStateForDisplay(s_CurrentStack.empty() ? 0 : s_CurrentStack.back());
}

void PushGUIState(int32_t displayIndex)
{
    s_CurrentStack.push_back(ClampDisplay(displayIndex));
}

void PopGUIState()
{
    if (!s_CurrentStack.empty())
        s_CurrentStack.pop_back();
}

float GetCursorFlashValue(int32_t displayIndex)
{
    return s_LastInputTime[static_cast<size_t>(ClampDisplay(displayIndex))];
}

void SetLastInputTime(int32_t displayIndex, float time)
{
    s_LastInputTime[static_cast<size_t>(ClampDisplay(displayIndex))] = time;
}

namespace
{
std::string& CopyBuffer()
{
    static std::string buffer;
    return buffer;
}
} // namespace

const std::string& GetSystemCopyBuffer()
{
    return CopyBuffer();
}

void SetSystemCopyBuffer(const std::string& text)
{
    CopyBuffer() = text;
}
