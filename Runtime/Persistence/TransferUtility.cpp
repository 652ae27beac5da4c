#include "Runtime/Persistence/TransferUtility.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    buffer.clear_dealloc();
    MemoryCacheWriter sink(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags, kTargetPlatformInMemory);
    object.VirtualRedirectTransfer(transfer);
    const size_t written = transfer.GetCachedWriter().GetPosition();
    const bool completed = transfer.CompleteWriting();
    if (!completed || written != buffer.size())
    {
        LogMessage("Error while writing serialized data.", 0, __FILE__, __LINE__, kLogModeError,
                   object.GetInstanceID());
        return false;
    }
    return true;
}

bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    MemoryCacheReader source(buffer);
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, buffer.size(), flags, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    const size_t end = transfer.End();
    if (end > buffer.size())
    {
        LogMessage("Error while reading serialized data.", 0, __FILE__, __LINE__, kLogModeError,
                   object.GetInstanceID());
        return false;
    }
    return !outOfBounds;
}
