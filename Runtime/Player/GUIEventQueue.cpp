#include "Runtime/Player/GUIEventQueue.h"

#include <vector>

void GUIEventQueue::Erase(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    m_Events.erase(m_Events.begin() + index);
}

InputEvent* GUIEventQueue::Find(int32_t display)
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == display)
            return &*it;
    return nullptr;
}

bool GUIEventQueue::PopFront(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

GUIEventQueue& GetGUIEventQueue()
{
    static GUIEventQueue s_Queue;
    return s_Queue;
}

void ConsumeGUIEvents(GUIEventQueue& queue, GUIEventDispatcher& dispatcher)
{
    for (int32_t display = 0; display < 8; ++display)
        if (const InputEvent* latest = queue.Find(display))
            dispatcher.SetCurrentEvent(display, *latest);
    std::vector<int32_t> used;
    for (int32_t i = 0; i < queue.Count(); ++i)
    {
        InputEvent& event = queue.At(i);
        if (event.type == InputEvent::kMouseMove)
            continue;
        dispatcher.Dispatch(event);
        if (queue.At(i).type == InputEvent::kUsed)
            used.push_back(i);
    }
    // From the back, so that the positions still to erase stay valid.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        queue.Erase(*it);
}

bool Event::PopEvent(InputEvent& out)
{
    return GetGUIEventQueue().PopFront(out);
}
