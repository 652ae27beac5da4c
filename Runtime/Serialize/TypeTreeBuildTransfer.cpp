#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t flags)
    : m_Tree(tree)
    , m_Open(kMemTempAlloc)
    , m_ObjectBase(nullptr)
    , m_ObjectSize(0)
    , m_InstanceBase(nullptr)
    , m_InstanceSize(0)
    , m_IndexCounter(0)
{
    m_Flags = flags;
    m_Open.reserve(16);
}

void TypeTreeBuildTransfer::SetObjectMemory(const void* base, int32_t size)
{
    m_ObjectBase = static_cast<const uint8_t*>(base);
    m_ObjectSize = size;
}

void TypeTreeBuildTransfer::SetInstanceMemory(const void* base, int32_t size)
{
    m_InstanceBase = static_cast<const uint8_t*>(base);
    m_InstanceSize = size;
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* storage,
                                          TransferMetaFlags metaFlags)
{
    TypeTreeIterator it;
    if (m_Open.empty())
    {
        it = TypeTreeIterator(&m_Tree, 0);
        m_Tree.GetNode(it).m_MetaFlag = metaFlags;
    }
    else
    {
        const uint32_t parent = m_Open.back().node;
        it = m_Tree.AddChildNode(TypeTreeIterator(&m_Tree, parent));
        m_Tree.GetNode(it).m_MetaFlag =
            (metaFlags | Node(parent).m_MetaFlag) & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
    }
    m_Tree.SetTypeName(it, typeName);
    m_Tree.SetName(it, name);
    TypeTreeNode& node = m_Tree.GetNode(it);
    node.m_ByteSize = 0;
    node.m_Index = m_IndexCounter++;

    if (storage != nullptr && m_ObjectBase != nullptr)
    {
        const uint8_t* at = static_cast<const uint8_t*>(storage);
        if (at >= m_ObjectBase && at - m_ObjectBase < m_ObjectSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(at - m_ObjectBase));
        else if (m_InstanceBase != nullptr && at >= m_InstanceBase && at - m_InstanceBase < m_InstanceSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(static_cast<uint32_t>(at - m_InstanceBase) | 0x80000000u));
    }
    m_Open.push_back(OpenNode{it.GetIndex(), -1});
}

void TypeTreeBuildTransfer::EndTransfer()
{
    const uint32_t closed = m_Open.back().node;
    m_Open.pop_back();
    if (m_Open.empty())
        return;
    OpenNode& parent = m_Open.back();
    parent.lastChild = static_cast<int32_t>(closed);
    TypeTreeNode& parentNode = Node(parent.node);
    const TypeTreeNode& closedNode = Node(closed);
    if (parentNode.m_ByteSize == -1 || closedNode.m_ByteSize == -1)
        parentNode.m_ByteSize = -1;
    else
        parentNode.m_ByteSize += closedNode.m_ByteSize;
    if (closedNode.m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        parentNode.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    Node(m_Open.back().node).m_IsArray = 1;
    int32_t size = 0;
    Transfer(size, "size");
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    Node(m_Open.back().node).m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Open.empty())
        return;
    OpenNode& open = m_Open.back();
    if (open.lastChild < 0)
        return;
    Node(static_cast<uint32_t>(open.lastChild)).m_MetaFlag |= kAlignBytesFlag;
    Node(open.node).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (!m_Open.empty())
        Node(m_Open.back().node).m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", metaFlags);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    Align();
}

void TypeTreeBuildTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    BeginTransfer(name, "StreamingInfo", &info, kNoTransferFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}
