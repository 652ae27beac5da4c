#pragma once
// Shared fixtures of the serialization tests: a registered test object with one field of every
// form, helpers that run the binary transfers over a value, a log capture and a persistent manager
// with a fixed identifier table.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/TypeTreeWriter.h"

// One field of every form the binary transfers know.
class SerializeTestObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(SerializeTestObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    SerializeTestObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    bool m_Flag = false;
    int16_t m_Short = 0;
    int32_t m_Int = 0;
    EngineString m_Text;
    std::vector<float> m_Floats;
    std::map<std::string, int> m_Table;
    dynamic_array<uint8_t> m_Blob;
    StreamingInfo m_Stream;
    PPtr<Object> m_Target;
};

class SerializeTestNamedObject : public NamedObject
{
    QUELLIN_OBJECT_CLASS(SerializeTestNamedObject, NamedObject)
public:
    SerializeTestNamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

template<class T>
T* MakeTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Answers the identifier conversions from a table (instance id <-> (file id, path id)).
class TablePersistentManager : public PersistentManager
{
public:
    TablePersistentManager() { SetPersistentManager(this); }
    ~TablePersistentManager() override { SetPersistentManager(nullptr); }
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* LoadObjectLocked(int32_t) override { return nullptr; }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override;
    void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID) override;
    void ForgetObject(int32_t, int32_t) override {}
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t) override { return false; }

    std::vector<std::pair<int32_t, std::pair<int32_t, int64_t>>> table;
};

// The binary write of one value as the root.
template<class T>
dynamic_array<uint8_t> WriteValue(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags, kTargetPlatformInMemory);
    transfer.Transfer(value, "Base");
    transfer.CompleteWriting();
    return bytes;
}

// The binary read of one value from bytes; the end position.
template<bool kSwap, class T>
size_t ReadValue(T& value, const void* data, size_t size, uint32_t flags = 0)
{
    MemoryCacheReader source(data, size);
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, size, flags, kMemTempAlloc);
    transfer.Transfer(value, "Base");
    return transfer.End();
}

template<bool kSwap, class T>
size_t ReadValue(T& value, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    return ReadValue<kSwap>(value, bytes.data(), bytes.size(), flags);
}

inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void RegisterClass_SerializeTestObject();
void RegisterClass_SerializeTestNamedObject();
// The classes of the persistent manager's loading tests.
void RegisterPersistentManagerTestClasses();
// The classes above with the object-model classes they derive from (the test programs' start-up).
void RegisterSerializeTestClasses();
