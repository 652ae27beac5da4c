#pragma once
// PreloadData (class 150): the list of assets that a shared-assets file asks to have loaded before
// the rest of it, in load order, and the names of the asset bundles whose objects go with them.
// Loaded like any asset and only read. The start-up loader of "globalgamemanagers.assets" reaches
// it through the function InstallPreloadDataAssetsFunction installs.
//
//     dynamic_array<int32_t> assets(kMemTempAlloc);
//     preload->GetAssets(assets);                  // instance identifiers, in stored order

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

class PreloadData : public NamedObject
{
    QUELLIN_OBJECT_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PreloadData() override;

    // Copies the asset identifiers (the array is resized to their count).
    void GetAssets(dynamic_array<int32_t>& out) const;
    const dynamic_array<PPtr<Object>>& GetAssetList() const { return m_Assets; }
    const std::vector<EngineString>& GetDependencies() const { return m_Dependencies; }
    void SetAssets(const dynamic_array<int32_t>& instanceIDs);
    void SetDependencies(const std::vector<EngineString>& names) { m_Dependencies = names; }

private:
    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<EngineString> m_Dependencies;
};

void RegisterClass_PreloadData();

// Hands PreloadData's assets to the global-manager loader (ManagerContext.h); the engine
// start-up installs it, shut-down removes it (null).
void InstallPreloadDataAssetsFunction();
void RemovePreloadDataAssetsFunction();
