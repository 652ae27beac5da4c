#include "Runtime/Audio/sound/SoundUserData.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CRC32.h"

uint32_t SoundUserDataGeneric::Crc32(const char* text)
{
    return CRC32(text);
}

void SoundCheckMainThread(const char* signature)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    const std::string message = FormatString("Function %s may only be called from main thread!", signature);
    LogErrorMessage(message);
    // A fatal stop: the text also goes where a dying process is read.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::abort();
}
