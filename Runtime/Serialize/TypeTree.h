#pragma once
// TypeTree: the serialized layout of one class, as a tree of fields flattened in depth-first
// order. Each node names one field (field name, type name, byte size, version, array flag, meta
// flags); a node's children are the following nodes one level deeper. Names are offsets: bit 31
// set points into the common-string block, clear into the tree's own string buffer.
//
//     TypeTree tree;                                      // one root node
//     TypeTreeIterator root = tree.Root();
//     tree.SetName(root, "Base");
//     tree.SetTypeName(root, "Ship");
//     TypeTreeIterator speed = tree.AddChildNode(root);   // depth-first: the parent is the last open node
//     tree.SetName(speed, "m_Speed");
//     tree.SetTypeName(speed, "float");
//     tree.GetNode(speed).m_ByteSize = 4;
//
//     TypeTreeIterator r = tree.Root().FindByPath("m_Color.r");   // null when absent
//
//     const uint8_t* cursor = bytes;                      // a stored tree of a serialized file
//     if (!stored.Read(cursor, bytes + size, formatVersion, swap)) ... // the caller reports the file
//
// GenerateTypeTree (Runtime/Persistence/ObjectTypeTree.h) builds the tree of a live object.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTreeIterator.h"

// One field. The blob form stores these 24 bytes unchanged.
struct TypeTreeNode
{
    int16_t m_Version;        // type version, 1 unless the transfer function sets another
    uint8_t m_Level;          // depth: root 0, its fields 1, ...
    uint8_t m_IsArray;        // 1 for an "Array" node
    uint32_t m_TypeStrOffset; // string offsets (kCommonStringBit: common-string block)
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize; // -1 when variable
    int32_t m_Index;    // running number given by the build; -1 when none
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the blob form stores nodes as 24 bytes");

// How far a node's stored data reaches, for readers that step over stored fields without reading
// them (TypeTree::GetExtents). A node "reads counts" when stepping over it needs an array count
// from the data (it is, or holds, an array of variable size); every other node spans a distance
// that depends only on where it starts, through alignment (by start position % 4).
struct TypeTreeNodeExtent
{
    static constexpr uint32_t kNone = UINT32_MAX;
    // Distances are capped here, beyond any object's data, so sums of them never wrap.
    static constexpr uint64_t kFar = uint64_t(1) << 48;

    uint64_t minimumSize; // the fewest stored bytes the node takes (a node that reads counts: >= 4)
    uint64_t span[4];     // nodes that read no count: from start p to the end of the node, by p % 4
    uint64_t runSpan[4];  // the same over this node and its next siblings up to runEnd
    uint32_t nextSibling; // kNone: the last child of its parent
    uint32_t runEnd;      // the first sibling from this node on that reads counts (kNone: none)
    bool readsCounts;
};

class TypeTree
{
public:
    enum : uint32_t
    {
        kCommonStringBit = 0x80000000u,
    };
    // Limits of the legacy form (a tree outside them is a corrupted file).
    enum
    {
        kMaxLegacyChildren = 5000,
        kMaxLegacyDepth = 50,
    };

    explicit TypeTree(MemLabelIdentifier label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    ~TypeTree();

    // Back to a single root (version 1, names at offset 0, byte size -1, index -1).
    void Reset();

    // Null for an empty tree (a stored blob may hold no nodes).
    TypeTreeIterator Root() const { return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0); }
    // Appends a child of `parent` (level + 1, version 1, byte size -1, index -1). Children are
    // appended depth-first only: `parent` must be the last open node.
    TypeTreeIterator AddChildNode(const TypeTreeIterator& parent);

    void SetName(const TypeTreeIterator& it, const char* name) { GetNode(it).m_NameStrOffset = InternString(name); }
    void SetTypeName(const TypeTreeIterator& it, const char* type) { GetNode(it).m_TypeStrOffset = InternString(type); }
    // The offset of a text: its place in the common-string block (with kCommonStringBit), or
    // in the tree's own buffer, where a text not yet present is appended once.
    uint32_t InternString(const char* text);
    // The offset | kCommonStringBit of a text of the common-string block; 0 for any other text.
    static uint32_t FindCommonString(const char* text);
    // Records where the node's field lies in the object it was built from.
    void SetByteOffset(const TypeTreeIterator& it, int32_t offset);

    // Text of a string offset; "" for an offset outside both buffers.
    const char* GetString(uint32_t offset) const;

    // Changing the tree through this reference is for while no read uses the tree.
    TypeTreeNode& GetNode(const TypeTreeIterator& it)
    {
        ForgetLayoutMemo();
        return m_Nodes[it.GetIndex()];
    }
    const TypeTreeNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_Strings; }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

    // Reads a stored tree, replacing this one. Format version 10, or 12 and above: the blob form;
    // any other: the recursive legacy form. Values are in the file's byte order (`swap` when it
    // differs). Reads only inside [cursor, end); on success the cursor stands after the tree.
    // Every node count, string offset and level is checked before use: a tree that does not fit
    // or does not hold together is refused (false, the tree reset to one root; the caller reports
    // the file). The legacy form logs "Fatal error while reading file. Header is invalid!" for
    // more than 5000 children or 51 levels.
    bool Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap);

    static bool IsBlobFormat(int formatVersion) { return formatVersion == 10 || formatVersion >= 12; }

    // One slot per node where the type-tree read remembers which running layout the node's subtree
    // was found equal (or unequal) to, so the comparison runs once per tree (0: nothing known).
    // Readers on several threads may share a tree; any change to the tree forgets the slots.
    uint64_t GetLayoutMemo(uint32_t node) const;
    void SetLayoutMemo(uint32_t node, uint64_t value) const;

    // One extent per node (null for a tree without nodes), worked out on first use in one pass
    // over the nodes and kept until the tree changes; readers on several threads may share it.
    const TypeTreeNodeExtent* GetExtents() const;

private:
    void ForgetLayoutMemo()
    {
        if (m_LayoutMemo.load(std::memory_order_relaxed) != nullptr ||
            m_Extents.load(std::memory_order_relaxed) != nullptr)
            FreeLayoutMemo();
    }
    void FreeLayoutMemo();
    TypeTreeNodeExtent* BuildExtents() const;

    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap);
    struct LegacyTexts;
    bool ReadNodeLegacy(uint32_t nodeIndex, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap,
                        int depth, LegacyTexts& texts);
    uint32_t InternReadText(const char* text, LegacyTexts& texts);
    bool IsValidStringOffset(uint32_t offset) const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<int32_t> m_ByteOffsets;
    mutable std::atomic<std::atomic<uint64_t>*> m_LayoutMemo;
    mutable std::atomic<TypeTreeNodeExtent*> m_Extents;
};

// ---- Inline walking (hot in the type-tree read) ------------------------------------------------

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_NameStrOffset);
}

inline const char* TypeTreeIterator::TypeName() const
{
    return m_Tree->GetString(GetNode().m_TypeStrOffset);
}

inline TypeTreeIterator TypeTreeIterator::Children() const
{
    const uint32_t next = m_Index + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Level == GetNode().m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::Next() const
{
    const uint32_t count = static_cast<uint32_t>(m_Tree->GetNodeCount());
    const uint8_t level = GetNode().m_Level;
    for (uint32_t i = m_Index + 1; i < count; ++i)
    {
        const uint8_t l = m_Tree->GetNode(i).m_Level;
        if (l == level)
            return TypeTreeIterator(m_Tree, i);
        if (l < level)
            break;
    }
    return TypeTreeIterator();
}
