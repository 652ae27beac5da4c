#pragma once
// InputManager: the global manager (table index 1, class 13) that holds the device-independent
// input state: which of the 570 key codes are held, went down or went up this frame; the mouse
// position, movement and scroll; 12 rows of 28 joystick axis values (row 0 = any joystick); the
// typed and composition text; and the named virtual axes ("Horizontal", "Fire1", ...) that scripts
// read with smoothing, dead zones and snapping. Devices write into it, the player loop updates the
// axes once per frame and clears the per-frame parts at its end, the script API reads it.
//
//     InputManager* input = GetInputManager();              // null while the table has none
//     input->SetKeyState(StringToKey("right"), true);       // a device: key 275 went down
//     input->SetJoystickAxis(1, 0, 0.75f);                  // joystick 1, axis 0
//     input->ProcessInput();                                // frame: row 0 and every axis
//     float h = input->GetAxis("Horizontal");               // 0 for a name no axis has
//     input->EndFrame();                                    // end of frame: down/up bits, deltas
//
// Its one stored setting is "m_Axes"; a new manager holds the 18 default axes. Out-of-range key
// codes, joystick rows and axis indices are ignored on write and read as 0; they never index
// anything. Main thread only.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

class InputManager;
struct TouchRecord;

// Key codes: 0 is none, 1-569 are keys, mouse buttons (323-329) and joystick buttons (330-569).
enum : int32_t
{
    kKeyCodeNone = 0,
    kKeyCodeCount = 570,
    kKeyCodeMouse0 = 323,
    kKeyCodeFirstJoystickButton = 330,
};

// A named virtual axis: up to four keys, a mouse movement or a joystick axis turned into one value
// with smoothing (keys), dead zone (joystick) and scale. Stored as "InputAxis" version 3.
class InputAxis
{
public:
    DECLARE_SERIALIZE_NO_PPTR(InputAxis)

    enum Kind : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis();
    explicit InputAxis(const char* name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis& other);
    InputAxis& operator=(const InputAxis& other);

    // One frame of the axis with the frame's delta time (seconds), from the manager's state.
    virtual void Update(const InputManager& input, float deltaTime);

    const EngineString& GetName() const { return m_Name; }
    // Keeps the name hash in step with the name.
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    // Counts every event that can give an axis a name (construction, copy, rename, read), so that
    // name lookups built over a list of axes know when to rebuild.
    static uint32_t GetNameGeneration() { return s_NameGeneration; }

    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    int32_t positiveKey = kKeyCodeNone;
    int32_t negativeKey = kKeyCodeNone;
    int32_t altPositiveKey = kKeyCodeNone;
    int32_t altNegativeKey = kKeyCodeNone;
    int32_t joystickNumber = 0; // 0 any joystick (row 0), 1-11 that joystick
    int32_t kind = kKeyOrButton;
    float value = 0.0f;    // smoothed: GetAxis
    float rawValue = 0.0f; // unsmoothed: GetAxisRaw of key axes
    // Mouse: 0 x, 1 y, 2 scroll y, 3 scroll x. Joystick: axis 0-27.
    int32_t axisIndex = 0;
    float gravity = 0.0f;     // units per second back to 0 with no key down
    float dead = 0.001f;      // joystick dead zone
    float sensitivity = 0.1f; // units per second (keys) or scale (mouse, joystick)
    bool snap = false;        // an opposite key makes the value jump to 0
    bool invert = false;

private:
    static inline uint32_t s_NameGeneration = 0;
    EngineString m_Name;
    uint32_t m_NameHash;
};

class InputManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(InputManager, GlobalGameManager)
    // Version 2: "m_Axes". A version 1 record read through a type tree gains Submit, Submit, Cancel.
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kKeyWordCount = 18; // 570 bits, the top 6 of the last word unused
    static constexpr int32_t kJoystickRowCount = 12;
    static constexpr int32_t kJoystickAxisCount = 28;

    InputManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // The state that can go stale (keys, axis values, joysticks, deltas) back to rest.
    void CheckConsistency() override;
    // The default axes again; the composition string emptied.
    void ResetToDefaults() override;

    // Rows 0-14 of the defaults, then the Submit/Cancel rows.
    void AddDefaultAxes();
    // "Submit" (return / joystick button 0), "Submit" (enter / space), "Cancel" (escape / joystick
    // button 1).
    void AddSubmitCancelAxes();
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // ---- Keys -----------------------------------------------------------------------------------
    // Down: the down bit when the key was not held, then held. Up: the up bit when it was held,
    // then not held. Codes outside 0-569 are ignored.
    void SetKeyState(int32_t code, bool down);
    // Held now or went down this frame (false outside 0-569).
    bool GetKey(int32_t code) const;
    // GetKey for a code the caller has already checked to be in 0-569 (the script binding, which
    // raises for any other): inline, one load and a bit test at the call site.
    bool GetKeyInRange(int32_t code) const
    {
        return (((m_KeyHeld[code >> 5] | m_KeyDown[code >> 5]) >> (code & 31)) & 1u) != 0;
    }
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    // Mouse button 0-6 (key 323 + button); false for any other button.
    bool GetMouseButton(int32_t button) const;
    bool GetMouseButtonDown(int32_t button) const;
    bool GetMouseButtonUp(int32_t button) const;

    // ---- Joysticks ------------------------------------------------------------------------------
    // Row 0 is any joystick (rebuilt by ProcessInput), rows 1-11 joysticks 1-11; axes 0-27. Out of
    // range: ignored, read as 0.
    void SetJoystickAxis(int32_t row, int32_t axis, float value);
    float GetJoystickAxis(int32_t row, int32_t axis) const;

    // ---- Pointer --------------------------------------------------------------------------------
    // Pixels, origin bottom left.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    // x and y of the scroll this frame.
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    // ---- Axes -----------------------------------------------------------------------------------
    // Among the axes of that exact name, the value of largest magnitude (the first wins ties);
    // 0 when none has the name.
    float GetAxis(const char* name) const;
    // As GetAxis, with the raw value of key axes.
    float GetAxisRaw(const char* name) const;
    // A name resolved once to its group of axes, for callers that ask for the same name frame after
    // frame: valid while the lookup it came from is current (any change of the list or of a name
    // makes every handle stale), so a query by handle skips hashing and comparing the name.
    //
    //     if (!input->IsCurrent(handle))
    //         handle = input->ResolveAxisName(name);
    //     float h = input->GetAxis(handle);
    struct AxisHandle
    {
        uint32_t lookup = 0; // the lookup build it belongs to; 0 never is one
        int32_t group = -1;  // -1: no axis has the name
    };
    AxisHandle ResolveAxisName(const char* name) const;
    bool IsCurrent(const AxisHandle& handle) const
    {
        return handle.lookup == m_LookupBuild && handle.lookup != 0 && m_LookupData == m_Axes.data() &&
               m_LookupSize == m_Axes.size() && m_LookupGeneration == InputAxis::GetNameGeneration();
    }
    // GetAxis of the handle's name; the handle must be current.
    float GetAxis(const AxisHandle& handle) const
    {
        float result = 0.0f;
        if (handle.group < 0)
            return result;
        const NameGroup& group = m_LookupGroups[static_cast<size_t>(handle.group)];
        const uint32_t* axes = m_LookupAxes.data() + group.start;
        for (uint32_t i = 0; i < group.count; ++i)
        {
            const float value = m_Axes[axes[i]].value;
            if (std::fabs(value) > std::fabs(result))
                result = value;
        }
        return result;
    }
    // Any key of any axis of that name held or down.
    bool GetButton(const char* name) const;
    // Any key of a key axis of that name down this frame.
    bool GetButtonDown(const char* name) const;

    // ---- Text -----------------------------------------------------------------------------------
    const EngineString& GetInputString() const { return m_InputString; }
    void SetInputString(const EngineString& text) { m_InputString = text; }
    void AppendInputString(const char* text) { m_InputString += text; }
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const EngineString& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(const Vector2f& position) { m_CompositionCursorPosition = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    // Set by the immediate-mode GUI while a text field takes keyboard input.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool active) { m_TextFieldInput = active; }

    // ---- Quit and touches -----------------------------------------------------------------------
    // The application's quit request sets both; the frame entry tests them after each frame.
    void RequestQuit()
    {
        m_QuitRequested = true;
        m_QuitNow = true;
    }
    // Each flag alone: a script that answers "OnApplicationQuit" by clearing both cancels the quit.
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    void SetQuitNow(bool now) { m_QuitNow = now; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool IsQuitNow() const { return m_QuitNow; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }
    // Snapshot entry `index` of this frame's touches (TouchInput.h); false, and nothing copied,
    // outside the snapshot.
    bool GetTouch(int32_t index, TouchRecord& out) const;
    // The mouse from this frame's touches: fingers down hold mouse buttons 0-2, their mean
    // position is the pointer, and the matching GUI events are queued for the display.
    void SimulateMouseWithTouches(int32_t display);

    // ---- Per frame ------------------------------------------------------------------------------
    // Row 0 = per axis the value of largest magnitude over joysticks 1-11 (the lowest joystick wins
    // ties), then every axis updated with the time manager's delta time (0 without one).
    void ProcessInput();
    // Every axis value and raw value 0, all key bits clear, all joystick values 0, deltas 0.
    void ResetInputState();
    // Clears the down and up bits, the mouse and scroll deltas and the input string.
    void EndFrame();

    // The name-to-code map of StringToKey: built once by the class's initialisation (a second call
    // keeps it), destroyed by its clean-up.
    static void InitializeKeyNameMap();
    static void CleanupKeyNameMap();

private:
    friend class InputAxis;
    bool IsKeyActive(int32_t code) const; // held or down; false for 0 and out of range
    // The axes of that exact name, in list order, through the name lookup.
    template<class Function>
    void ForEachAxisNamed(const char* name, Function&& function) const;
    void RebuildNameLookup() const;
    void EnsureNameLookup() const; // rebuilt when the list or a name changed since
    // The group of the axes of that name (-1 for none), the lookup rebuilt first when stale.
    int32_t FindNameGroup(const char* name) const;

    // Name lookup: the distinct names in an open-addressing table by hash, each with the list
    // positions of its axes. Rebuilt at the first query after the list or any axis name changed.
    struct NameGroup
    {
        uint32_t hash;
        uint32_t length;
        const char* name; // the first axis's name text
        uint32_t start;   // into m_LookupAxes
        uint32_t count;
    };
    mutable std::vector<NameGroup> m_LookupGroups;
    mutable std::vector<int32_t> m_LookupSlots; // group index or -1; a power of two long
    mutable std::vector<uint32_t> m_LookupAxes;
    mutable const InputAxis* m_LookupData = nullptr;
    mutable size_t m_LookupSize = 0;
    mutable uint32_t m_LookupGeneration = 0;
    // Which build of the lookup this is, unique over every manager of the process (0: none yet),
    // so that a handle never passes as current for another build or another manager.
    mutable uint32_t m_LookupBuild = 0;
    // The group last found for a query text's address (a few addresses, by address).
    struct RecentQuery
    {
        const char* name = nullptr;
        int32_t group = -1;
    };
    static constexpr size_t kRecentQueryCount = 8;
    mutable RecentQuery m_RecentQueries[kRecentQueryCount];

    std::vector<InputAxis> m_Axes;
    uint32_t m_KeyHeld[kKeyWordCount];
    uint32_t m_KeyDown[kKeyWordCount];
    uint32_t m_KeyUp[kKeyWordCount];
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount];
    EngineString m_InputString;
    EngineString m_CompositionString;
    Vector2f m_CompositionCursorPosition{0.0f, 0.0f};
    bool m_TextFieldInput = false;
    int32_t m_IMECompositionMode = 0;
    bool m_QuitRequested = false;
    bool m_QuitNow = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager at table index 1; null while the table has none.
InputManager* GetInputManager();

// The code of a key name ("left ctrl" 306); 0 for the empty name, an unknown name, or before the
// class is initialised. Names are case-sensitive.
int32_t StringToKey(const char* name);
// The name of a key code; "" for codes without a name and outside 0-569.
const char* KeyToString(int32_t code);
// "joystick %d button %d" for joystick numbers other than 0, else "joystick button %d".
EngineString JoystickButtonName(int32_t joystickNumber, int32_t button);
int32_t JoystickButtonToKey(int32_t joystickNumber, int32_t button);

// The default cursor that the player settings give after they load. Nothing on this platform
// draws it; the record lives from its first use to the input manager's class clean-up.
struct CursorState
{
    int32_t mode = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotSpot{0.0f, 0.0f};
};
struct DefaultCursorRecord
{
    CursorState current;
    CursorState defaultCursor;
    bool changed = false;
};
// Stores mode 0, the texture and the hot spot as both the current and the default cursor, and
// marks the record changed.
void SetDefaultCursor(int32_t textureInstanceID, const Vector2f& hotSpot);
// The same for a texture object (the player settings' cursor hook); null is no texture.
void SetDefaultCursorTexture(Object* texture, const Vector2f& hotSpot);
// Null before the first SetDefaultCursor.
const DefaultCursorRecord* GetDefaultCursorRecord();

void RegisterClass_InputManager();
