#include "Runtime/Core/Utilities/FileTimestamp.h"

void FileTimestampClear(FileTimestamp& stamp)
{
    stamp.secondsHigh = 0;
    stamp.fraction = 0;
    stamp.secondsLow = 0;
}

void FileTimestampFromSeconds(int64_t seconds, FileTimestamp& stamp)
{
    uint64_t bits = static_cast<uint64_t>(seconds);
    stamp.fraction = 0;
    stamp.secondsLow = static_cast<uint32_t>(bits);
    stamp.secondsHigh = static_cast<uint16_t>(bits >> 32);
}
