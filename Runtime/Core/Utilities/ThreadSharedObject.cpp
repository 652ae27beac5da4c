#include "Runtime/Core/Utilities/ThreadSharedObject.h"

ThreadSharedObject::~ThreadSharedObject()
{
}

void ThreadSharedObject::Release(MemLabelIdentifier label)
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~ThreadSharedObject();
    LabeledDelete(this, label);
}
