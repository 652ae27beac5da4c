#pragma once
// AssetBundleRequest: the native record behind a script's request for assets of a loaded
// bundle. It holds the bundle, the script type asked for (opaque here: the scripting side
// compares classes) and the objects to load; reading its results completes it on the spot
// when the preload manager has not yet done so.
//
//     AssetBundleRequest* request = new AssetBundleRequest(bundle->GetInstanceID(), type);
//     request->AddObject(assetID);
//     dynamic_array<Object*> found(kMemTempAlloc);
//     request->GetAllAssets(&AcceptsType, type, found);     // the filter is the caller's

#include <cstdint>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

class AssetBundleRequest : public PreloadManagerOperation
{
public:
    // true: the object is one of the requested type.
    typedef bool Filter(Object* object, void* userData);

    AssetBundleRequest(int32_t bundleInstanceID, void* requestedType);

    void AddObject(int32_t instanceID) { m_ObjectList.push_back(instanceID); }
    void AddHeldObject(int32_t instanceID) { m_SecondList.push_back(instanceID); }
    int32_t GetBundleInstanceID() const { return m_Bundle; }
    void* GetRequestedType() const { return m_RequestedType; }
    const dynamic_array<int32_t>& GetResults() const { return m_Results; }

    // The first result that passes the filter, or null.
    Object* GetAsset(Filter* filter, void* userData);
    // Every result that passes, in order.
    void GetAllAssets(Filter* filter, void* userData, dynamic_array<Object*>& out);

    const dynamic_array<int32_t>& GetObjectList() const { return m_ObjectList; }
    const dynamic_array<int32_t>& GetHeldList() const { return m_SecondList; }

    void Perform() override {}
    void IntegrateMainThread() override { Complete(); }

protected:
    ~AssetBundleRequest() override;

private:
    // Orders the lists for loading, copies the objects into the results and loads them.
    void Complete();
    Object* Collect(Filter* filter, void* userData, dynamic_array<Object*>* out);

    int32_t m_Bundle;
    void* m_RequestedType;
    dynamic_array<int32_t> m_Results;
    dynamic_array<int32_t> m_ObjectList;
    dynamic_array<int32_t> m_SecondList;
    bool m_Completed = false;
};
