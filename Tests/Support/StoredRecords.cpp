#include "Tests/Support/StoredRecords.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"

std::vector<uint8_t> WriteBytes(Object& object)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToMemory(object, buffer, 0);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

namespace
{
template<bool kSwap>
bool ReadBinary(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    return !outOfBounds && transfer.End() == bytes.size();
}
} // namespace

bool ReadBytes(Object& object, const std::vector<uint8_t>& bytes, bool swapped)
{
    return swapped ? ReadBinary<true>(object, bytes) : ReadBinary<false>(object, bytes);
}

TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

bool ReadThroughTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, bool swapped)
{
    return ReadObjectWithTypeTree(object, tree, bytes.data(), bytes.size(),
                                  swapped ? static_cast<uint32_t>(kSwapEndianess) : 0u);
}

void RemapReferences(Object& object)
{
    ReferenceRemapTransfer transfer(0, true);
    object.VirtualRedirectTransfer(transfer);
}

long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

namespace
{
bool Silent(LogType, const char*, va_list)
{
    return false;
}
} // namespace

DamagedReads ReadDamagedRecords(const RTTI* type, const std::vector<uint8_t>& bytes, const TypeTree& tree)
{
    SetPrintfRedirect(&Silent);
    DamagedReads result;
    auto produce = [type] { return Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault); };
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(length));
        for (int kind = 0; kind < 3; ++kind)
        {
            Object* object = produce();
            if (kind == 2)
            {
                ++result.treeReads;
                result.treeRefused += ReadThroughTree(*object, tree, truncated) ? 0 : 1;
            }
            else
            {
                ++result.binaryReads;
                result.binaryRefused += ReadBytes(*object, truncated, kind == 1) ? 0 : 1;
            }
            Object::Destroy(object);
        }
    }
    for (size_t position = 0; position < bytes.size(); ++position)
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> flipped = bytes;
            flipped[position] ^= flip;
            for (bool swapped : {false, true})
            {
                Object* object = produce();
                ReadBytes(*object, flipped, swapped);
                object->CheckConsistency();
                Object::Destroy(object);
            }
        }
    SetPrintfRedirect(nullptr);
    return result;
}
