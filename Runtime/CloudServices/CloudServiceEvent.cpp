#include "Runtime/CloudServices/CloudServiceEvent.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace QuellinEngine::CloudWebService
{
void CloudServiceEvent::Transfer(JsonWriteTransfer& transfer)
{
    transfer.Transfer(m_TimeStamp, "ts");
}

EventRecord* EventRecord::Create()
{
    return new EventRecord();
}

void* EventRecord::operator new(size_t size)
{
    return LabeledNew(size, kMemCloudService, 16, __FILE__, __LINE__);
}

void EventRecord::operator delete(void* memory)
{
    LabeledDelete(memory, kMemCloudService);
}

void EventRecord::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void SerializeCloudServiceEvent(CloudServiceEvent& event, EventRecord& record, uint32_t version, const char* prefix)
{
    JsonWriteTransfer transfer;
    if (version != 0)
    {
        std::string type = prefix != nullptr && prefix[0] != '\0'
                               ? FormatString("%s.%s.v%u", prefix, event.GetName().c_str(), version)
                               : FormatString("%s.v%u", event.GetName().c_str(), version);
        transfer.Transfer(type, "type");
        if (transfer.BeginTransfer("msg", kNoTransferFlags))
        {
            event.Transfer(transfer);
            transfer.EndTransfer();
        }
    }
    else
    {
        std::string type = event.GetName();
        transfer.Transfer(type, "type");
        event.Transfer(transfer);
    }
    transfer.OutputToString(record.text, false);
    record.priority = event.GetPriority();
}
} // namespace QuellinEngine::CloudWebService
