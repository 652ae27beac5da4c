#include "Tools/SerializedFileWriter/TypeTreeWriter.h"

#include <cstring>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
void AppendBytes(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    out.insert(out.end(), static_cast<const uint8_t*>(data), size);
}

template<class T>
void AppendScalar(dynamic_array<uint8_t>& out, T value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    AppendBytes(out, &value, sizeof(value));
}

void AppendCString(dynamic_array<uint8_t>& out, const char* text)
{
    AppendBytes(out, text, std::strlen(text) + 1);
}
}

bool TypeTreeWriter::Write(const TypeTree& tree, dynamic_array<uint8_t>& out, int formatVersion, bool swap)
{
    if (TypeTree::IsBlobFormat(formatVersion))
    {
        WriteBlob(tree, out, swap);
        return true;
    }
    return WriteLegacy(tree, out, formatVersion, swap);
}

void TypeTreeWriter::WriteBlob(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swap)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const dynamic_array<char>& strings = tree.GetStringBuffer();
    AppendScalar(out, static_cast<int32_t>(nodes.size()), swap);
    AppendScalar(out, static_cast<int32_t>(strings.size()), swap);
    for (TypeTreeNode node : nodes)
    {
        if (swap)
        {
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_TypeStrOffset);
            SwapEndianBytes(node.m_NameStrOffset);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
        AppendBytes(out, &node, sizeof(node));
    }
    if (!strings.empty())
        AppendBytes(out, strings.data(), strings.size());
}

bool TypeTreeWriter::WriteLegacy(const TypeTree& tree, dynamic_array<uint8_t>& out, int formatVersion, bool swap)
{
    const TypeTreeIterator root = tree.Root();
    if (root.IsNull())
        return false;
    WriteNodeLegacy(root, out, formatVersion, swap);
    return true;
}

void TypeTreeWriter::WriteNodeLegacy(const TypeTreeIterator& it, dynamic_array<uint8_t>& out, int formatVersion,
                                     bool swap)
{
    const TypeTreeNode& node = it.GetNode();
    AppendCString(out, it.TypeName());
    AppendCString(out, it.Name());
    AppendScalar(out, node.m_ByteSize, swap);
    if (formatVersion == 2)
        AppendScalar(out, int32_t(0), swap);
    if (formatVersion != 3)
        AppendScalar(out, node.m_Index, swap);
    AppendScalar(out, static_cast<int32_t>(node.m_IsArray), swap);
    AppendScalar(out, static_cast<int32_t>(node.m_Version), swap);
    if (formatVersion != 3)
        AppendScalar(out, node.m_MetaFlag, swap);
    int32_t childCount = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++childCount;
    AppendScalar(out, childCount, swap);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        WriteNodeLegacy(child, out, formatVersion, swap);
}

TypeTreeIterator AddStoredNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name, const char* type,
                               int32_t byteSize, uint32_t metaFlags, bool isArray)
{
    const TypeTreeIterator node = tree.AddChildNode(parent);
    tree.SetName(node, name);
    tree.SetTypeName(node, type);
    TypeTreeNode& stored = tree.GetNode(node);
    stored.m_ByteSize = byteSize;
    stored.m_MetaFlag = metaFlags;
    stored.m_IsArray = isArray ? 1 : 0;
    return node;
}
