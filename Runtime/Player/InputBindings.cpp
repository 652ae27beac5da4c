#include "Runtime/Player/InputBindings.h"

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TouchInput.h"
#include "Runtime/Player/TouchScreenKeyboard.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "scriptrt/String.h"

namespace
{
const int32_t kLastKeyCode = kKeyCodeCount - 1;
const int32_t kMouseButtonCount = 7;

// A name argument as zero-terminated UTF-8. Names of keys and axes are short: they are
// converted on the stack, longer ones on the heap. A name holding a zero character cannot be
// any key's or axis's name, however its text before the zero reads.
class NameArgument
{
public:
    explicit NameArgument(ScriptingStringPtr string)
    {
        ScriptingStringPtr slot = string;
        const int32_t count = ScriptingStringLength(&slot);
        const char16_t* units = ScriptingStringChars(&slot);
        if (count <= 0)
            return;
        if (count <= kInlineUnits)
        {
            // Key and axis names are ASCII: copied unit for unit, the encoder only for the rest.
            int32_t i = 0;
            for (; i < count && units[i] < 0x80; ++i)
            {
                m_Inline[i] = static_cast<char>(units[i]);
                m_HasZero |= units[i] == 0;
            }
            int32_t length = i;
            if (i < count)
            {
                int32_t rest = 0;
                ConvertUTF16ToUTF8(units + i, count - i, m_Inline + i, static_cast<int32_t>(sizeof(m_Inline)) - 1 - i,
                                   &rest);
                m_HasZero |= std::memchr(m_Inline + i, '\0', static_cast<size_t>(rest)) != nullptr;
                length += rest;
            }
            m_Inline[length] = '\0';
            m_Text = m_Inline;
            return;
        }
        int32_t length = 0;
        m_Heap.resize(static_cast<size_t>(count) * 3);
        ConvertUTF16ToUTF8(units, count, m_Heap.data(), static_cast<int32_t>(m_Heap.size()), &length);
        m_Heap.resize(static_cast<size_t>(length));
        m_Text = m_Heap.c_str();
        m_HasZero = std::memchr(m_Text, '\0', static_cast<size_t>(length)) != nullptr;
    }
    const char* Text() const { return m_Text; }
    // False for a name with a zero character in it: no key or axis has such a name.
    bool CanMatch() const { return !m_HasZero; }

private:
    static constexpr int32_t kInlineUnits = 64;
    char m_Inline[kInlineUnits * 3 + 1];
    std::string m_Heap;
    const char* m_Text = "";
    bool m_HasZero = false;
};

// The manager slot GetInputManager reads, kept by address so that the per-frame queries read it
// with one load instead of two calls. The table is one static record: the address never changes.
Object* const* const s_InputManagerSlot = &GetManagerTable().managers[ManagerContext::kInputManager];

const InputManager* CurrentInputManager()
{
    return static_cast<const InputManager*>(*s_InputManagerSlot);
}

// The UTF-8 forms of the names a query was last asked for, a few at a time by the managed string's
// address. Scripts pass the same string object frame after frame, so its conversion is kept; a hit
// is decided by the string's length and units, so another string made later at the same address
// is converted afresh. The kept text also keeps its address, which the input manager's own
// recent-name lookup then finds at once.
class NameCache
{
public:
    struct Name
    {
        const char* text;
        bool canMatch; // false: a zero character in it, no axis has that name
        // The name resolved by the manager, kept with the text (stale until first resolved).
        InputManager::AxisHandle* handle;
    };

    // False when the name is not kept (null, empty or long names): the caller converts it itself.
    bool Find(ScriptingStringPtr string, Name* name)
    {
        if (string == nullptr)
            return false;
        // The string's own length and units, read in place: two calls would cost as much as the
        // rest of the hit.
        const System::String& managed = *reinterpret_cast<const System::String*>(string);
        const int32_t count = managed.get_Length();
        if (count <= 0 || count > kUnits)
            return false;
        const char16_t* units = managed.Chars();
        Entry& entry = m_Entries[(reinterpret_cast<uintptr_t>(string) >> 4) % kEntries];
        if (entry.count != count || !SameUnits(entry.units, units, count))
            Keep(entry, string, units, count);
        *name = Name{entry.text, entry.canMatch, &entry.handle};
        return true;
    }

private:
    static constexpr int32_t kUnits = 32;
    static constexpr size_t kEntries = 4;
    struct Entry
    {
        int32_t count = 0;
        bool canMatch = false;
        char16_t units[kUnits] = {};
        char text[kUnits * 3 + 1] = {};
        InputManager::AxisHandle handle;
    };

    // Out of line: the conversion's buffers stay off the frame of the per-frame hit.
    [[gnu::noinline]] static void Keep(Entry& entry, ScriptingStringPtr string, const char16_t* units, int32_t count)
    {
        const NameArgument converted(string);
        entry.canMatch = converted.CanMatch();
        entry.text[0] = '\0';
        if (entry.canMatch)
            std::memcpy(entry.text, converted.Text(), std::strlen(converted.Text()) + 1);
        std::memcpy(entry.units, units, static_cast<size_t>(count) * sizeof(char16_t));
        entry.count = count;
        entry.handle = InputManager::AxisHandle();
    }

