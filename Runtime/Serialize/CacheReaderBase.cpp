#include "Runtime/Serialize/CacheReaderBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

CacheReaderBase::~CacheReaderBase()
{
}

const void* CacheReaderBase::GetAddressOfMemory() const
{
    LogMessage("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, __FILE__, __LINE__,
               kLogModeError, 0);
    return nullptr;
}
