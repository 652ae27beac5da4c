#include "ScriptUI/IMGUI/Event.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/KeyCode.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Event::Statics& Event::S()
{
    static Statics statics;
    return statics;
}

void Event::ctor(int32_t displayIndex)
{
    scriptrt::RunBaseConstructors<Event>(this);
    Init(displayIndex);
}

void Event::Finalize()
{
    BaseFinalizer base{this};
    Cleanup();
}

void Event::Init(int32_t displayIndex)
{
    SCRIPT_ICALL("QuellinEngine.Event::Init(System.Int32)", void(Event*, int32_t))(this, displayIndex);
}

void Event::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.Event::Cleanup()", void(Event*))(this);
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    Statics& s = S();
    if (s.s_MasterEvent.object() == nullptr)
        s.s_MasterEvent = Event::New(displayIndex);
    s.s_MasterEvent->set_displayIndex(displayIndex);
    s.s_Current = s.s_MasterEvent;
    s.s_MasterEvent->Internal_SetNativeEvent(s.s_MasterEvent->m_Ptr);
}

namespace
{
struct KeyName
{
    const char16_t* name;
    int32_t keyCode;
    char16_t character;
    int32_t functionKey; // 1 sets the function-key modifier, -1 clears it, 0 leaves it
};

// The 49 key names KeyboardEvent knows besides single characters and key-code names.
const KeyName kKeyNames[] = {
    {u"[0]", 256, u'0', 0},   {u"[1]", 257, u'1', 0},  {u"[2]", 258, u'2', 0}, {u"[3]", 259, u'3', 0},
    {u"[4]", 260, u'4', 0},   {u"[5]", 261, u'5', 0},  {u"[6]", 262, u'6', 0}, {u"[7]", 263, u'7', 0},
    {u"[8]", 264, u'8', 0},   {u"[9]", 265, u'9', 0},  {u"[.]", 266, u'.', 0}, {u"[/]", 267, u'/', 0},
    {u"[-]", 269, u'-', 0},   {u"[+]", 270, u'+', 0},  {u"[=]", 272, u'=', 0}, {u"[equals]", 272, u'=', 0},
    {u"[enter]", 271, 10, 0}, {u"up", 273, 0, 1},      {u"down", 274, 0, 1},   {u"right", 275, 0, 1},
    {u"left", 276, 0, 1},     {u"insert", 277, 0, 1},  {u"home", 278, 0, 1},   {u"end", 279, 0, 1},
    {u"pgup", 280, 0, 1},     {u"page up", 280, 0, 1}, {u"pgdown", 281, 0, 1}, {u"page down", 281, 0, 1},
    {u"backspace", 8, 0, 1},  {u"delete", 127, 0, 1},  {u"tab", 9, 0, 0},      {u"escape", 27, 0, 0},
    {u"return", 13, 10, -1},  {u"space", 32, 32, -1},  {u"f1", 282, 0, 1},     {u"f2", 283, 0, 1},
    {u"f3", 284, 0, 1},       {u"f4", 285, 0, 1},      {u"f5", 286, 0, 1},     {u"f6", 287, 0, 1},
    {u"f7", 288, 0, 1},       {u"f8", 289, 0, 1},      {u"f9", 290, 0, 1},     {u"f10", 291, 0, 1},
    {u"f11", 292, 0, 1},      {u"f12", 293, 0, 1},     {u"f13", 294, 0, 1},    {u"f14", 295, 0, 1},
    {u"f15", 296, 0, 1},
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 49, "the key-name table");
constexpr int32_t kFunctionKeyModifier = 64;
} // namespace

