#pragma once
// The binary and type-tree transfers over one value as the root, for the settings tests.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

template<class T>
dynamic_array<uint8_t> WriteSettings(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    transfer.Transfer(value, "Base");
    transfer.CompleteWriting();
    return bytes;
}

// The end position of the binary read (swapped: the bytes are in the other byte order).
template<bool kSwap, class T>
size_t ReadSettings(T& value, const void* data, size_t size)
{
    MemoryCacheReader source(data, size);
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, size, 0, kMemTempAlloc);
    transfer.Transfer(value, "Base");
    return transfer.End();
}

template<class T>
TypeTree BuildSettingsTree(T& value)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(value, "Base");
    return tree;
}

// The type-tree read of bytes stored with layout stored.
template<class T>
size_t ReadSettingsByTree(T& value, const TypeTree& stored, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer;
    transfer.SetupRead(source, stored.Root(), 0, bytes.size(), 0, kMemTempAlloc);
    transfer.Transfer(value, "Base");
    return transfer.End();
}

// Gives every float of bytes laid out by tree a value of its own, rising through the record
// (k/255 for the k-th float, so that colours keep it exactly), and turns every bool over; counts
// and other integers stay. A record whose every value differs from its neighbours shows fields
// that a transfer drops, swaps or reads twice.
inline size_t MarkEveryField(const TypeTreeIterator& node, uint8_t* data, size_t position, size_t size, int& next)
{
    const TypeTreeNode& n = node.GetNode();
    TypeTreeIterator child = node.Children();
    if (n.m_IsArray)
    {
        int32_t count = 0;
        if (position + 4 > size)
            return size;
        std::memcpy(&count, data + position, 4);
        position += 4;
        const TypeTreeIterator element = child.IsNull() ? child : child.Next();
        for (int32_t i = 0; i < count && !element.IsNull() && position < size; ++i)
            position = MarkEveryField(element, data, position, size, next);
    }
    else if (child.IsNull())
    {
        const size_t length = static_cast<size_t>(n.m_ByteSize > 0 ? n.m_ByteSize : 0);
        if (position + length > size)
            return size;
        if (std::strcmp(node.TypeName(), "float") == 0)
        {
            const float value = static_cast<float>(++next) / 255.0f;
            std::memcpy(data + position, &value, 4);
        }
        else if (std::strcmp(node.TypeName(), "bool") == 0)
        {
            data[position] = data[position] != 0 ? 0 : 1;
        }
        position += length;
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
            position = MarkEveryField(child, data, position, size, next);
    }
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = std::min((position + 3) & ~size_t(3), size);
    return position;
}

inline void MarkEveryField(const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    int next = 0;
    MarkEveryField(tree.Root(), bytes.data(), 0, bytes.size(), next);
}

// A stored layout of an older version, written by a generic lambda over the transfer:
//     OldLayout<kName, 2> old([&](auto& t) { t.Transfer(flag, "randomDirection"); });
//     ReadOldLayout(module, old);
template<const char* kName, int kVersion, class Fields>
struct OldLayout
{
    explicit OldLayout(Fields f) : fields(f) {}
    Fields fields;
    static const char* GetTypeString() { return kName; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        fields(transfer);
    }
};

template<const char* kName, int kVersion, class Fields>
OldLayout<kName, kVersion, Fields> MakeOldLayout(Fields fields)
{
    return OldLayout<kName, kVersion, Fields>(fields);
}

template<class T, class Old>
void ReadOldLayout(T& value, Old& old)
{
    dynamic_array<uint8_t> bytes = WriteSettings(old);
    ReadSettingsByTree(value, BuildSettingsTree(old), bytes);
}
