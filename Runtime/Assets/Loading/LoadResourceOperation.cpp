#include "Runtime/Assets/Loading/LoadResourceOperation.h"

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/ResourceManager.h"

namespace Resources
{
LoadResourceOperation* LoadAsync(const char* path)
{
    LoadResourceOperation* operation = new LoadResourceOperation();
    ResourceManager* resources = GetResourceManager();
    ResourceManager::range entries;
    bool any = false;
    if (resources != nullptr)
    {
        entries = (path == nullptr || path[0] == '\0') ? LoadAll(*resources) : Load(*resources, path);
        any = entries.first != entries.second;
    }
    if (!any)
    {
        operation->MarkDoneWithoutQueueing();
        return operation;
    }
    for (auto it = entries.first; it != entries.second; ++it)
        resources->CollectDependencies(it->second.GetInstanceID(), operation->GetInstanceIDs());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
} // namespace Resources
