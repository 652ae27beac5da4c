// libFuzzer target: stored type trees (blob form, and the legacy forms) and the layout-tolerant
// read of object bytes through them.
//
// Input: one mode byte (bit 0-1: format version 17, 10, 9 or 3; bit 2: other byte order), the
// stored tree, then the object's bytes. Whatever the input, the readers must refuse it or read
// it without touching memory outside the input, allocating beyond a small multiple of its size or
// taking time beyond a multiple of its size.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "Tools/Fuzz/FuzzClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzedReaders();
    if (size < 1)
        return 0;
    static const int kVersions[4] = {17, 10, 9, 3};
    const int version = kVersions[data[0] & 3];
    const bool swap = (data[0] & 4) != 0;

    TypeTree tree;
    const uint8_t* cursor = data + 1;
    if (!tree.Read(cursor, data + size, version, swap))
        return 0;
    size_t names = 0;
    const uint32_t count = static_cast<uint32_t>(tree.GetNodeCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        const TypeTreeIterator it(&tree, i);
        names += std::strlen(it.Name()) + std::strlen(it.TypeName());
        // The walks up and along are linear searches: a few nodes at both ends, or the target
        // would spend its time on them rather than on the readers.
        if (i < 64 || count - i <= 64)
        {
            it.Father();
            it.Next();
        }
    }
    if (!tree.Root().IsNull())
    {
        IsEqual(tree.Root(), tree.Root());
        tree.Root().FindByPath("m_Names.Array.data");
    }

    // The object's bytes start on an 8-byte position, as in a serialized file.
    std::vector<uint64_t> aligned((static_cast<size_t>(data + size - cursor) + 7) / 8 + 1);
    std::memcpy(aligned.data(), cursor, static_cast<size_t>(data + size - cursor));
    MemoryCacheReader source(aligned.data(), static_cast<size_t>(data + size - cursor));
    TypeTreeReadTransfer transfer;
    FuzzRecord record;
    if (transfer.SetupRead(source, tree.Root(), 0, source.GetFileLength(), swap ? kSwapEndianess : 0, kMemTempAlloc))
        transfer.Transfer(record, "Base");
    transfer.End();
    return names == SIZE_MAX ? 1 : 0;
}
