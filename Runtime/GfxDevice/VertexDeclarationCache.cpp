#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& key)
{
    const Map::const_iterator committed = m_Committed.find(key);
    if (committed != m_Committed.end())
        return committed->second;
    MutexLockGuard guard(m_Mutex);
    const Map::iterator pending = m_Pending.lower_bound(key);
    if (pending != m_Pending.end() && !KeyLess()(key, pending->first))
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Pending.emplace_hint(pending, key, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePendingDeclarations()
{
    // A key is never in both maps: it is only made after the committed map missed it.
    m_Committed.merge(m_Pending);
    m_Pending.clear();
}

void VertexDeclarationCache::ClearDeclarations()
{
    MergePendingDeclarations();
    for (const auto& entry : m_Committed)
        DestroyVertexDeclaration(entry.second);
    m_Committed.clear();
}
