#pragma once
// The binary and type-tree transfers over one value as the root, for the settings tests.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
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