Ref<Event> Event::KeyboardEvent(Ref<System::String> key)
{
    Ref<Event> event = Event::New(0);
    event->set_type(EventType::KeyDown);
    if (System::String::IsNullOrEmpty(key))
        return event;
    const int32_t length = key->get_Length();
    int32_t start = 0;
    int32_t modifiers = 0;
    for (; start < length; ++start)
    {
        const char16_t c = key->get_Chars(start);
        if (c == u'&')
            modifiers |= 4;
        else if (c == u'^')
            modifiers |= 2;
        else if (c == u'%')
            modifiers |= 8;
        else if (c == u'#')
            modifiers |= 1;
        else
            break;
    }
    Ref<System::String> rest = key->Substring(start)->ToLower();
    for (const KeyName& entry : kKeyNames)
        if (rest->Equals(entry.name))
        {
            event->set_keyCode(entry.keyCode);
            event->set_character(entry.character);
            if (entry.functionKey > 0)
                modifiers |= kFunctionKeyModifier;
            else if (entry.functionKey < 0)
                modifiers &= ~kFunctionKeyModifier;
            event->set_modifiers(modifiers);
            return event;
        }
    if (rest->get_Length() == 1)
    {
        const char16_t c = rest->get_Chars(0);
        event->set_character(modifiers != 0 ? char16_t(0) : c);
        event->set_keyCode(c);
        event->set_modifiers(modifiers);
        return event;
    }
    event->set_modifiers(modifiers);
    try
    {
        Ref<System::Type> type(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<KeyCode>()));
        event->set_keyCode(scriptrt::Unbox<int32_t>(System::Enum::Parse(type, rest, true)));
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        Debug::LogError(System::String::Concat("Unable to find key name that matches '"_s, rest, "'"_s));
    }
    return event;
}

bool Event::PopEvent(Ref<Event> outEvent)
{
    return SCRIPT_ICALL("QuellinEngine.Event::PopEvent(QuellinEngine.Event)", bool(Event*))(outEvent.get());
}

int32_t Event::get_rawType()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_rawType()", int32_t(Event*))(this);
}

int32_t Event::get_type()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_type()", int32_t(Event*))(this);
}

void Event::set_type(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Event::set_type(QuellinEngine.EventType)", void(Event*, int32_t))(this, value);
}

int32_t Event::GetTypeForControl(int32_t controlID)
{
    return SCRIPT_ICALL("QuellinEngine.Event::GetTypeForControl(System.Int32)", int32_t(Event*, int32_t))(this,
                                                                                                          controlID);
}

Vector2 Event::get_mousePosition()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.Event::Internal_GetMousePosition(QuellinEngine.Vector2&)", void(Event*, Vector2*))
    (this, &value);
    return value;
}

void Event::set_mousePosition(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.Event::INTERNAL_CALL_Internal_SetMousePosition(QuellinEngine.Event,"
                 "QuellinEngine.Vector2&)",
                 void(Event*, Vector2*))
    (this, &value);
}

Vector2 Event::get_delta()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.Event::Internal_GetMouseDelta(QuellinEngine.Vector2&)", void(Event*, Vector2*))
    (this, &value);
    return value;
}

int32_t Event::get_button()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_button()", int32_t(Event*))(this);
}

int32_t Event::get_modifiers()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_modifiers()", int32_t(Event*))(this);
}

void Event::set_modifiers(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Event::set_modifiers(QuellinEngine.EventModifiers)", void(Event*, int32_t))
    (this, value);
}

int32_t Event::get_clickCount()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_clickCount()", int32_t(Event*))(this);
}

char16_t Event::get_character()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_character()", char16_t(Event*))(this);
}

void Event::set_character(char16_t value)
{
    SCRIPT_ICALL("QuellinEngine.Event::set_character(System.Char)", void(Event*, char16_t))(this, value);
}

Ref<System::String> Event::get_commandName()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.Event::get_commandName()", System::String * (Event*))(this));
}

int32_t Event::get_keyCode()
{
    return SCRIPT_ICALL("QuellinEngine.Event::get_keyCode()", int32_t(Event*))(this);
}

void Event::set_keyCode(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Event::set_keyCode(QuellinEngine.KeyCode)", void(Event*, int32_t))(this, value);
}

void Event::set_displayIndex(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Event::set_displayIndex(System.Int32)", void(Event*, int32_t))(this, value);
}

