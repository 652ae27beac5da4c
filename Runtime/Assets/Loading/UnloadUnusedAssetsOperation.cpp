#include "Runtime/Assets/Loading/UnloadUnusedAssetsOperation.h"

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

void UnloadUnusedAssetsOperation::Perform()
{
    if (PathNamePersistentManager* manager = GetPathNamePersistentManager())
        manager->UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    CollectUnusedAssets(m_Mode == 1);
    SetProgress(1.0f);
}

namespace Resources
{
UnloadUnusedAssetsOperation* UnloadUnusedAssets(int32_t mode)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(uint8_t(mode));
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
} // namespace Resources
