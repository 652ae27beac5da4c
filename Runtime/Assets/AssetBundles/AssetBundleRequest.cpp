#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"

#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManager.h"

AssetBundleRequest::AssetBundleRequest(int32_t bundleInstanceID, void* requestedType)
    : m_Bundle(bundleInstanceID)
    , m_RequestedType(requestedType)
    , m_Results(kMemDefault)
    , m_ObjectList(kMemDefault)
    , m_SecondList(kMemDefault)
{
    GetAssetBundleManager().RegisterRequest(this);
}

AssetBundleRequest::~AssetBundleRequest()
{
    if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
        bundles->UnregisterRequest(this);
}

void AssetBundleRequest::Complete()
{
    if (m_Completed)
        return;
    m_Completed = true;
    AssetBundleManager& bundles = GetAssetBundleManager();
    bundles.PrepareAssetLoad(m_Bundle, 0, m_ObjectList);
    bundles.PrepareAssetLoad(m_Bundle, 0, m_SecondList);
    m_Results = m_ObjectList;
    for (int32_t id : m_ObjectList)
        if (id != 0 && !Object::IDToPointer(id))
            GetPersistentManager().LoadObject(id);
}

Object* AssetBundleRequest::Collect(Filter* filter, void* userData, dynamic_array<Object*>* out)
{
    if (!IsDone())
        Complete();
    for (int32_t id : m_Results)
    {
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (!object || (filter && !filter(object, userData)))
            continue;
        if (!out)
            return object;
        out->push_back(object);
    }
    return nullptr;
}

Object* AssetBundleRequest::GetAsset(Filter* filter, void* userData)
{
    return Collect(filter, userData, nullptr);
}

void AssetBundleRequest::GetAllAssets(Filter* filter, void* userData, dynamic_array<Object*>& out)
{
    Collect(filter, userData, &out);
}
