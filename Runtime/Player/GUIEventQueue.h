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
#include <map>
#include <string>

#include "Runtime/Core/Math/Vector2.h"

// One input or GUI event.
struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11, // a new event
        kUsed = 12,   // a GUI dispatch consumed it
    };

    explicit InputEvent(int32_t display = 0) : displayIndex(display) {}

    int32_t type = kIgnore;
    int32_t displayIndex = 0; // 0-7
    Vector2f mousePosition{0.0f, 0.0f};
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    std::string commandName;
    bool used = false;
};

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

// The script API's event pop over the process's queue.
struct Event
{
    static bool PopEvent(InputEvent& out) { return GetGUIEventQueue().PopFront(out); }
};

// What the immediate-mode GUI gives the queue's consumption.
class GUIEventDispatcher
{
public:
    virtual ~GUIEventDispatcher() = default;
    // The display's current event becomes a copy of `event`.
    virtual void SetCurrentEvent(int32_t display, const InputEvent& event) = 0;
    // Runs the GUI for one event; the event's type is kUsed afterwards when the GUI used it.
    virtual void Dispatch(InputEvent& event) = 0;
};

// The GUI phase's use of the queue: each display's latest event becomes its current event; every
// event but mouse moves is dispatched in order; the ones left used are erased.
void ConsumeGUIEvents(GUIEventQueue& queue, GUIEventDispatcher& dispatcher);

// The immediate-mode GUI's names of controls: name -> {control id, window id (-1 outside a window)},
// in byte order of the names.
class IntKeyedNameList
{
public:
    struct Entry
    {
        int32_t controlID = 0;
        int32_t windowID = -1;
    };

    // Removes the first entry (in name order) that carries `controlID`, then stores the pair
    // under `name`.
    void Set(const std::string& name, int32_t controlID, int32_t windowID);
    // The first name (in name order) whose entry carries `controlID`; empty when none does.
    std::string GetName(int32_t controlID) const;
    // The entry of the name, or null.
    const Entry* Find(const std::string& name) const;
    size_t Size() const { return m_Names.size(); }

private:
    std::map<std::string, Entry> m_Names;
};
