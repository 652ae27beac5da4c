#pragma once
// The JSON forms of object references (JsonSerializeTraits, Runtime/Serialize/Json): a PPtr or
// DirectPPtr is the pair {"m_FileID", "m_PathID"}; JsonInstanceIDReference gives the instance-ID
// form {"instanceID": id}. Include this header wherever a JSON transfer meets a reference field
// (JsonSerializeTraits.h declares these forms, so a transfer without them does not compile).
//
//     #include "Runtime/BaseClasses/PPtrJsonTraits.h"
//     #include "Runtime/Serialize/Json/JsonWriteTransfer.h"
//     transfer.Transfer(m_Target, "m_Target");               // PPtr<Ship>: {"m_FileID": id, "m_PathID": 0}

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/Json/JsonSerializeTraits.h"

// ---- Object references ------------------------------------------------------------------------

// The reference form inside the reference's JSON object: "m_FileID" and "m_PathID". Without
// transfer option 0x1 "m_FileID" is the instance identifier itself and "m_PathID" 0 (read and
// dropped); a missing "m_FileID" leaves instanceID as the caller set it. With option 0x1 the pair
// is the file and path identifier of the file being written or read.
template<class TransferFunction>
void TransferJsonObjectReference(int32_t& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.NeedsInstanceIDRemapping())
        {
            int32_t fileID = 0;
            int64_t pathID = 0;
            transfer.Transfer(fileID, "m_FileID", kHideInEditorMask);
            transfer.Transfer(pathID, "m_PathID", kHideInEditorMask);
            LocalIdentifierToInstanceID(fileID, pathID, instanceID);
        }
        else
        {
            int64_t pathID = 0;
            transfer.Transfer(instanceID, "m_FileID", kHideInEditorMask);
            transfer.Transfer(pathID, "m_PathID", kHideInEditorMask);
        }
    }
    else
    {
        PPtrFileAndPathID serialized = PPtrInstanceIDToSerialized(instanceID, transfer.GetFlags());
        transfer.Transfer(serialized.fileID, "m_FileID", kHideInEditorMask);
        transfer.Transfer(serialized.pathID, "m_PathID", kHideInEditorMask);
    }
}

template<class T>
struct JsonSerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(PPtr<T>& reference, TransferFunction& transfer)
    {
        int32_t instanceID = reference.GetInstanceID();
        TransferJsonObjectReference(instanceID, transfer);
        if constexpr (TransferFunction::IsReading())
            reference.SetInstanceID(instanceID);
    }
};

template<class T>
struct JsonSerializeTraits<DirectPPtr<T>>
{
    static const char* GetTypeString() { return DirectPPtr<T>::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(DirectPPtr<T>& reference, TransferFunction& transfer)
    {
        const int32_t before = reference.GetInstanceID();
        int32_t instanceID = before;
        TransferJsonObjectReference(instanceID, transfer);
        if constexpr (TransferFunction::IsReading())
        {
            if (instanceID != before)
                reference.SetInstanceID(instanceID);
        }
    }
};

// The instance-ID form of a reference: {"instanceID": id}. Reading an object without
// "instanceID" clears the reference; a missing member leaves it.
//
//     JsonInstanceIDReference<Font> font(m_Font);
//     transfer.Transfer(font, "m_Font");
template<class T>
struct JsonInstanceIDReference
{
    explicit JsonInstanceIDReference(PPtr<T>& inReference) : reference(inReference) {}
    PPtr<T>& reference;
};

template<class T>
struct JsonSerializeTraits<JsonInstanceIDReference<T>>
{
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(JsonInstanceIDReference<T>& data, TransferFunction& transfer)
    {
        int32_t instanceID = TransferFunction::IsReading() ? 0 : data.reference.GetInstanceID();
        transfer.Transfer(instanceID, "instanceID");
        if constexpr (TransferFunction::IsReading())
            data.reference.SetInstanceID(instanceID);
    }
};
