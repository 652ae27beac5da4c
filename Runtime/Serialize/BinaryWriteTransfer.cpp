#include "Runtime/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Serialize/CacheWriterBase.h"

void BinaryWriteTransfer::SetupWrite(CacheWriterBase& cache, uint32_t flags, int32_t targetPlatform)
{
    m_Flags = flags;
    m_TargetPlatform = targetPlatform;
    m_Cache.InitWrite(cache);
}
