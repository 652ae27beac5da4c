#include "Runtime/Serialize/CacheWriterBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

CacheWriterBase::~CacheWriterBase()
{
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LogErrorMessage("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
