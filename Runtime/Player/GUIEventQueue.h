#pragma once
// The GUI event queue: discrete pointer events (presses, releases, moves, drags) that input
// devices append during a frame, for the immediate-mode GUI and for scripts that pop them. The
// GUI phase dispatches what is queued and drops what it used; the end of the frame empties it.
//
//     InputEvent event(0);                       // a new event for display 0 (kind 11)
//     event.type = InputEvent::kMouseDown;
//     GetGUIEventQueue().Push(event);
//     InputEvent front;
//     while (Event::PopEvent(front)) ...         // false once the queue is empty
//     GetGUIEventQueue().Clear();                // end of frame
//
// Main thread only.

#include <cstdint>
#include <deque>

#include "Runtime/IMGUI/InputEvent.h"

class GUIEventQueue
{
public:
    // A copy at the back.
    void Push(const InputEvent& event) { m_Events.push_back(event); }
    int32_t Count() const { return static_cast<int32_t>(m_Events.size()); }
    // The event `index` places from the front; the index must be below Count.
    InputEvent& At(int32_t index) { return m_Events[static_cast<size_t>(index)]; }
    // Removes the event at `index`, keeping the order of the rest; an index out of range does nothing.
    void Erase(int32_t index);
    // The last queued event of that display, or null.
    InputEvent* Find(int32_t display);
    void Clear() { m_Events.clear(); }

    // The front event into `out` and off the queue; false (and `out` untouched) when empty.
    bool PopFront(InputEvent& out);

private:
    std::deque<InputEvent> m_Events;
};

// The one queue of the process (made on first use).
GUIEventQueue& GetGUIEventQueue();

// The GUI phase's use of the queue: each display's latest event becomes its current event; every
// event but mouse moves is dispatched in order; the ones left used are erased.
void ConsumeGUIEvents(GUIEventQueue& queue, GUIEventDispatcher& dispatcher);
