#pragma once
// JoystickNames: the names of the connected game controllers, asked of the shell at most once a
// second, and a list of names registered by the engine's input layers (the VR layer), each with a
// flag. A registered name answers as an index after the connected controllers.
//
//     JoystickNames& names = GetJoystickNames();            // created on first use
//     int32_t index = names.FindOrAdd("OpenVR Controller"); // connected count + position
//     int32_t same = names.Find("OpenVR Controller");       // the same; -1 for a missing name
//
// The record lives from its first use to DestroyJoystickNames, which the engine's shut-down runs.
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Strings/EngineString.h"

class JoystickNames
{
public:
    // Refreshed when more than this many seconds passed since the last refresh.
    static constexpr double kRefreshInterval = 1.0;
    // The shell writes each controller's name into a buffer of this size.
    static constexpr int32_t kNameBufferSize = 128;

    // The registered name's index (connected count + position), the controller list refreshed
    // when due; -1 for a null or missing name, without a refresh.
    int32_t Find(const char* name);
    // As Find; a missing name is registered first, with flag 1. -1 for a null name.
    int32_t FindOrAdd(const char* name);
    // Sets the flag of every registered entry of that name.
    void SetFlag(const char* name, int32_t flag);
    // The flag of the first registered entry of that name; 0 when there is none.
    int32_t GetFlag(const char* name) const;

    // The connected controllers as of the last refresh.
    const std::vector<EngineString>& GetConnectedNames() const { return m_Connected; }
    // Asks the shell for the controllers when more than a second passed since the last time.
    void RefreshIfDue();

private:
    struct Registered
    {
        EngineString name;
        int32_t flag;
    };
    int32_t IndexOf(const char* name) const;
    void Refresh();

    double m_LastRefreshTime = -2.0;
    std::vector<EngineString> m_Connected;
    std::vector<Registered> m_Registered;
};

JoystickNames& GetJoystickNames();
void DestroyJoystickNames();
