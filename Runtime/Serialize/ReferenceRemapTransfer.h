#pragma once
// ReferenceRemapTransfer: runs a class's transfer function and touches nothing but its object
// references. Each reference (PPtr, DirectPPtr) is handed to a GenerateIDFunctor together with
// the field's inherited meta flags; with write-back the functor's answer replaces the reference
// (a DirectPPtr then holds the object of the new identifier).
//
//     ReferenceRemapTransfer transfer(kIgnoreHierarchyLinks, true);   // write back
//     transfer.SetGenerateIDFunctor(&remapTable);
//     copy.VirtualRedirectTransfer(transfer);                          // references now remapped
//
// Plain values, strings, alignment, versions, raw byte blocks and streamed data are skipped
// without being visited; containers whose elements can hold no reference are skipped whole.

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamingInfo.h"

class ReferenceRemapTransfer : public TransferBase
{
public:
    ReferenceRemapTransfer(uint32_t flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    // References are read (handed to the functor) by every run; they are written only with
    // write-back. Neither direction holds for plain values.
    static constexpr bool IsWritingPPtr() { return true; }
    bool IsReadingPPtr() const { return m_WriteBack; }
    bool DidReadLastProperty() const { return false; }

    // Meta flags inherited by the fields below: the pushed value is OR-ed with the current one.
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

    // What a reference hands over: the functor's answer (the identifier itself without a functor).
    int32_t RemapInstanceID(int32_t instanceID)
    {
        return m_Functor ? m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags) : instanceID;
    }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
            VisitWithMetaFlags(data, metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
            VisitWithMetaFlags(data, metaFlags);
    }
    template<class T>
    void TransferBasicData(T& data)
    {
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags);

    // Raw bytes and streamed data hold no references.
    void TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags) {}
    void TransferTypelessDataBytes(uint32_t byteCount, void* data) {}
    void ReadArrayData(uint32_t byteCount, void* destination) {}
    void WriteArrayData(uint32_t byteCount, const void* source) {}
    void TransferStreamingInfo(StreamingInfo& info, const char* name) {}

private:
    template<class T>
    void VisitWithMetaFlags(T& data, TransferMetaFlags metaFlags)
    {
        if (metaFlags != kNoTransferFlags)
        {
            PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlag();
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
        }
    }

    GenerateIDFunctor* m_Functor;
    dynamic_array<int32_t> m_MetaFlagStack;
    TransferMetaFlags m_CurrentMetaFlags;
    bool m_WriteBack;
};

template<class Container>
void ReferenceRemapTransfer::TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
{
    typedef typename SerializeContainerTraits<Container>::value_type Element;
    if constexpr (SerializeTraits<Element>::MightContainPPtr())
    {
        if (metaFlags != kNoTransferFlags)
            PushMetaFlag(metaFlags);
        for (auto& element : data)
            SerializeTraits<Element>::Transfer(const_cast<Element&>(element), *this);
        if (metaFlags != kNoTransferFlags)
            PopMetaFlag();
    }
}

template<class Map>
void ReferenceRemapTransfer::TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
{
    typedef typename Map::key_type Key;
    typedef typename Map::mapped_type Value;
    constexpr bool kKeyHasReferences = SerializeTraits<Key>::MightContainPPtr();
    constexpr bool kValueHasReferences = SerializeTraits<Value>::MightContainPPtr();
    if constexpr (kKeyHasReferences || kValueHasReferences)
    {
        if (metaFlags != kNoTransferFlags)
            PushMetaFlag(metaFlags);
        if constexpr (kKeyHasReferences)
        {
            if (!m_WriteBack)
            {
                for (auto& entry : data)
                {
                    Key key = entry.first;
                    SerializeTraits<Key>::Transfer(key, *this);
                    if constexpr (kValueHasReferences)
                        SerializeTraits<Value>::Transfer(entry.second, *this);
                }
            }
            else
            {
                // Keys are const inside the map: remapped keys are inserted anew so the order holds.
                Map remapped;
                for (auto& entry : data)
                {
                    Key key = entry.first;
                    SerializeTraits<Key>::Transfer(key, *this);
                    if constexpr (kValueHasReferences)
                        SerializeTraits<Value>::Transfer(entry.second, *this);
                    remapped.insert(std::make_pair(std::move(key), std::move(entry.second)));
                }
                data.swap(remapped);
            }
        }
        else
        {
            for (auto& entry : data)
                SerializeTraits<Value>::Transfer(entry.second, *this);
        }
        if (metaFlags != kNoTransferFlags)
            PopMetaFlag();
    }
}
