#pragma once
// QuellinEngine.ResourceRequest: the handle Resources.LoadAsync returns. Yield it from a coroutine
// to wait until the resource has been read; `asset` then loads it (again on every read, through
// Resources.Load with the path and type the request was made with).
//
//     Ref<ResourceRequest> request = Resources::LoadAsync("docs/orders"_s, TypeObjectOf<TextAsset>());
//     co_yield request;
//     Ref<TextAsset> orders = scriptrt::Cast<TextAsset>(request->get_asset());
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class ResourceRequest : public AsyncOperation
{
    SCRIPT_CLASS(ResourceRequest, AsyncOperation);

public:
    void ctor() {}
    // Null when no resource of the type is at the path.
    Ref<QuellinEngine::Object> get_asset();

private:
    // Set by the engine when it makes the request.
    Ref<System::String> m_Path;
    Ref<System::Type> m_Type;
};
} // namespace QuellinEngine
