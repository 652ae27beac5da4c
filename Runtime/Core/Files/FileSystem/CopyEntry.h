#pragma once
// Copying and moving entries that may belong to different handlers.
//
//     FileEntry source("mem:/download/ships.bundle");
//     FileEntry target("/home/me/.config/quellin3d/Caches/ships");
//     MoveEntry(source, target, kMoveEntryKeepBackup);   // copy + delete across handlers
//
// A move within one handler is that handler's Move; when it answers CrossDevice or
// NotSupported (or the handlers differ) the data is copied and the source deleted. The
// fallback keeps the data in one piece: with kMoveEntryKeepBackup an existing target is moved
// to "<target>.bak" first and moved back when the copy fails; a source directory is moved to
// "<source>.tmp" before it is deleted and rebuilt from the target when that delete fails.
// Failures that leave data in an unexpected place are logged with the paths involved.

#include <cstdint>

class FileEntry;

enum : uint32_t
{
    // Delete the target (recursively) before copying.
    kCopyEntryReplace = 1,
    // MoveEntry: keep a backup of an existing target while copying (flags & 3 == 2).
    kMoveEntryKeepBackup = 2,
};

// True when everything was copied. A directory is copied child by child, each replacing what
// the target holds under its name; the target's other children stay.
bool CopyEntry(FileEntry& source, FileEntry& target, uint32_t flags);
// True when the data is at the target and gone from the source.
bool MoveEntry(FileEntry& source, FileEntry& target, uint32_t flags);
// The copy-then-delete fallback of MoveEntry.
bool MoveByCopy(FileEntry& source, FileEntry& target, uint32_t flags);
