#pragma once
// PPtr<T>: a persistent reference. It holds the target's instance identifier, so it survives the
// target being unloaded and can name an object still on disk; dereferencing finds the live object
// in the instance-identifier map or loads it through the persistent manager. 0 is null.
// DirectPPtr<T> holds the object's address instead and is resolved as soon as it is read.
//
//     PPtr<Material> material(someMaterial);
//     if (Material* m = material) ...              // Resolve: map, else load, else null
//     int32_t id = material.GetInstanceID();
//
// In files both kinds are the pair "m_FileID" (int) and "m_PathID" (SInt64): relative to the
// file when the transfer works on a serialized file (transfer flag 0x1), otherwise the instance
// identifier and 0. PPtrInstanceIDToSerialized / PPtrSerializedToInstanceID do that conversion
// for every transfer kind.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/Object.h"

// Transfer flags the references test.
enum : uint32_t
{
    kPPtrTransferSerializedFile = 0x1,    // (file id, path id) relative to the file
    kPPtrTransferLoadWithLock = 0x800000, // loads triggered by references take the manager's lock
};

// The serialized form of a reference.
struct PPtrFileAndPathID
{
    int32_t fileID;
    int64_t pathID;
};

// Null for identifiers of 0 or below; else the persistent manager's load (null when it cannot).
Object* InstanceIDToObjectWithLoad(int32_t instanceID);
// With `locked`: the map under the object-creation lock, else the persistent manager's locked
// load (safe off the main thread). Without it: the plain resolution of a PPtr.
Object* InstanceIDToObjectOrLoad(int32_t instanceID, bool locked);
// Conversions of the file being written or read, forwarded to the persistent manager.
void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID);
void LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID);

PPtrFileAndPathID PPtrInstanceIDToSerialized(int32_t instanceID, uint32_t transferFlags);
int32_t PPtrSerializedToInstanceID(const PPtrFileAndPathID& serialized, uint32_t transferFlags);
// The object a DirectPPtr read stores for the pair.
Object* DirectPPtrResolveSerialized(const PPtrFileAndPathID& serialized, uint32_t transferFlags);
// The same checked against `type` as CheckPPtrTarget does (null: any class). A read under the
// manager's lock takes the class the manager keeps beside the identifier when it has it, so the
// target is not touched (a scene's references reach objects all over memory).
Object* DirectPPtrResolveSerializedOfType(const PPtrFileAndPathID& serialized, uint32_t transferFlags,
                                          const RTTI* type);

// PPtr::Resolve without the class: 0 gives null, else the map (no lock), else the load.
Object* ResolvePPtrInstanceID(int32_t instanceID);
// `object` when it is of class `type` (or a subclass); else logs the mismatch and gives null.
Object* CheckPPtrTarget(Object* object, const RTTI* type);

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Resolve() const
    {
        Object* object = ResolvePPtrInstanceID(m_InstanceID);
        if constexpr (!std::is_same_v<T, Object>)
            object = CheckPPtrTarget(object, TypeOf<T>());
        return static_cast<T*>(object);
    }

    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }
    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    // Type-tree name: "PPtr<" + class name + ">".
    static const char* GetTypeString() { return T::kPPtrTypeName; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 12; }

    // "m_FileID" and "m_PathID"; the kind that only visits references maps the identifier.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            const int32_t remapped = transfer.RemapInstanceID(m_InstanceID);
            if (transfer.IsReadingPPtr())
                m_InstanceID = remapped;
        }
        else
        {
            PPtrFileAndPathID serialized = {0, 0};
            if constexpr (TransferFunction::IsWritingPPtr())
                serialized = PPtrInstanceIDToSerialized(m_InstanceID, transfer.GetFlags());
            transfer.Transfer(serialized.fileID, "m_FileID", kHideInEditorMask);
            transfer.Transfer(serialized.pathID, "m_PathID", kHideInEditorMask);
            if constexpr (TransferFunction::IsReadingPPtr())
                m_InstanceID = PPtrSerializedToInstanceID(serialized, transfer.GetFlags());
        }
    }

private:
    int32_t m_InstanceID;
};

template<class T>
class DirectPPtr
{
public:
    DirectPPtr() : m_Object(nullptr) {}
    DirectPPtr(T* object) : m_Object(object) {}

    T* Get() const { return m_Object; }
    operator T*() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }

    int32_t GetInstanceID() const { return m_Object ? m_Object->GetInstanceID() : 0; }
    // Resolves at once (PPtr::Resolve).
    void SetInstanceID(int32_t instanceID) { m_Object = Checked(ResolvePPtrInstanceID(instanceID)); }

    // What a reading transfer does with the stored pair.
    void SetFromSerialized(const PPtrFileAndPathID& serialized, uint32_t transferFlags)
    {
        const RTTI* type = nullptr;
        if constexpr (!std::is_same_v<T, Object>)
            type = TypeOf<T>();
        m_Object = static_cast<T*>(DirectPPtrResolveSerializedOfType(serialized, transferFlags, type));
    }
    PPtrFileAndPathID GetSerialized(uint32_t transferFlags) const
    {
        return PPtrInstanceIDToSerialized(GetInstanceID(), transferFlags);
    }

    static const char* GetTypeString() { return T::kPPtrTypeName; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 12; }

    // The form of PPtr; reads resolve the object at once.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            const int32_t remapped = transfer.RemapInstanceID(GetInstanceID());
            if (transfer.IsReadingPPtr())
                m_Object = Checked(ResolvePPtrInstanceID(remapped));
        }
        else
        {
            PPtrFileAndPathID serialized = {0, 0};
            if constexpr (TransferFunction::IsWritingPPtr())
                serialized = GetSerialized(transfer.GetFlags());
            transfer.Transfer(serialized.fileID, "m_FileID", kHideInEditorMask);
            transfer.Transfer(serialized.pathID, "m_PathID", kHideInEditorMask);
            if constexpr (TransferFunction::IsReadingPPtr())
                SetFromSerialized(serialized, transfer.GetFlags());
        }
    }

private:
    static T* Checked(Object* object)
    {
        if constexpr (!std::is_same_v<T, Object>)
            object = CheckPPtrTarget(object, TypeOf<T>());
        return static_cast<T*>(object);
    }

    T* m_Object;
};
