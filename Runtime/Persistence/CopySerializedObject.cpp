#include "Runtime/Persistence/CopySerializedObject.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
void LogTypeMismatch(const Object& destination)
{
    LogMessage("Source and Destination Types do not match", 0, __FILE__, __LINE__, kLogModeError,
               destination.GetInstanceID());
}
}

bool CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetRuntimeTypeIndex() != destination.GetRuntimeTypeIndex())
    {
        LogTypeMismatch(destination);
        return false;
    }
    if (source.HasInstanceSpecificLayout())
    {
        TypeTree sourceLayout(kMemTempAlloc);
        TypeTree destinationLayout(kMemTempAlloc);
        GenerateTypeTree(source, sourceLayout, kIgnoreHierarchyLinks);
        GenerateTypeTree(destination, destinationLayout, kIgnoreHierarchyLinks);
        if (!IsEqual(sourceLayout.Root(), destinationLayout.Root()))
        {
            LogTypeMismatch(destination);
            return false;
        }
    }

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!WriteObjectToMemory(source, buffer, kIgnoreHierarchyLinks))
        return false;
    const bool read = ReadObjectFromMemory(destination, buffer, kIgnoreHierarchyLinks);
    destination.CheckConsistency();
    destination.AwakeAfterLoad(kAwakeFromLoadDefault);
    return read;
}
