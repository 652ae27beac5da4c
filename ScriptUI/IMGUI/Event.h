#pragma once
// QuellinEngine.Event: the script view of a native input event. Inside OnGUI `Event::get_current`
// is the display's master event, whose record is the GUI state's current event; types read through
// `get_type` and `GetTypeForControl` are filtered as controls see them.
//
//     Ref<Event> e = Event::get_current();
//     if (e->get_type() == EventType::MouseDown && rect.Contains(e->get_mousePosition())) e->Use();
//     Ref<Event> key = Event::KeyboardEvent("#a"_s);      // shift + a, key down
//
// Calls on an event whose native record is gone raise NullReferenceException "GetRef".
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

struct EventType
{
    enum : int32_t
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        Ignore = 11,
        Used = 12,
    };
};

class Event : public System::Object
{
    SCRIPT_CLASS(Event, System::Object);

public:
    struct Statics
    {
        Ref<Event> s_Current;
        Ref<Event> s_MasterEvent;
    };
    static Statics& S();

    void ctor() { Init(0); }
    void ctor(int32_t displayIndex);
    void Finalize() override;

    static Ref<Event> get_current() { return S().s_Current; }
    static void set_current(Ref<Event> value) { S().s_Current = value; }
    // The native pass's call before every OnGUI pass of a display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // A key-down event from a name: modifier prefixes '&' alt, '^' control, '%' command, '#'
    // shift, then a key ("a", "return", "f1", "[enter]", "page up", a key-code name, ...).
    static Ref<Event> KeyboardEvent(Ref<System::String> key);
    // Pops the player's oldest queued event into `outEvent`; false when the queue is empty.
    static bool PopEvent(Ref<Event> outEvent);

    int32_t get_rawType();
    int32_t get_type();
    void set_type(int32_t value);
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    Vector2 get_delta();
    int32_t get_button();
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    bool get_shift() { return (get_modifiers() & 1) != 0; }
    bool get_alt() { return (get_modifiers() & 4) != 0; }
    int32_t get_clickCount();
    char16_t get_character();
    void set_character(char16_t value);
    Ref<System::String> get_commandName();
    int32_t get_keyCode();
    void set_keyCode(int32_t value);
    void set_displayIndex(int32_t value);
    bool get_isKey();
    bool get_isMouse();
    // Marks the event used; on repaint and layout a warning names the type first.
    void Use();

    int32_t GetHashCode() override;
    bool Equals(Ref<System::Object> other) override;
    Ref<System::String> ToString() override;

    void Init(int32_t displayIndex);
    void Cleanup();
    void Internal_SetNativeEvent(void* ptr);
    void Internal_Use();
    void* GetNativePointer() const { return m_Ptr; }

private:
    void* m_Ptr;
};
} // namespace QuellinEngine
