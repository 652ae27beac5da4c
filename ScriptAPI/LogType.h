#pragma once
// QuellinEngine.LogType: the kinds of log message script code writes. Lower values are more
// severe, except Exception, which every logger filter lets through.
#include <cstdint>

#include "scriptrt/Enum.h"

namespace QuellinEngine
{
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
SCRIPT_ENUM(LogType, "QuellinEngine", Error, Assert, Warning, Log, Exception);
} // namespace QuellinEngine
