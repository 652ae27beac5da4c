#include "Runtime/Serialize/TypeTreeIterator.h"

#include <cstring>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferBase.h"

TypeTreeIterator TypeTreeIterator::Father() const
{
    const uint8_t level = GetNode().m_Level;
    if (level == 0)
        return TypeTreeIterator();
    for (uint32_t i = m_Index; i-- > 0;)
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

int32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<int32_t>& offsets = m_Tree->GetByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

TypeTreeIterator TypeTreeIterator::FindByPath(const char* path) const
{
    TypeTreeIterator node = *this;
    while (!node.IsNull())
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
        TypeTreeIterator found;
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            if (std::strlen(name) == length && std::memcmp(name, path, length) == 0)
            {
                found = child;
                break;
            }
        }
        if (found.IsNull() || dot == nullptr)
            return found;
        node = found;
        path = dot + 1;
    }
    return TypeTreeIterator();
}

bool IsEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (((na.m_MetaFlag ^ nb.m_MetaFlag) & kAlignBytesFlag) != 0)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.TypeName(), b.TypeName()) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsEqual(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    return ca.IsNull() && cb.IsNull();
}
