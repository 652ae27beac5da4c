#include "Runtime/Player/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Utilities/FNV1aHash.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// ---- Key names ------------------------------------------------------------------------------------

// Every code's fixed name, built on first use; codes without a name point at "".
struct KeyNameTable
{
    const char* names[kKeyCodeCount];
    char ascii[128][2];
    char world[96][10];
    char functionKeys[15][4];
    char mouse[7][8];
    char joystick[kKeyCodeCount - kKeyCodeFirstJoystickButton][24];

    KeyNameTable()
    {
        for (const char*& name : names)
            name = "";
        const struct
        {
            int32_t code;
            const char* name;
        } kFixed[] = {
            {8, "backspace"},      {9, "tab"},           {12, "clear"},        {13, "return"},      {19, "pause"},
            {27, "escape"},        {32, "space"},        {127, "delete"},      {256, "[0]"},        {257, "[1]"},
            {258, "[2]"},          {259, "[3]"},         {260, "[4]"},         {261, "[5]"},        {262, "[6]"},
            {263, "[7]"},          {264, "[8]"},         {265, "[9]"},         {266, "[.]"},        {267, "[/]"},
            {268, "[*]"},          {269, "[-]"},         {270, "[+]"},         {271, "enter"},      {272, "equals"},
            {273, "up"},           {274, "down"},        {275, "right"},       {276, "left"},       {277, "insert"},
            {278, "home"},         {279, "end"},         {280, "page up"},     {281, "page down"},  {300, "numlock"},
            {301, "caps lock"},    {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
            {306, "left ctrl"},    {307, "right alt"},   {308, "left alt"},    {309, "right cmd"},  {310, "left cmd"},
            {311, "left super"},   {312, "right super"}, {313, "alt gr"},      {314, "compose"},    {315, "help"},
            {316, "print screen"}, {317, "sys req"},     {318, "break"},       {319, "menu"},       {320, "power"},
            {321, "euro"},         {322, "undo"},
        };
        for (const auto& entry : kFixed)
            names[entry.code] = entry.name;
        // Printable characters name themselves; upper-case letters and '%' have no key.
        for (int32_t code = 33; code <= 122; ++code)
        {
            if (code == 37 || (code >= 65 && code <= 90))
                continue;
            ascii[code][0] = static_cast<char>(code);
            ascii[code][1] = '\0';
            names[code] = ascii[code];
        }
        for (int32_t i = 0; i < 96; ++i)
        {
            std::snprintf(world[i], sizeof(world[i]), "world %d", i);
            names[160 + i] = world[i];
        }
        for (int32_t i = 0; i < 15; ++i)
        {
            std::snprintf(functionKeys[i], sizeof(functionKeys[i]), "f%d", i + 1);
            names[282 + i] = functionKeys[i];
        }
        for (int32_t i = 0; i < 7; ++i)
        {
            std::snprintf(mouse[i], sizeof(mouse[i]), "mouse %d", i);
            names[kKeyCodeMouse0 + i] = mouse[i];
        }
        for (int32_t code = kKeyCodeFirstJoystickButton; code < kKeyCodeCount; ++code)
        {
            const int32_t offset = code - kKeyCodeFirstJoystickButton;
            char* text = joystick[offset];
            if (offset < 20)
                std::snprintf(text, sizeof(joystick[0]), "joystick button %d", offset);
            else
                std::snprintf(text, sizeof(joystick[0]), "joystick %d button %d", offset / 20, offset % 20);
            names[code] = text;
        }
    }
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable s_Table;
    return s_Table;
}

typedef std::unordered_map<std::string_view, int32_t> KeyNameMap;
KeyNameMap* s_KeyNameMap = nullptr;

DefaultCursorRecord* s_DefaultCursor = nullptr;

void InitializeInputManagerClass()
{
    InputManager::InitializeKeyNameMap();
}

void CleanupInputManagerClass()
{
    InputManager::CleanupKeyNameMap();
    delete s_DefaultCursor;
    s_DefaultCursor = nullptr;
}

inline bool IsValidKeyCode(int32_t code)
{
    return code >= 0 && code < kKeyCodeCount;
}

inline bool TestBit(const uint32_t* words, int32_t code)
{
    return (words[code >> 5] >> (code & 31)) & 1u;
}

inline void SetBit(uint32_t* words, int32_t code)
{
    words[code >> 5] |= 1u << (code & 31);
}

inline void ClearBit(uint32_t* words, int32_t code)
{
    words[code >> 5] &= ~(1u << (code & 31));
}

// Stored as the key's name; a name the table does not have reads as 0 (the axis ignores the key).
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    EngineString text;
    if constexpr (!TransferFunction::IsReading())
        text = KeyToString(code);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastProperty())
            code = StringToKey(text.c_str());
    }
}

