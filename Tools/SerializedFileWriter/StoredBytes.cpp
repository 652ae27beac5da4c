#include "Tools/SerializedFileWriter/StoredBytes.h"

#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeIterator.h"

#include <algorithm>
#include <cstring>

StoredBytes& StoredBytes::Raw(const void* value, size_t size)
{
    uint8_t raw[8];
    std::memcpy(raw, value, size);
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(m_BigEndian ? raw[size - 1 - i] : raw[i]);
    return *this;
}

StoredBytes& StoredBytes::Align()
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

StoredBytes& StoredBytes::Str(const std::string& text)
{
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Align();
}

size_t SwapByTree(const TypeTreeIterator& node, uint8_t* data, size_t position, size_t size)
{
    const TypeTreeNode& n = node.GetNode();
    TypeTreeIterator child = node.Children();
    if (n.m_IsArray)
    {
        int32_t count = 0;
        if (position + 4 > size)
            return size;
        std::memcpy(&count, data + position, 4);
        std::reverse(data + position, data + position + 4);
        position += 4;
        const TypeTreeIterator element = child.IsNull() ? child : child.Next();
        for (int32_t i = 0; i < count && !element.IsNull() && position < size; ++i)
            position = SwapByTree(element, data, position, size);
    }
    else if (child.IsNull())
    {
        const size_t length = static_cast<size_t>(std::max(n.m_ByteSize, 0));
        if (position + length > size)
            return size;
        if (length > 1)
            std::reverse(data + position, data + position + length);
        position += length;
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
            position = SwapByTree(child, data, position, size);
    }
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = std::min((position + 3) & ~size_t(3), size);
    return position;
}

void SwapToBigEndian(const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    SwapByTree(tree.Root(), bytes.data(), 0, bytes.size());
}
