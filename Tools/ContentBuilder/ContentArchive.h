#pragma once
// Packs a built data folder into the player-data archive "data.quellin3d": every file of the
// folder becomes a node of one archive (LZ4HC chunks of 128 KiB, the serialized files flagged
// 0x4), and the loose copies are removed once the archive reads back byte for byte. The
// player lays the archive over the data folder and reads the same files from it.
//
//     std::string error = BuildContentFolder("Content", "build/Data");
//     if (error.empty() && packed)
//         error = PackContentFolder("build/Data");       // empty on success
//
// Needs the file system (the engine started). A failure leaves the folder's loose files as they
// were and no archive behind.

#include <string>

extern const char* const kPlayerDataArchiveName; // "data.quellin3d"

std::string PackContentFolder(const std::string& folder);
