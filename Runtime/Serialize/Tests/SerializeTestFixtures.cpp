#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(SerializeTestObject, 360, "")
IMPLEMENT_OBJECT_CLASS(SerializeTestNamedObject, 361, "")

template<class TransferFunction>
void SerializeTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Flag);
    transfer.Align();
    TRANSFER(m_Short);
    transfer.Align();
    TRANSFER(m_Int);
    TRANSFER(m_Text);
    TRANSFER(m_Floats);
    TRANSFER(m_Table);
    uint32_t blobSize = static_cast<uint32_t>(m_Blob.size());
    transfer.TransferTypelessData(blobSize, "m_Blob");
    if (transfer.IsReading())
        m_Blob.resize_initialized(blobSize, 0);
    transfer.TransferTypelessDataBytes(blobSize, m_Blob.data());
    transfer.TransferStreamingInfo(m_Stream, "m_Stream");
    TRANSFER(m_Target);
}

IMPLEMENT_OBJECT_SERIALIZE(SerializeTestObject)

void TablePersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID)
{
    outFileID = 0;
    outPathID = 0;
    for (const auto& entry : table)
        if (entry.first == instanceID)
        {
            outFileID = entry.second.first;
            outPathID = entry.second.second;
        }
}

void TablePersistentManager::LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID)
{
    outInstanceID = 0;
    for (const auto& entry : table)
        if (entry.second.first == fileID && entry.second.second == pathID)
            outInstanceID = entry.first;
}

void RegisterSerializeTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_SerializeTestObject();
    RegisterClass_SerializeTestNamedObject();
}