    // Names are a few units long: compared four units at a time, without a library call.
    static bool SameUnits(const char16_t* kept, const char16_t* units, int32_t count)
    {
        int32_t i = 0;
        for (; i + 4 <= count; i += 4)
        {
            uint64_t a, b;
            std::memcpy(&a, kept + i, sizeof(a));
            std::memcpy(&b, units + i, sizeof(b));
            if (a != b)
                return false;
        }
        for (; i < count; ++i)
            if (kept[i] != units[i])
                return false;
        return true;
    }

    Entry m_Entries[kEntries];
};

// One cache per query, so that each keeps the names its own callers ask for.
NameCache s_AxisNames;
NameCache s_RawAxisNames;
NameCache s_ButtonNames;
NameCache s_ButtonDownNames;

// A name the cache does not keep, converted for this one query.
template<class Result, class Query>
[[gnu::noinline]] Result QueryByConvertedName(const InputManager& input, ScriptingStringPtr string, Query query)
{
    const NameArgument text(string);
    return text.CanMatch() ? query(input, text.Text()) : Result();
}

// `query(manager, text)` with the name as UTF-8; 0 (or false) for a name no axis can have.
template<class Result, class Query>
Result QueryByName(NameCache& cache, ScriptingStringPtr string, Query query)
{
    const InputManager* input = CurrentInputManager();
    if (input == nullptr)
        return Result();
    NameCache::Name name;
    if (cache.Find(string, &name))
        return name.canMatch ? query(*input, name.text) : Result();
    return QueryByConvertedName<Result>(*input, string, query);
}

void CheckKeyCode(int32_t code)
{
    if (code < 0 || code > kLastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
}

int32_t KeyCodeOfName(ScriptingStringPtr name)
{
    const NameArgument text(name);
    const int32_t code = text.CanMatch() ? StringToKey(text.Text()) : kKeyCodeNone;
    if (code == kKeyCodeNone)
        RaiseArgumentException("Input Key named: %s is unknown", text.Text());
    return code;
}

void CheckMouseButton(int32_t button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
}

bool Input_GetKeyInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = CurrentInputManager();
    return input != nullptr && input->GetKeyInRange(code);
}

bool Input_GetKeyString(ScriptingStringPtr name)
{
    const int32_t code = KeyCodeOfName(name);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKey(code);
}

bool Input_GetKeyUpInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyUp(code);
}

bool Input_GetKeyDownInt(int32_t code)
{
    CheckKeyCode(code);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    const int32_t code = KeyCodeOfName(name);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(code);
}

float Input_GetAxis(ScriptingStringPtr name)
{
    const InputManager* input = CurrentInputManager();
    if (input == nullptr)
        return 0.0f;
    // A kept name also keeps the manager's handle for it: resolved again only after the axes or
    // their names changed (or another manager took the slot), so a frame's query reads the values.
    NameCache::Name kept;
    if (s_AxisNames.Find(name, &kept))
    {
        if (!kept.canMatch)
            return 0.0f;
        InputManager::AxisHandle& handle = *kept.handle;
        if (!input->IsCurrent(handle))
            handle = input->ResolveAxisName(kept.text);
        return input->GetAxis(handle);
    }
    return QueryByConvertedName<float>(
        *input, name, [](const InputManager& manager, const char* text) { return manager.GetAxis(text); });
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    return QueryByName<float>(s_RawAxisNames, name,
                              [](const InputManager& input, const char* text) { return input.GetAxisRaw(text); });
}

bool Input_GetButton(ScriptingStringPtr name)
{
    return QueryByName<bool>(s_ButtonNames, name,
                             [](const InputManager& input, const char* text) { return input.GetButton(text); });
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    return QueryByName<bool>(s_ButtonDownNames, name,
                             [](const InputManager& input, const char* text) { return input.GetButtonDown(text); });
}

