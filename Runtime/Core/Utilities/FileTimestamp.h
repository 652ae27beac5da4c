#pragma once
// A file's modification time: 48 bits of seconds split in two, and a fraction that is
// always 0 here. The empty stamp is all zeros.
//
//     FileTimestamp stamp;
//     FileTimestampFromSeconds(info.st_mtime, stamp);

#include <cstdint>

struct FileTimestamp
{
    uint16_t secondsHigh; // bits 32-47 of the seconds
    uint16_t fraction;
    uint32_t secondsLow; // bits 0-31 of the seconds
};

void FileTimestampClear(FileTimestamp& stamp);
void FileTimestampFromSeconds(int64_t seconds, FileTimestamp& stamp);
