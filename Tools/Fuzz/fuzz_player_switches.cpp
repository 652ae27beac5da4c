// libFuzzer target: the player program's files named on its command line, read as the program
// reads them: the "-input-script" file (frame-keyed rotations, device input, remote
// notifications), the "-sensor-replay" file, and a remote notification's payload (a property
// list the script names), which is then parsed as the notification the application receives. A
// malformed file must be refused with a reason, or its bad lines skipped; what reads must be in
// frame order and hold only values the player can apply.
//
// Input: one byte choosing the file (0: input script, 1: sensor replay, 2: notification payload,
// value modulo 3), then the file's bytes.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/PlayerSwitches.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Tools/Fuzz/FuzzFiles.h"

namespace
{
template<class T>
void ExpectFrameOrder(const std::vector<T>& items)
{
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].frame < items[i - 1].frame)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = FuzzScratchFolder();
    const std::string script = folder + "/input.txt";
    const std::string replay = folder + "/sensors.txt";
    const int kind = data[0] % 3;
    std::string switchName = "-input-script";
    std::string file = script;
    if (kind == 0)
        WriteFuzzFile(script, data + 1, size - 1);
    else if (kind == 1)
    {
        switchName = "-sensor-replay";
        file = replay;
        WriteFuzzFile(replay, data + 1, size - 1);
    }
    else
    {
        WriteFuzzFile(folder + "/push.plist", data + 1, size - 1);
        WriteFuzzFile(script, "12 remote-notification push.plist\n");
    }
    const char* argv[] = {"quellin-player", switchName.c_str(), file.c_str()};
    PlayerSwitches switches;
    std::string error;
    if (!ParsePlayerSwitches(3, argv, switches, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    ExpectFrameOrder(switches.rotations);
    ExpectFrameOrder(switches.inputEvents);
    ExpectFrameOrder(switches.remoteNotifications);
    ExpectFrameOrder(switches.sensorReplay);
    for (const PlayerSwitches::Rotation& rotation : switches.rotations)
        if (rotation.orientation < 1 || rotation.orientation > 4)
            std::abort();
    for (const PlayerSwitches::RemoteNotification& notification : switches.remoteNotifications)
    {
        if (!notification.payload.isDictionary())
            std::abort();
        const plat::RemoteNotificationRecord record = plat::ParseRemoteNotification(notification.payload);
        (void)record;
    }
    return 0;
}
