#pragma once
// TreeWindAsset (class 1180): the wind parameters of one kind of tree (the simulation's 337
// floats and 28 option bytes, by their roles in TreeWindParameters). While loaded it holds the
// kind's shared wind and hands it, with its used-this-frame flag, to the tree wind manager.
// TreeWindComponent (class 1181) sits on a tree prefab's renderer object and names the asset.
//
//     TreeWindAsset* wind = ...;                      // "@asset:wind/<name>"
//     wind->GetParameters().items[326] = 2;           // gust frequency
//     wind->ApplyParameters();                        // the shared wind starts again from them
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

class TreeWindAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TreeWindAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TreeWindAsset() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;

    TreeWindParameters& GetParameters() { return m_Parameters; }
    const TreeWindParameters& GetParameters() const { return m_Parameters; }
    // The shared wind starts again from the parameters, registered with the manager.
    void ApplyParameters();
    TreeWindState& GetSharedWind() { return m_Shared; }
    bool IsUsedThisFrame() const { return m_Used; }

private:
    void Unregister();
    TreeWindParameters m_Parameters;
    TreeWindState m_Shared;
    bool m_Used = false;
    bool m_Registered = false;
};

template<class TransferFunction>
void TreeWindAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Stored as two arrays; a stored array of another length keeps the defaults beyond it.
    dynamic_array<float> items(kMemTerrain);
    dynamic_array<uint8_t> options(kMemTerrain);
    if constexpr (!TransferFunction::IsReading())
    {
        items.assign(m_Parameters.items, m_Parameters.items + TreeWindParameters::kFloatCount);
        options.assign(m_Parameters.options, m_Parameters.options + TreeWindParameters::kOptionCount);
    }
    transfer.Transfer(items, "m_Parameters");
    transfer.Transfer(options, "m_Options");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        for (size_t i = 0; i < items.size() && i < size_t(TreeWindParameters::kFloatCount); ++i)
            m_Parameters.items[i] = items[i];
        for (size_t i = 0; i < options.size() && i < size_t(TreeWindParameters::kOptionCount); ++i)
            m_Parameters.options[i] = options[i];
    }
}

class TreeWindComponent : public Component
{
    QUELLIN_OBJECT_CLASS(TreeWindComponent, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    TreeWindComponent(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TreeWindComponent() override;
    TreeWindAsset* GetWindAsset() const;
    void SetWindAsset(int32_t instanceID) { m_WindAsset = PPtr<TreeWindAsset>(instanceID); }

private:
    PPtr<TreeWindAsset> m_WindAsset;
};

template<class TransferFunction>
void TreeWindComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WindAsset, "m_WindAsset");
}

void RegisterClass_TreeWindAsset();
void RegisterClass_TreeWindComponent();
