#pragma once
// InputEvent: one input or GUI event as the immediate-mode GUI sees it (pointer presses, releases,
// moves and drags, keys, the scroll wheel, repaint and layout), the dispatcher interface the
// player's event queue consumes through, the table of named controls, and the native event
// operations of the GUI (event types as a control sees them, the current event of a state).
//
//     InputEvent event(0);                       // a new event for display 0 (type 11, ignore)
//     event.type = InputEvent::kMouseDown;
//     int32_t type = Event::GetTypeForControl(GetGUIState(), event, id);
//
// The queue itself lives with the player (Runtime/Player/GUIEventQueue.h). Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Math/Vector2.h"

struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2, // never dispatched to OnGUI
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11, // a new event
        kUsed = 12,   // a GUI dispatch consumed it
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kDragExited = 15,
        kContextClick = 16,
    };
    enum Modifier : int32_t
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kNumeric = 16,
        kCapsLock = 32,
        kFunctionKey = 64,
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

struct GUIState;

// The native event operations.
struct Event
{
    // The type scripts see: pointer presses and releases outside the top clip read as ignore;
    // with the GUI disabled only repaint, layout and used pass.
    static int32_t GetType(const GUIState& state, const InputEvent& event);
    // The type a control sees: with a hot control, pointer and key events reach only the hot
    // control (and keys the keyboard control) once the pointer is outside the clip.
    static int32_t GetTypeForControl(const GUIState& state, const InputEvent& event, int32_t id);
    // `event` becomes the state's current event; an event the state owned is deleted.
    static void SetNativeEvent(GUIState& state, InputEvent* event);
    // Pops the front of the player's GUI event queue into `out`; false when it is empty. Defined
    // with the queue (Runtime/Player/GUIEventQueue.cpp).
    static bool PopEvent(InputEvent& out);
};
