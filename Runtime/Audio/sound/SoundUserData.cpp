#include "Runtime/Audio/sound/SoundUserData.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Thread.h"

uint32_t SoundUserDataGeneric::Crc32(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        crc ^= *p;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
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
