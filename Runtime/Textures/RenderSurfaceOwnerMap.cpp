#include "Runtime/Textures/RenderSurfaceOwnerMap.h"

#include <unordered_map>

namespace
{
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>& Owners()
{
    static std::unordered_map<const RenderSurfaceBase*, RenderTexture*> owners;
    return owners;
}
} // namespace

namespace RenderSurfaceOwnerMap
{
void Insert(const RenderSurfaceBase* surface, RenderTexture* owner)
{
    if (surface != nullptr)
        Owners()[surface] = owner;
}

void Remove(const RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        Owners().erase(surface);
}

RenderTexture* Find(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    auto found = Owners().find(surface);
    return found != Owners().end() ? found->second : nullptr;
}

int Count()
{
    return int(Owners().size());
}
} // namespace RenderSurfaceOwnerMap