void Event::Internal_SetNativeEvent(void* ptr)
{
    SCRIPT_ICALL("QuellinEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(Event*, void*))(this, ptr);
}

void Event::Internal_Use()
{
    SCRIPT_ICALL("QuellinEngine.Event::Internal_Use()", void(Event*))(this);
}

bool Event::get_isKey()
{
    const int32_t type = get_type();
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

bool Event::get_isMouse()
{
    const int32_t type = get_type();
    return type >= EventType::MouseDown && type <= EventType::MouseDrag;
}

void Event::Use()
{
    const int32_t type = get_type();
    if (type == EventType::Repaint || type == EventType::Layout)
        Debug::LogWarning(System::String::Format("Event.Use() should not be called for events of type {0}"_s,
                                                 type == EventType::Repaint ? "Repaint"_s : "Layout"_s));
    Internal_Use();
}

int32_t Event::GetHashCode()
{
    int32_t h = 1;
    if (get_isKey())
        h = get_keyCode();
    if (get_isMouse())
        h = get_mousePosition().GetHashCode();
    return h * 37 | get_modifiers();
}

bool Event::Equals(Ref<System::Object> other)
{
    if (other.object() == nullptr)
        return false;
    if (other.object() == this)
        return true;
    Ref<Event> e = scriptrt::As<Event>(other);
    if (e.object() == nullptr)
        return false;
    if (get_type() != e->get_type() || (get_modifiers() & ~32) != (e->get_modifiers() & ~32))
        return false;
    if (get_isKey())
        return get_keyCode() == e->get_keyCode();
    if (get_isMouse())
        return get_mousePosition() == e->get_mousePosition();
    return false;
}

Ref<System::String> Event::ToString()
{
    const int32_t type = get_type();
    if (get_isKey())
    {
        if (get_character() != 0)
            return System::String::Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}"_s, type,
                                          static_cast<int32_t>(get_character()), get_modifiers(), get_keyCode());
        return System::String::Format("Event:{0}   Modifiers:{1}   KeyCode:{2}"_s, type, get_modifiers(),
                                      get_keyCode());
    }
    if (get_isMouse())
        return System::String::Format("Event: {0}   Position: {1} Modifiers: {2}"_s, type, get_mousePosition(),
                                      get_modifiers());
    if (type == 13 || type == 14)
        return System::String::Format("Event: {0}  \"{1}\""_s, type, get_commandName());
    return System::String::Format("Event: {0}"_s, type);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Event, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_STATIC_FIELD(s_Current),
               SCRIPT_STATIC_FIELD(s_MasterEvent), SCRIPT_CTOR(), SCRIPT_METHOD_SIG(ctor, void(int32_t)),
               SCRIPT_METHOD(Internal_MakeMasterEventCurrent), SCRIPT_METHOD(KeyboardEvent), SCRIPT_METHOD(PopEvent),
               SCRIPT_PROPERTY(current), SCRIPT_PROPERTY(rawType), SCRIPT_PROPERTY(type),
               SCRIPT_METHOD(GetTypeForControl), SCRIPT_PROPERTY(mousePosition), SCRIPT_PROPERTY(delta),
               SCRIPT_PROPERTY(button), SCRIPT_PROPERTY(modifiers), SCRIPT_PROPERTY(shift), SCRIPT_PROPERTY(alt),
               SCRIPT_PROPERTY(clickCount), SCRIPT_PROPERTY(character), SCRIPT_PROPERTY(commandName),
               SCRIPT_PROPERTY(keyCode), SCRIPT_PROPERTY(isKey), SCRIPT_PROPERTY(isMouse), SCRIPT_METHOD(Use),
               SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(Equals), SCRIPT_METHOD(ToString), SCRIPT_METHOD(Init),
               SCRIPT_METHOD(Cleanup), SCRIPT_METHOD(Internal_SetNativeEvent), SCRIPT_METHOD(Internal_Use),
               SCRIPT_FINALIZER());
