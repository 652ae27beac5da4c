#pragma once
// TypeTreeIterator: one node of a TypeTree, (tree, node index). The null iterator has no tree.
// Include TypeTree.h to use it (the walking members are inline there).
//
//     for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
//         printf("%s %s\n", child.TypeName(), child.Name());
//
// Iterators stay valid while nodes are appended (they hold an index, not a pointer).

#include <cstdint>

class TypeTree;
struct TypeTreeNode;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    uint32_t GetIndex() const { return m_Index; }
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

    inline const TypeTreeNode& GetNode() const;
    inline const char* Name() const;
    inline const char* TypeName() const;

    // The first child, or null.
    inline TypeTreeIterator Children() const;
    // The next sibling: null when the next node that is not deeper is shallower, or none is left.
    inline TypeTreeIterator Next() const;
    // The parent; null for the root.
    TypeTreeIterator Father() const;
    // From a first child: the last of its siblings.
    TypeTreeIterator LastChild() const;
    // The recorded offset of the field in the object the tree was built from; -1 when none.
    int32_t ByteOffset() const;
    // A child path of field names joined by "." ("m_Color.r"); null when a step finds nothing.
    TypeTreeIterator FindByPath(const char* path) const;

private:
    const TypeTree* m_Tree;
    uint32_t m_Index;
};

// Two layouts are equal when byte size, version, field name and type name agree, meta flag
// 0x4000 agrees, and the children are pairwise equal in order (levels, array flags and other
// meta flags follow from the structure or do not matter).
bool IsEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);
