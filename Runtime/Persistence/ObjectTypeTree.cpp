#include "Runtime/Persistence/ObjectTypeTree.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags, const void* scriptInstance,
                      int32_t scriptInstanceSize)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, flags);
    if (scriptInstance != nullptr)
        transfer.SetInstanceMemory(scriptInstance, scriptInstanceSize);
    transfer.DescribeObject(object);
}

bool ReadObjectWithTypeTree(Object& object, const TypeTree& storedTree, const void* data, size_t size, uint32_t flags)
{
    MemoryCacheReader source(data, size);
    TypeTreeReadTransfer transfer;
    if (!transfer.SetupRead(source, storedTree.Root(), 0, size, flags, object.GetMemoryLabel()))
    {
        transfer.End();
        return false;
    }
    object.VirtualRedirectTransfer(transfer);
    const bool outOfBounds = transfer.IsOutOfBounds();
    transfer.End();
    return !outOfBounds;
}
