// The test headset plug-in (see TestHeadset.h).
#include "Tests/Support/TestHeadset/TestHeadset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

namespace TestHeadset
{
namespace
{
constexpr float kHalfEyeDistance = 0.032f;

Settings s_Settings;
Record s_Record;
VRDeviceDefinition s_Definition;
bool s_Registered = false;

// The input script's VR lines: (frame, command, on) for the pause and the block; the controller's
// lines carry their numbers (a hand's pose, or an axis's or button's index and value).
struct ScriptLine
{
    int64_t frame;
    std::string command;
    bool on;
    int32_t index = 0;
    float values[7] = {};
};
std::vector<ScriptLine> s_Script;
size_t s_ScriptNext = 0;

int32_t DefaultLayouts()
{
    const char* text = std::getenv("QUELLIN_TEST_HEADSET_LAYOUTS");
    const int32_t value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : 1;
}

void ReadInputScript()
{
    s_Script.clear();
    s_ScriptNext = 0;
    if (!HasCommandLineArgument("input-script"))
        return;
    std::ifstream file(GetFirstValueForCommandLineArgument("input-script"));
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        int64_t frame = 0;
        std::string command, value;
        if (!(words >> frame >> command >> value))
            continue;
        if (command == "vr-pause" || command == "vr-block")
        {
            s_Script.push_back({frame, command, value == "on"});
            continue;
        }
        ScriptLine scripted{frame, command, false};
        if (command == "vr-hand" && (value == "left" || value == "right"))
        {
            scripted.index = value == "left" ? 0 : 1;
            bool whole = true;
            for (float& number : scripted.values)
                whole = whole && static_cast<bool>(words >> number);
            if (whole)
                s_Script.push_back(scripted);
        }
        else if (command == "vr-axis" || command == "vr-button")
        {
            const int32_t count =
                command == "vr-axis" ? VRControllerRecord::kAxisCount : VRControllerRecord::kButtonCount;
            char* end = nullptr;
            const long index = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0' && index >= 0 && index < count && (words >> scripted.values[0]))
            {
                scripted.index = int32_t(index);
                s_Script.push_back(scripted);
            }
        }
    }
}

// The script's lines up to the player's frame (the device's frame count).
void ApplyScript()
{
    while (s_ScriptNext < s_Script.size() && s_Script[s_ScriptNext].frame <= s_Record.frame)
    {
        const ScriptLine& line = s_Script[s_ScriptNext++];
        if (line.command == "vr-pause")
            s_Settings.shouldPause = line.on;
        else if (line.command == "vr-block")
            s_Settings.inputBlocked = line.on;
        else if (line.command == "vr-hand")
        {
            s_Settings.handNodes = true;
            std::memcpy(s_Settings.handPositions[line.index], line.values, sizeof(s_Settings.handPositions[0]));
            std::memcpy(s_Settings.handRotations[line.index], line.values + 3, sizeof(s_Settings.handRotations[0]));
        }
        else if (line.command == "vr-axis")
            s_Settings.axes[line.index] = line.values[0];
        else
            s_Settings.buttons[line.index] = static_cast<int8_t>(line.values[0]);
    }
}

// Every 60th frame the frame's submissions are printed (the end-to-end run reads them).
void PrintSubmissions()
{
    if (s_Record.frame == 0 || s_Record.frame % 60 != 0)
        return;
    int32_t count = 0;
    for (const Submission& submission : s_Record.submissions)
        count += submission.frame == s_Record.frame ? 1 : 0;
    std::printf("test-headset: frame %d: %d eye textures submitted\n", int(s_Record.frame), int(count));
    std::fflush(stdout);
}

void Event(int32_t code, intptr_t value)
{
    s_Record.events.push_back(code);
    if (code == 4)
        s_Record.values.push_back(value);
    if (code == 5)
        PrintSubmissions();
    if (code == 0)
    {
        ++s_Record.frame;
        ApplyScript();
    }
}

bool EnumerateNode(int32_t index, VRNodeRecord* record)
{
    if (index > 1)
    {
        if (!s_Settings.handNodes || index > 3)
            return false;
        const int32_t hand = index - 2;
        std::snprintf(record->name, sizeof(record->name), "%s", hand == 0 ? "HMD1_LeftHand" : "HMD1_Righthand");
        std::memcpy(record->position, s_Settings.handPositions[hand], sizeof(record->position));
        std::memcpy(record->rotation, s_Settings.handRotations[hand], sizeof(record->rotation));
        return true;
    }
    const float yaw = HeadYawDegrees(s_Record.frame) * 0.017453292f;
    // The head turns about y; each eye sits half the eye distance along the head's x axis.
    const float side = index == 0 ? -kHalfEyeDistance : kHalfEyeDistance;
    std::snprintf(record->name, sizeof(record->name), "%s", index == 0 ? "HMD1_LeftEye" : "HMD1_RightEye");
    record->position[0] = side * std::cos(yaw);
    record->position[1] = 0.0f;
    record->position[2] = -side * std::sin(yaw);
    record->rotation[0] = 0.0f;
    record->rotation[1] = std::sin(yaw * 0.5f);
    record->rotation[2] = 0.0f;
    record->rotation[3] = std::cos(yaw * 0.5f);
    return true;
}

void SubmitEyeTexture(int32_t eye, int32_t set, bool, int32_t width, int32_t height, uint32_t, void*)
{
    s_Record.submissions.push_back({eye, set, width, height, s_Record.frame});
}

bool ShouldPause()
{
    return s_Settings.shouldPause;
}

bool InputBlocked()
{
    return s_Settings.inputBlocked;
}

void WaitWhilePaused()
{
    // The pause is the script's (or the test's) to end: one wait per frame, counted, no sleep.
    ++s_Record.pauseWaits;
    ++s_Record.frame;
    ApplyScript();
}

void NodesReset()
{
    ++s_Record.nodesResets;
}

void FillControllerInput(VRControllerRecord* records, int32_t count)
{
    if (s_Settings.controllerName.empty())
        return;
    for (int32_t i = 0; i < count && i < s_Settings.controllerCount; ++i)
    {
        if (i == 0)
            std::snprintf(records[i].name, sizeof(records[i].name), "%s", s_Settings.controllerName.c_str());
        else
            std::snprintf(records[i].name, sizeof(records[i].name), "%s %d", s_Settings.controllerName.c_str(),
                          int(i + 1));
        std::memcpy(records[i].axes, s_Settings.axes, sizeof(records[i].axes));
        std::memcpy(records[i].buttons, s_Settings.buttons, sizeof(records[i].buttons));
    }
}

void SetOcclusionMeshEye(int32_t eye)
{
    s_Record.occlusionEyes.push_back(eye);
}

// The lower left corner of each eye, in normalised coordinates.
bool GetOcclusionMesh(int32_t, const float** points, const uint16_t** indices, int32_t* count)
{
    static const float kPoints[] = {0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.25f};
    static const uint16_t kIndices[] = {0, 1, 2};
    *points = kPoints;
    *indices = kIndices;
    *count = 3;
    return true;
}

bool Initialize(VRDeviceState* state, bool)
{
    ++s_Record.initializeCount;
    std::snprintf(state->model, sizeof(state->model), "%s", "Test Headset");
    state->fieldOfView = 60.0f;
    state->aspect = 1.0f;
    state->providesFieldOfView = 1;
    state->providesAspect = 1;
    state->providesSeparation = 1;
    state->eyeWidth = s_Settings.eyeSize;
    state->eyeHeight = s_Settings.eyeSize;
    state->eyeTextureSetCount = s_Settings.setCount;
    state->acceptedLayouts = s_Settings.acceptedLayouts;
    state->mirrorMode = s_Settings.mirrorMode;
    state->submitMode = 1;
    state->wantsNodeTracker = 1;
    state->event = &Event;
    state->enumerateNode = &EnumerateNode;
    state->submitEyeTexture = &SubmitEyeTexture;
    state->shouldPause = &ShouldPause;
    state->inputBlocked = &InputBlocked;
    state->waitWhilePaused = &WaitWhilePaused;
    state->nodesReset = &NodesReset;
    state->fillControllerInput = &FillControllerInput;
    state->noCulling = s_Settings.perEyeCulling ? 1 : 0;
    if (s_Settings.occlusionMesh)
    {
        state->setOcclusionMeshEye = &SetOcclusionMeshEye;
        state->getOcclusionMesh = &GetOcclusionMesh;
    }
    ReadInputScript();
    return true;
}

bool IsReady(void*)
{
    return s_Settings.ready;
}

void RegisterHeadset(void*)
{
    std::memset(&s_Definition, 0, sizeof(s_Definition));
    std::snprintf(s_Definition.name, sizeof(s_Definition.name), "%s", kName);
    std::snprintf(s_Definition.secondName, sizeof(s_Definition.secondName), "%s", kName);
    s_Definition.initialize = &Initialize;
    s_Definition.isReady = &IsReady;
    const auto* table =
        static_cast<const VRPluginInterface*>(GetPluginInterfaceRegistry()->LookupInterface(kVRPluginInterfaceGUID));
    if (table == nullptr)
        return;
    table->RegisterDevice(&s_Definition);
    s_Registered = true;
}

// After the engine publishes its tables (order 0).
StaticInitCleanupRegistrar s_Register(&RegisterHeadset, nullptr, 1);
} // namespace

Settings::Settings()
{
    acceptedLayouts = DefaultLayouts();
    if (const char* mirror = std::getenv("QUELLIN_TEST_HEADSET_MIRROR"))
        mirrorMode = std::atoi(mirror);
    for (float& axis : axes)
        axis = VRControllerRecord::kNoAxisValue;
    std::memset(buttons, 0xFF, sizeof(buttons));
}

Settings& GetSettings()
{
    return s_Settings;
}

Record& GetRecord()
{
    return s_Record;
}

void Reset()
{
    s_Settings = Settings();
    s_Record = Record();
    s_Script.clear();
    s_ScriptNext = 0;
}

float HeadYawDegrees(int32_t frame)
{
    return float(frame);
}

const VRDeviceDefinition& GetDefinition()
{
    return s_Definition;
}

bool IsRegistered()
{
    return s_Registered;
}
} // namespace TestHeadset
