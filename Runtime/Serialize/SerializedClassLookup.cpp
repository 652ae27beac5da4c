#include "Runtime/Serialize/SerializedClassLookup.h"

#include <atomic>

namespace
{
std::atomic<const SerializedClassLookup*> s_Lookup{nullptr};
}

void SetSerializedClassLookup(const SerializedClassLookup* lookup)
{
    s_Lookup.store(lookup, std::memory_order_release);
}

const SerializedClassLookup* GetSerializedClassLookup()
{
    return s_Lookup.load(std::memory_order_acquire);
}
