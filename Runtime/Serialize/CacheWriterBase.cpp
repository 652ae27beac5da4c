#include "Runtime/Serialize/CacheWriterBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

CacheWriterBase::~CacheWriterBase()
{
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, __FILE__, __LINE__,
               kLogModeError, 0);
    return nullptr;
}
