#include "Runtime/Audio/AudioKitResult.h"

#include <cstring>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

std::string AudioKitErrorText(int result)
{
    return audiokit::ErrorString(result);
}

int LogAudioKitResult(int result, const char* file, int line, const char* callText)
{
    if (result == 0)
        return result;
    // The file as the engine's tree names it: from "Runtime/" on, without its extension.
    std::string where = file != nullptr ? file : "";
    if (const size_t root = where.rfind("Runtime/"); root != std::string::npos)
        where.erase(0, root);
    if (const size_t dot = where.rfind('.'); dot != std::string::npos && where.find('/', dot) == std::string::npos)
        where.erase(dot);
    LogErrorMessage(FormatString("%s(%d) : Error executing %s (%s)", where.c_str(), line, callText,
                                 AudioKitErrorText(result).c_str()));
    return result;
}
