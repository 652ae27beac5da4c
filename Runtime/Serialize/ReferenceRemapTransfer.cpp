#include "Runtime/Serialize/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(uint32_t flags, bool writeBack)
    : m_Functor(nullptr), m_MetaFlagStack(kMemSerialization), m_CurrentMetaFlags(0), m_WriteBack(writeBack)
{
    m_Flags = flags;
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(static_cast<int32_t>(m_CurrentMetaFlags));
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unmatched pop leaves the flags at 0 instead of reading past it.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = static_cast<TransferMetaFlags>(m_MetaFlagStack.back());
}
