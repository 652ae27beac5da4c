#pragma once
// SaveConsoleCommands: the game's console commands (registered by the central state's start-up).
//
//     saves         the save report: every slot's stored text, the legacy entry, both rows of
//                   resumable battles
//     deletesaves   every resumable battle deleted (the battle save service's DeleteAll)
#include "scriptrt/String.h"

namespace Game
{
class SaveConsoleCommands : public System::Object
{
    SCRIPT_CLASS(SaveConsoleCommands, System::Object);

public:
    static scriptrt::Ref<System::String> Saves();
    // Answers what it did; without a battle save service nothing is deleted.
    static scriptrt::Ref<System::String> DeleteSaves();
};
} // namespace Game
