#pragma once
// MeshFilter (class 33): holds the mesh a game object shows and hands it to the game object's
// MeshRenderer whenever it changes, also when it is set to the mesh it already has. Components
// that care (colliders, the renderer) hear "OnMeshFilterChanged".
//
//     filter->SetSharedMesh(hull->GetInstanceID());   // the renderer draws it from now on
//     Mesh* own = filter->GetInstantiatedMesh();      // a copy owned by this filter
//
// Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

class MeshFilter : public Component
{
    QUELLIN_OBJECT_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AwakeAfterLoad(int32_t mode) override;
    void WillDestroyGameObject() override;

    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // The mesh the reference resolves to; null for none or a destroyed mesh.
    Mesh* GetSharedMeshPointer() const;
    void SetSharedMesh(int32_t meshInstanceID);
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh);
    void NotifyMeshChanged();

    static void InitializeClass();

private:
    void SendChanged();
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void RegisterClass_MeshFilter();
