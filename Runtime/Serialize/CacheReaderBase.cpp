#include "Runtime/Serialize/CacheReaderBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

CacheReaderBase::~CacheReaderBase()
{
}

const void* CacheReaderBase::GetAddressOfMemory() const
{
    LogErrorMessage("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}
