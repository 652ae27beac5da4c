// libFuzzer target: stored type trees (blob form, and the legacy forms) and the layout-tolerant
// read of object bytes through them.
//
// Input: one mode byte (bit 0-1: format version 17, 10, 9 or 3; bit 2: other byte order), the
// stored tree, then the object's bytes. Whatever the input, the readers must refuse it or read
// it without touching memory outside the input or allocating beyond its size.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
// One field of each form the read handles.
struct Target
{
    static const char* GetTypeString() { return "Target"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int32_t m_Int = 0;
    int16_t m_Short = 0;
    EngineString m_Name;
    std::vector<EngineString> m_Names;
    std::map<EngineString, int32_t> m_Table;
    dynamic_array<Vector3f> m_Points;
    std::vector<float> m_Values;
    StreamingInfo m_Stream;
    dynamic_array<uint8_t> m_Blob;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Int);
        TRANSFER(m_Short);
        transfer.Align();
        TRANSFER(m_Name);
        TRANSFER(m_Names);
        TRANSFER(m_Table);
        TRANSFER(m_Points);
        TRANSFER(m_Values);
        transfer.TransferStreamingInfo(m_Stream, "m_Stream");
        uint32_t size = 0;
        transfer.TransferTypelessData(size, "m_Blob");
        m_Blob.resize_initialized(size, 0);
        transfer.TransferTypelessDataBytes(size, m_Blob.data());
    }
};

bool Quiet(LogType, const char*, va_list)
{
    return false;
}

void ConvertShortToInt(void* data, TypeTreeReadTransfer& transfer)
{
    int16_t stored = 0;
    transfer.TransferBasicData(stored);
    *static_cast<int32_t*>(data) = stored;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartEngine(EngineStartupOptions::ObjectModelOnly());
        SetPrintfRedirect(&Quiet);
        RegisterConverter("SInt16", "int", ConvertShortToInt);
        RegisterAllowNameConversion("Target", "m_Label", "m_Name");
        return true;
    }();
    (void)started;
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
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        names += std::strlen(it.Name()) + std::strlen(it.TypeName());
        it.Father();
        it.Next();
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
    Target target;
    if (transfer.SetupRead(source, tree.Root(), 0, source.GetFileLength(), swap ? kSwapEndianess : 0, kMemTempAlloc))
        transfer.Transfer(target, "Base");
    transfer.End();
    return names == SIZE_MAX ? 1 : 0;
}
