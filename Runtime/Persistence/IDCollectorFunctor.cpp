#include "Runtime/Persistence/IDCollectorFunctor.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

IDCollectorFunctor::IDCollectorFunctor(std::set<int32_t>& collected)
    : m_Collected(collected), m_Pending(kMemTempAlloc), m_Walking(false)
{
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return instanceID;
    Object* object = ResolvePPtrInstanceID(instanceID);
    if (object == nullptr)
        return instanceID;
    if (!m_Collected.insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(object);

    // The outermost call walks; calls made during the walk only queue their objects.
    if (m_Walking)
        return instanceID;
    m_Walking = true;
    while (!m_Pending.empty())
    {
        Object* next = m_Pending.back();
        m_Pending.pop_back();
        ReferenceRemapTransfer transfer(kNoTransferOptions, false);
        transfer.SetGenerateIDFunctor(this);
        next->VirtualRedirectTransfer(transfer);
    }
    m_Walking = false;
    return instanceID;
}

void CollectObjectIDs(Object& object, std::set<int32_t>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}
