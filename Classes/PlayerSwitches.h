#pragma once
// The player program's own switches (the engine reads its switches from the same command line
// and ignores these):
//   -bundle DIR       the application bundle (data in DIR/Data)
//   -container DIR    the application's container (documents, library, caches, preferences)
//   -headless         no window; the virtual clock
//   -gfx-none         no graphics device; the virtual clock unless "-clock real"
//   -clock virtual|real
//   -frames N         terminate after N frames with status 0
//   -device iphone|ipad|small   the hardware model the device queries answer
//
//     PlayerSwitches switches;
//     std::string error;
//     if (!ParsePlayerSwitches(argc, argv, switches, error))
//         fprintf(stderr, "%s\n", PlayerUsageLine(error).c_str());

#include <cstdint>
#include <string>

struct PlayerSwitches
{
    int64_t frames = -1; // -1: until the application ends
    std::string device;  // empty: the machine's own model
};

// False with the reason when a shell switch has a bad or missing value.
bool ParsePlayerSwitches(int argc, const char* const* argv, PlayerSwitches& out, std::string& error);
// One line: the usage, then the reason.
std::string PlayerUsageLine(const std::string& error);
// Makes the switches the running program's (GetPlayerSwitches).
void ApplyPlayerSwitches(const PlayerSwitches& switches);
const PlayerSwitches& GetPlayerSwitches();