InputAxis MakeKeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                      const char* altNegative, float gravity, float sensitivity, bool snap)
{
    InputAxis axis(name);
    axis.positiveKey = StringToKey(positive);
    axis.negativeKey = StringToKey(negative);
    axis.altPositiveKey = StringToKey(altPositive);
    axis.altNegativeKey = StringToKey(altNegative);
    axis.gravity = gravity;
    axis.dead = 0.001f;
    axis.sensitivity = sensitivity;
    axis.snap = snap;
    axis.kind = InputAxis::kKeyOrButton;
    return axis;
}

InputAxis MakeButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    return MakeKeyAxis(name, positive, "", altPositive, "", 1000.0f, 1000.0f, false);
}

InputAxis MakeMotionAxis(const char* name, int32_t kind, int32_t axisIndex, float dead, float sensitivity, bool invert)
{
    InputAxis axis(name);
    axis.kind = kind;
    axis.axisIndex = axisIndex;
    axis.gravity = 0.0f;
    axis.dead = dead;
    axis.sensitivity = sensitivity;
    axis.invert = invert;
    return axis;
}

// Equal bytes over [0, n), with word loads that never leave the range (names are short).
inline bool SameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 8)
    {
        uint64_t x;
        uint64_t y;
        for (size_t i = 0; i + 8 < n; i += 8)
        {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4)
    {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + n - 4, 4);
        std::memcpy(&y1, b + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(InputManager, 13, "", false, &InitializeInputManagerClass, nullptr,
                            &CleanupInputManagerClass)

// ---- Key names ------------------------------------------------------------------------------------

void InputManager::InitializeKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    const KeyNameTable& table = GetKeyNameTable();
    s_KeyNameMap = new KeyNameMap();
    s_KeyNameMap->reserve(kKeyCodeCount);
    for (int32_t code = 1; code < kKeyCodeCount; ++code)
        if (table.names[code][0] != '\0')
            s_KeyNameMap->emplace(table.names[code], code);
}

void InputManager::CleanupKeyNameMap()
{
    delete s_KeyNameMap;
    s_KeyNameMap = nullptr;
}

int32_t StringToKey(const char* name)
{
    if (name == nullptr || name[0] == '\0' || s_KeyNameMap == nullptr)
        return kKeyCodeNone;
    const auto found = s_KeyNameMap->find(std::string_view(name));
    return found != s_KeyNameMap->end() ? found->second : kKeyCodeNone;
}

const char* KeyToString(int32_t code)
{
    if (!IsValidKeyCode(code))
        return "";
    return GetKeyNameTable().names[code];
}

EngineString JoystickButtonName(int32_t joystickNumber, int32_t button)
{
    char text[100];
    if (joystickNumber != 0)
        std::snprintf(text, sizeof(text), "joystick %d button %d", joystickNumber, button);
    else
        std::snprintf(text, sizeof(text), "joystick button %d", button);
    return EngineString(text);
}

int32_t JoystickButtonToKey(int32_t joystickNumber, int32_t button)
{
    return StringToKey(JoystickButtonName(joystickNumber, button).c_str());
}

// ---- InputAxis ------------------------------------------------------------------------------------

InputAxis::InputAxis() : m_NameHash(FNV1aHashString(""))
{
    ++s_NameGeneration;
}

InputAxis::InputAxis(const char* name) : m_Name(name), m_NameHash(FNV1aHashString(name))
{
    ++s_NameGeneration;
}

InputAxis::InputAxis(const InputAxis& other)
    : descriptiveName(other.descriptiveName)
    , descriptiveNegativeName(other.descriptiveNegativeName)
    , positiveKey(other.positiveKey)
    , negativeKey(other.negativeKey)
    , altPositiveKey(other.altPositiveKey)
    , altNegativeKey(other.altNegativeKey)
    , joystickNumber(other.joystickNumber)
    , kind(other.kind)
    , value(other.value)
    , rawValue(other.rawValue)
    , axisIndex(other.axisIndex)
    , gravity(other.gravity)
    , dead(other.dead)
    , sensitivity(other.sensitivity)
    , snap(other.snap)
    , invert(other.invert)
    , m_Name(other.m_Name)
    , m_NameHash(other.m_NameHash)
{
    ++s_NameGeneration;
}

InputAxis& InputAxis::operator=(const InputAxis& other)
{
    if (this != &other)
    {
        descriptiveName = other.descriptiveName;
        descriptiveNegativeName = other.descriptiveNegativeName;
        positiveKey = other.positiveKey;
        negativeKey = other.negativeKey;
        altPositiveKey = other.altPositiveKey;
        altNegativeKey = other.altNegativeKey;
        joystickNumber = other.joystickNumber;
        kind = other.kind;
        value = other.value;
        rawValue = other.rawValue;
        axisIndex = other.axisIndex;
        gravity = other.gravity;
        dead = other.dead;
        sensitivity = other.sensitivity;
        snap = other.snap;
        invert = other.invert;
        m_Name = other.m_Name;
        m_NameHash = other.m_NameHash;
    }
    ++s_NameGeneration;
    return *this;
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    m_NameHash = FNV1aHashString(m_Name.c_str());
    ++s_NameGeneration;
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // A kind this build does not know (stored data) leaves the axis as it is.
    if (kind != kKeyOrButton && kind != kMouseMovement && kind != kJoystickAxis)
        return;
    // The stored value carries last frame's inversion.
    if (invert)
        value = -value;

    if (kind == kJoystickAxis)
    {
        const float v = input.GetJoystickAxis(joystickNumber, axisIndex);
        rawValue = v;
        const float x = v * sensitivity;
        if (x > 1.0f)
            value = 1.0f;
        else if (x < -1.0f)
            value = -1.0f;
        else if (-dead < x && x < dead)
            value = 0.0f;
        else if (dead >= 1.0f)
            value = 0.0f; // no range is left above the dead zone (and no division by zero)
        else
            value = (x < 0.0f ? -1.0f : 1.0f) * (std::fabs(x) - dead) / (1.0f - dead);
    }
    else if (kind == kMouseMovement)
    {
        float m;
        switch (axisIndex)
        {
            case 0: m = input.m_MouseDelta.x; break;
            case 1: m = input.m_MouseDelta.y; break;
            case 3: m = input.m_ScrollDelta.x; break;
            default: m = input.m_ScrollDelta.y; break;
        }
        rawValue = m;
        value = m * sensitivity;
    }
    else
    {
        const bool positive = input.IsKeyActive(positiveKey) || input.IsKeyActive(altPositiveKey);
        const bool negative = input.IsKeyActive(negativeKey) || input.IsKeyActive(altNegativeKey);
        rawValue = 0.0f;
        if (positive && negative)
        {
            // Both directions at once: the value holds.
        }
        else if (positive)
        {
            if (snap && value < 0.0f)
            {
                value = 0.0f;
            }
            else
            {
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
            {
                value = 0.0f;
            }
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            if (value > 0.0f)
            {
                value -= deltaTime * gravity;
                if (value < 0.0f)
                    value = 0.0f;
            }
            else if (value < 0.0f)
            {
                value += deltaTime * gravity;
                if (value > 0.0f)
                    value = 0.0f;
            }
        }
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    if constexpr (TransferFunction::IsReading())
    {
        m_NameHash = FNV1aHashString(m_Name.c_str());
        ++s_NameGeneration;
    }
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeKey, "negativeButton");
    TransferKeyName(transfer, positiveKey, "positiveButton");
    TransferKeyName(transfer, altNegativeKey, "altNegativeButton");
    TransferKeyName(transfer, altPositiveKey, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(kind, "type");
    transfer.Transfer(axisIndex, "axis");
    transfer.Transfer(joystickNumber, "joyNum");
}

// ---- InputManager ---------------------------------------------------------------------------------

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    std::memset(m_KeyHeld, 0, sizeof(m_KeyHeld));
    std::memset(m_KeyDown, 0, sizeof(m_KeyDown));
    std::memset(m_KeyUp, 0, sizeof(m_KeyUp));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    AddDefaultAxes();
}

void InputManager::CheckConsistency()
{
    ResetInputState();
}

void InputManager::ResetToDefaults()
{
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes()
{
    m_Axes.push_back(MakeKeyAxis("Horizontal", "right", "left", "d", "a", 3.0f, 3.0f, true));
    m_Axes.push_back(MakeKeyAxis("Vertical", "up", "down", "w", "s", 3.0f, 3.0f, true));
    m_Axes.push_back(MakeButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(MakeButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(MakeButtonAxis("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(MakeButtonAxis("Jump", "space", ""));
    m_Axes.push_back(MakeMotionAxis("Mouse X", InputAxis::kMouseMovement, 0, 0.0f, 0.1f, false));
    m_Axes.push_back(MakeMotionAxis("Mouse Y", InputAxis::kMouseMovement, 1, 0.0f, 0.1f, false));
    m_Axes.push_back(MakeMotionAxis("Mouse ScrollWheel", InputAxis::kMouseMovement, 2, 0.0f, 0.1f, false));
    m_Axes.push_back(MakeMotionAxis("Horizontal", InputAxis::kJoystickAxis, 0, 0.19f, 1.0f, false));
    m_Axes.push_back(MakeMotionAxis("Vertical", InputAxis::kJoystickAxis, 1, 0.19f, 1.0f, true));
    m_Axes.push_back(MakeButtonAxis("Fire1", "joystick button 0", ""));
    m_Axes.push_back(MakeButtonAxis("Fire2", "joystick button 1", ""));
    m_Axes.push_back(MakeButtonAxis("Fire3", "joystick button 2", ""));
    m_Axes.push_back(MakeButtonAxis("Jump", "joystick button 3", ""));
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    m_Axes.push_back(MakeButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(MakeButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(MakeButtonAxis("Cancel", "escape", "joystick button 1"));
}

// ---- Keys -----------------------------------------------------------------------------------------

void InputManager::SetKeyState(int32_t code, bool down)
{
    if (!IsValidKeyCode(code))
        return;
    if (down)
    {
        if (!TestBit(m_KeyHeld, code))
            SetBit(m_KeyDown, code);
        SetBit(m_KeyHeld, code);
    }
    else
    {
        if (TestBit(m_KeyHeld, code))
            SetBit(m_KeyUp, code);
        ClearBit(m_KeyHeld, code);
    }
}

bool InputManager::GetKey(int32_t code) const
{
    return IsValidKeyCode(code) && GetKeyInRange(code);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return IsValidKeyCode(code) && TestBit(m_KeyDown, code);
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return IsValidKeyCode(code) && TestBit(m_KeyUp, code);
}

bool InputManager::GetMouseButton(int32_t button) const
{
    return button >= 0 && button <= 6 && GetKey(kKeyCodeMouse0 + button);
}

bool InputManager::GetMouseButtonDown(int32_t button) const
{
    return button >= 0 && button <= 6 && GetKeyDown(kKeyCodeMouse0 + button);
}

bool InputManager::GetMouseButtonUp(int32_t button) const
{
    return button >= 0 && button <= 6 && GetKeyUp(kKeyCodeMouse0 + button);
}

bool InputManager::IsKeyActive(int32_t code) const
{
    return code > kKeyCodeNone && code < kKeyCodeCount && (TestBit(m_KeyHeld, code) || TestBit(m_KeyDown, code));
}

// ---- Joysticks ------------------------------------------------------------------------------------

void InputManager::SetJoystickAxis(int32_t row, int32_t axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t row, int32_t axis) const
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[row][axis];
}

// ---- Axes -----------------------------------------------------------------------------------------

void InputManager::RebuildNameLookup() const
{
    m_LookupGroups.clear();
    m_LookupAxes.clear();
    size_t slotCount = 16;
    while (slotCount < m_Axes.size() * 2)
        slotCount *= 2;
    m_LookupSlots.assign(slotCount, -1);
    const size_t mask = slotCount - 1;
    // Group by name, each group's axes in list order.
    std::vector<int32_t> groupOfAxis(m_Axes.size(), -1);
    for (size_t i = 0; i < m_Axes.size(); ++i)
    {
        const InputAxis& axis = m_Axes[i];
        size_t slot = axis.GetNameHash() & mask;
        int32_t group = -1;
        while (m_LookupSlots[slot] >= 0)
        {
            const NameGroup& candidate = m_LookupGroups[static_cast<size_t>(m_LookupSlots[slot])];
            if (candidate.hash == axis.GetNameHash() && candidate.length == axis.GetName().size() &&
                SameBytes(candidate.name, axis.GetName().data(), candidate.length))
            {
                group = m_LookupSlots[slot];
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (group < 0)
        {
            group = static_cast<int32_t>(m_LookupGroups.size());
            m_LookupGroups.push_back(NameGroup{axis.GetNameHash(), static_cast<uint32_t>(axis.GetName().size()),
                                               axis.GetName().data(), 0, 0});
            m_LookupSlots[slot] = group;
        }
        groupOfAxis[i] = group;
        ++m_LookupGroups[static_cast<size_t>(group)].count;
    }
    uint32_t start = 0;
    for (NameGroup& group : m_LookupGroups)
    {
        group.start = start;
        start += group.count;
        group.count = 0;
    }
    m_LookupAxes.resize(m_Axes.size());
    for (size_t i = 0; i < m_Axes.size(); ++i)
    {
        NameGroup& group = m_LookupGroups[static_cast<size_t>(groupOfAxis[i])];
        m_LookupAxes[group.start + group.count++] = static_cast<uint32_t>(i);
    }
    m_LookupData = m_Axes.data();
    m_LookupSize = m_Axes.size();
    m_LookupGeneration = InputAxis::GetNameGeneration();
    // Handles of the old build never match again (the count wraps only after 2^32 rebuilds).
    static uint32_t s_LastBuild = 0;
    if (++s_LastBuild == 0)
        ++s_LastBuild;
    m_LookupBuild = s_LastBuild;
    for (RecentQuery& recent : m_RecentQueries)
        recent = RecentQuery();
}

void InputManager::EnsureNameLookup() const
{
    if (m_LookupBuild == 0 || m_LookupData != m_Axes.data() || m_LookupSize != m_Axes.size() ||
        m_LookupGeneration != InputAxis::GetNameGeneration())
        RebuildNameLookup();
}

int32_t InputManager::FindNameGroup(const char* name) const
{
    EnsureNameLookup();

    // Callers ask for the same names from the same texts frame after frame: the group last found
    // for a text's address is tried first, its name compared in full. (A remembered group was found
    // by exact length, so its name holds no zero byte and the text comparison decides.)
    RecentQuery& recent = m_RecentQueries[(reinterpret_cast<uintptr_t>(name) >> 3) % kRecentQueryCount];
    int32_t found = -1;
    if (recent.name == name && recent.group >= 0 &&
        std::strcmp(m_LookupGroups[static_cast<size_t>(recent.group)].name, name) == 0)
    {
        found = recent.group;
    }
    else
    {
        size_t length;
        const uint32_t hash = FNV1aHashString(name, &length);
        const size_t mask = m_LookupSlots.size() - 1;
        for (size_t slot = hash & mask; m_LookupSlots[slot] >= 0; slot = (slot + 1) & mask)
        {
            const NameGroup& group = m_LookupGroups[static_cast<size_t>(m_LookupSlots[slot])];
            if (group.hash == hash && group.length == length && SameBytes(group.name, name, length))
            {
                found = m_LookupSlots[slot];
                break;
            }
        }
        recent.name = name;
        recent.group = found;
    }
    return found;
}

InputManager::AxisHandle InputManager::ResolveAxisName(const char* name) const
{
    AxisHandle handle;
    EnsureNameLookup();
    handle.group = name != nullptr ? FindNameGroup(name) : -1;
    handle.lookup = m_LookupBuild;
    return handle;
}

template<class Function>
void InputManager::ForEachAxisNamed(const char* name, Function&& function) const
{
    if (name == nullptr)
        return;
    const int32_t found = FindNameGroup(name);
    if (found < 0)
        return;
    const NameGroup& group = m_LookupGroups[static_cast<size_t>(found)];
    for (uint32_t i = 0; i < group.count; ++i)
        function(m_Axes[m_LookupAxes[group.start + i]]);
}

float InputManager::GetAxis(const char* name) const
{
    float result = 0.0f;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (std::fabs(axis.value) > std::fabs(result))
            result = axis.value;
    });
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    float result = 0.0f;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        const float v = axis.kind == InputAxis::kKeyOrButton ? axis.rawValue : axis.value;
        if (std::fabs(v) > std::fabs(result))
            result = v;
    });
    return result;
}

bool InputManager::GetButton(const char* name) const
{
    bool pressed = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        pressed = pressed || IsKeyActive(axis.positiveKey) || IsKeyActive(axis.negativeKey) ||
                  IsKeyActive(axis.altPositiveKey) || IsKeyActive(axis.altNegativeKey);
    });
    return pressed;
}

bool InputManager::GetButtonDown(const char* name) const
{
    bool down = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (axis.kind != InputAxis::kKeyOrButton)
            return;
        for (int32_t code : {axis.positiveKey, axis.negativeKey, axis.altPositiveKey, axis.altNegativeKey})
            down = down || (code > kKeyCodeNone && GetKeyDown(code));
    });
    return down;
}

// ---- Per frame ------------------------------------------------------------------------------------

void InputManager::ProcessInput()
{
    float* any = m_JoystickAxes[0];
    for (int32_t axis = 0; axis < kJoystickAxisCount; ++axis)
        any[axis] = 0.0f;
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
    {
        const float* values = m_JoystickAxes[row];
        for (int32_t axis = 0; axis < kJoystickAxisCount; ++axis)
            if (std::fabs(values[axis]) > std::fabs(any[axis]))
                any[axis] = values[axis];
    }
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    std::memset(m_KeyHeld, 0, sizeof(m_KeyHeld));
    std::memset(m_KeyDown, 0, sizeof(m_KeyDown));
    std::memset(m_KeyUp, 0, sizeof(m_KeyUp));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::EndFrame()
{
    std::memset(m_KeyDown, 0, sizeof(m_KeyDown));
    std::memset(m_KeyUp, 0, sizeof(m_KeyUp));
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    // Records older than Submit/Cancel.
    if (transfer.IsOldVersion(1))
        AddSubmitCancelAxes();
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager* GetInputManager()
{
    return static_cast<InputManager*>(GetGlobalManager(ManagerContext::kInputManager));
}

// ---- Default cursor -------------------------------------------------------------------------------

void SetDefaultCursor(int32_t textureInstanceID, const Vector2f& hotSpot)
{
    if (s_DefaultCursor == nullptr)
        s_DefaultCursor = new DefaultCursorRecord();
    CursorState cursor;
    cursor.mode = 0;
    cursor.textureInstanceID = textureInstanceID;
    cursor.hotSpot = hotSpot;
    s_DefaultCursor->current = cursor;
    s_DefaultCursor->defaultCursor = cursor;
    s_DefaultCursor->changed = true;
}

void SetDefaultCursorTexture(Object* texture, const Vector2f& hotSpot)
{
    SetDefaultCursor(texture != nullptr ? texture->GetInstanceID() : 0, hotSpot);
}

const DefaultCursorRecord* GetDefaultCursorRecord()
{
    return s_DefaultCursor;
}
