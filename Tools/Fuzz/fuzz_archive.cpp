// libFuzzer target: the archive reader on arbitrary bytes: signature, header, block information,
// directory, then reads of every node (and of the web form's stream, whose directory is found
// while reading). Whatever the input, the reader must refuse it or read it without touching
// memory outside its buffers, allocating beyond a bounded multiple of the input's size or
// looping without end.
//
// Seeds: any archive, e.g. the player-data archive of `quellin-content --archive`.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

const uint64_t kPiece = 65536;

// Reads [offset, offset + size) in pieces until a read fails or comes short; bounded in total.
void ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer,
               uint64_t& budget)
{
    for (uint64_t at = 0; at < size && budget > 0;)
    {
        const uint64_t want = size - at < kPiece ? size - at : kPiece;
        uint64_t got = 0;
        if (!reader.Read(offset + at, want, buffer.data(), &got) || got < want)
            return;
        at += got;
        budget -= got < budget ? got : budget;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetPrintfRedirect(&Quiet);
    SingleBlockMemoryFileData* bytes = NewMemoryFileData<SingleBlockMemoryFileData>(
        kMemFile, kMemFile, const_cast<uint8_t*>(data), static_cast<uint64_t>(size), false);
    MemoryFile* file = NewMemoryFile(kMemFile, bytes, FileOpenMode::Read);
    bytes->Release(kMemFile);

    ArchiveStorageReader* reader = NewArchiveStorageReader();
    // The stream entry serves one open: the reader keeps it open until its Close below.
    if (reader->ReadHeader(FileEntry(kMemFile, file, true)) == 0)
    {
        std::vector<uint8_t> buffer(kPiece);
        // Decoded bytes are bounded by what the input could hold, so is the work.
        uint64_t budget = 64 * (uint64_t(size) + kPiece);
        if (!reader->IsDirectoryKnown() && !reader->GetUncompressedStarts().empty())
            ReadRange(*reader, 0, reader->GetUncompressedStarts().back(), buffer, budget);
        const ArchiveStorageNodes nodes = reader->GetNodes();
        for (const ArchiveStorageNode& node : nodes)
            ReadRange(*reader, node.offset, node.size, buffer, budget);
        reader->Close();
    }
    reader->Release(kMemFile);
    return 0;
}