bool Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButton(button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButtonDown(button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetMouseButtonUp(button);
}

void Input_INTERNAL_get_mousePosition(Vector3f* out)
{
    const InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *out = Vector3f(position.x, position.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta(Vector2f* out)
{
    const InputManager* input = GetInputManager();
    *out = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

bool Input_get_mousePresent()
{
    return false;
}

ScriptingStringPtr Input_get_inputString()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return ScriptingStringNew("");
    const EngineString& text = input->GetInputString();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

bool Input_get_touchSupported()
{
    return true;
}

int32_t Input_get_touchCount()
{
    return static_cast<int32_t>(GetTouchCount());
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, TouchRecord* out)
{
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    const InputManager* input = GetInputManager();
    TouchRecord touch;
    if (input == nullptr || !input->GetTouch(index, touch))
        RaiseQuellinException("Internal error.");
    *out = touch;
}

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

// A text field has the keyboard this pass (the GUI's text fields set it; the frame clears it).
void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(value);
}

ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return ScriptingStringNew("");
    const EngineString& text = input->GetCompositionString();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    const InputManager* input = GetInputManager();
    *out = input != nullptr ? input->GetCompositionCursorPosition() : Vector2f(0.0f, 0.0f);
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPosition(*position);
}

// ---- QuellinEngine.SendMouseEvents ----

// What the mouse dispatch reads of one camera each frame, laid out as the script side's
// SendMouseEvents::CameraState.
struct MouseEventsCamera
{
    Ray ray;
    float nearClipPlane;
    float farClipPlane;
    int32_t eventMask;
    int32_t cullingMask;
    int32_t clearFlags;
};
static_assert(sizeof(MouseEventsCamera) == 44, "the script side's layout");

// Whether the camera's target texture property reads as a live texture. Instance ID 0 names no
// object.
bool HasLiveTargetTexture(const Camera& camera)
{
    const int32_t id = camera.GetTargetTexture();
    if (id == 0)
        return false;
    return ScriptingObjectGetCachedPtrInline(GetOrCreateScriptingWrapper(Object::IDToPointer(id))) != nullptr;
}

// Whether the camera's game object may answer a query for its GUI layer with one: it holds a
// component of that class (a missing game object is left to the query, which raises).
bool MayHaveGUILayer(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return true;
    const RTTI* guiLayer = TypeOf<GUILayer>();
    for (const ComponentPair& pair : gameObject->GetComponentContainer())
        if (RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), guiLayer))
            return true;
    return false;
}

// One camera's part of the dispatch in one call instead of a getter each. 0: the camera takes no
// part (it renders into a texture and those are skipped, or the pointer lies outside its pixel
// rectangle). Otherwise 1, plus 2 when the camera may have a GUI layer to hit-test; `out` holds
// its masks, clip planes and clear flags and, when the event mask is not 0, the pointer's screen
// ray (through the pixel rectangle already found).
int32_t SendMouseEvents_INTERNAL_CALL_ReadCamera(ScriptingObjectPtr self, const Vector3f* mouse, int32_t skipRTCameras,
                                                 MouseEventsCamera* out)
{
    Camera& camera = GetNativeOrRaise<Camera>(self);
    if (skipRTCameras != 0 && HasLiveTargetTexture(camera))
        return 0;
    const Rectf rect = camera.GetScreenViewportRect();
    const float x = mouse->x, y = mouse->y;
    if (!(x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height))
        return 0;
    out->eventMask = static_cast<int32_t>(camera.GetEventMask());
    out->cullingMask = static_cast<int32_t>(camera.GetCullingMask());
    out->clearFlags = static_cast<int32_t>(camera.GetClearFlags());
    out->nearClipPlane = camera.GetNear();
    out->farClipPlane = camera.GetFar();
    if (out->eventMask != 0)
        out->ray = camera.ScreenPointToRay(Vector2f(x, y), rect);
    return MayHaveGUILayer(camera) ? 3 : 1;
}
} // namespace

void RegisterInputInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Input::GetKeyInt", &Input_GetKeyInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyString", &Input_GetKeyString);
    RegisterInternalCall("QuellinEngine.Input::GetKeyUpInt", &Input_GetKeyUpInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyDownInt", &Input_GetKeyDownInt);
    RegisterInternalCall("QuellinEngine.Input::GetKeyDownString", &Input_GetKeyDownString);
    RegisterInternalCall("QuellinEngine.Input::GetAxis", &Input_GetAxis);
    RegisterInternalCall("QuellinEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("QuellinEngine.Input::GetButton", &Input_GetButton);
    RegisterInternalCall("QuellinEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("QuellinEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_INTERNAL_get_mouseScrollDelta);
    RegisterInternalCall("QuellinEngine.Input::get_mousePresent", &Input_get_mousePresent);
    RegisterInternalCall("QuellinEngine.Input::get_inputString", &Input_get_inputString);
    RegisterInternalCall("QuellinEngine.Input::get_touchSupported", &Input_get_touchSupported);
    RegisterTouchScreenKeyboardInternalCalls();
    RegisterInternalCall("QuellinEngine.Input::get_touchCount", &Input_get_touchCount);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_CALL_GetTouch", &Input_INTERNAL_CALL_GetTouch);
    RegisterInternalCall("QuellinEngine.Input::get_imeCompositionMode", &Input_get_imeCompositionMode);
    RegisterInternalCall("QuellinEngine.Input::set_imeCompositionMode", &Input_set_imeCompositionMode);
    RegisterInternalCall("QuellinEngine.Input::get_compositionString", &Input_get_compositionString);
    RegisterInternalCall("QuellinEngine.GUIUtility::set_textFieldInput", &GUIUtility_set_textFieldInput);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_get_compositionCursorPos",
                         &Input_INTERNAL_get_compositionCursorPos);
    RegisterInternalCall("QuellinEngine.Input::INTERNAL_set_compositionCursorPos",
                         &Input_INTERNAL_set_compositionCursorPos);
    RegisterInternalCall("QuellinEngine.SendMouseEvents::INTERNAL_CALL_ReadCamera",
                         &SendMouseEvents_INTERNAL_CALL_ReadCamera);
}
