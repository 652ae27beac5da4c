#pragma once
// The "[menu] " lines of the menus: one per screen shown and per set-up step.
#include <string>

#include "Game/BattleUnits/GameLog.h"
#include "scriptrt/String.h"

namespace Game
{
inline void MenuLine(const std::string& text)
{
    GameLog::LogMenu(System::String::FromUTF8(text));
}

inline std::string Utf8(const scriptrt::Ref<System::String>& text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}
} // namespace Game
