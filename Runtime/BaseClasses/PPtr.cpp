#include "Runtime/BaseClasses/PPtr.h"

#include <cstdio>

#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Logging/LogAssert.h"

Object* InstanceIDToObjectWithLoad(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentManager().LoadObject(instanceID);
}

Object* InstanceIDToObjectOrLoad(int32_t instanceID, bool locked)
{
    if (!locked)
        return ResolvePPtrInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    PersistentManager& manager = GetPersistentManager();
    if (instanceID > 0 && manager.LoadObjectLockedFindsRegistered())
        return manager.LoadObjectLocked(instanceID);
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object != nullptr || instanceID < 0)
        return object;
    return manager.LoadObjectLocked(instanceID);
}

void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID)
{
    GetPersistentManager().InstanceIDToLocalIdentifier(instanceID, outFileID, outPathID);
}

void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID)
{
    GetPersistentManager().LocalIdentifierToInstanceID(fileID, pathID, outInstanceID);
}

PPtrFileAndPathID PPtrInstanceIDToSerialized(int32_t instanceID, uint32_t transferFlags)
{
    PPtrFileAndPathID serialized = {instanceID, 0};
    if (transferFlags & kPPtrTransferSerializedFile)
        InstanceIDToLocalIdentifier(instanceID, serialized.fileID, serialized.pathID);
    return serialized;
}

int32_t PPtrSerializedToInstanceID(const PPtrFileAndPathID& serialized, uint32_t transferFlags)
{
    if ((transferFlags & kPPtrTransferSerializedFile) == 0)
        return serialized.fileID; // the path id is read and dropped
    int32_t instanceID = 0;
    LocalIdentifierToInstanceID(serialized.fileID, serialized.pathID, instanceID);
    return instanceID;
}

Object* DirectPPtrResolveSerialized(const PPtrFileAndPathID& serialized, uint32_t transferFlags)
{
    if ((transferFlags & kPPtrTransferSerializedFile) == 0)
        return ResolvePPtrInstanceID(serialized.fileID);
    const int32_t instanceID = PPtrSerializedToInstanceID(serialized, transferFlags);
    return InstanceIDToObjectOrLoad(instanceID, (transferFlags & kPPtrTransferLoadWithLock) != 0);
}

Object* DirectPPtrResolveSerializedOfType(const PPtrFileAndPathID& serialized, uint32_t transferFlags, const RTTI* type)
{
    const uint32_t lockedRead = kPPtrTransferSerializedFile | kPPtrTransferLoadWithLock;
    if ((transferFlags & lockedRead) != lockedRead)
    {
        Object* object = DirectPPtrResolveSerialized(serialized, transferFlags);
        return type != nullptr ? CheckPPtrTarget(object, type) : object;
    }
    uint32_t storedType = 0;
    Object* object = nullptr;
    const int32_t instanceID = GetPersistentManager().LocalIdentifierToInstanceIDAndType(
        serialized.fileID, serialized.pathID, storedType, object);
    if (object == nullptr)
        object = InstanceIDToObjectOrLoad(instanceID, true);
    if (object == nullptr || type == nullptr ||
        (storedType != 0 && RTTI::IsDerivedFromRuntimeTypeIndex(storedType - 1, type)))
        return object;
    return CheckPPtrTarget(object, type);
}

Object* ResolvePPtrInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return InstanceIDToObjectWithLoad(instanceID);
}

Object* CheckPPtrTarget(Object* object, const RTTI* type)
{
    if (object == nullptr || object->IsDerivedFrom(type))
        return object;
    char message[256];
    std::snprintf(message, sizeof(message),
                  "The object %d of class %s is referenced as %s; the reference reads as null.",
                  object->GetInstanceID(), object->GetClassName(), type->className);
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
    return nullptr;
}
