#pragma once
// Declaration helpers for serializable types. Light on purpose: class headers include it; the
// transfer kinds themselves are included only by the .cpp files that instantiate them
// (Runtime/Serialize/SerializeTransfer.h).
//
// A value type (a struct used as a field of other classes) keeps its Transfer in its header:
//
//     struct Waypoint
//     {
//         DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Waypoint)   // memory bytes == serialized bytes
//         Vector3f position;
//         float wait;
//     };
//     template<class TransferFunction>
//     void Waypoint::Transfer(TransferFunction& transfer)
//     {
//         TRANSFER(position);
//         TRANSFER(wait);
//     }
//
// An engine object declares the protocol in its class body and implements it in its .cpp, where
// IMPLEMENT_OBJECT_SERIALIZE instantiates the body for every kind and overrides Object's
// virtual redirects:
//
//     class Ship : public NamedObject
//     {
//         QUELLIN_OBJECT_CLASS(Ship, NamedObject)
//         DECLARE_OBJECT_SERIALIZE()
//         ...
//     };
//     // Ship.cpp
//     #include "Runtime/Serialize/SerializeTransfer.h"
//     template<class TransferFunction>
//     void Ship::Transfer(TransferFunction& transfer) { Super::Transfer(transfer); ... }
//     IMPLEMENT_OBJECT_SERIALIZE(Ship)

#include "Runtime/Serialize/TransferBase.h"

class BinaryWriteTransfer;
template<bool kSwap>
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;
class BlobWriteTransfer;

// Transfers a member under its own name: TRANSFER(m_Speed) is transfer.Transfer(m_Speed, "m_Speed").
#define TRANSFER(x) transfer.Transfer(x, #x)

#define DECLARE_SERIALIZE_TRAITS_(klass, mightContainPPtr, allowOptimization) \
public:                                                                       \
    static const char* GetTypeString()                                        \
    {                                                                         \
        return #klass;                                                        \
    }                                                                         \
    static constexpr bool MightContainPPtr()                                  \
    {                                                                         \
        return mightContainPPtr;                                              \
    }                                                                         \
    static constexpr bool AllowTransferOptimization()                         \
    {                                                                         \
        return allowOptimization;                                             \
    }                                                                         \
    template<class TransferFunction>                                          \
    void Transfer(TransferFunction& transfer);

// A structure with its own fields; the type name is the class name.
#define DECLARE_SERIALIZE(klass) DECLARE_SERIALIZE_TRAITS_(klass, true, false)
// The same for a structure that holds no object references.
#define DECLARE_SERIALIZE_NO_PPTR(klass) DECLARE_SERIALIZE_TRAITS_(klass, false, false)
// A structure whose bytes in memory are exactly its serialized bytes (only scalars of 4 or 8
// bytes in transfer order, no padding, no alignment): arrays of it move as one block.
#define DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(klass) DECLARE_SERIALIZE_TRAITS_(klass, false, true)
// As DECLARE_SERIALIZE, under a type name that differs from the class name.
#define DECLARE_SERIALIZE_WITH_TYPE_STRING(klass, typeString) \
public:                                                       \
    static const char* GetTypeString()                        \
    {                                                         \
        return typeString;                                    \
    }                                                         \
    static constexpr bool MightContainPPtr()                  \
    {                                                         \
        return true;                                          \
    }                                                         \
    static constexpr bool AllowTransferOptimization()         \
    {                                                         \
        return false;                                         \
    }                                                         \
    template<class TransferFunction>                          \
    void Transfer(TransferFunction& transfer);

// Object classes: the Transfer body plus the redirects of the transfer kinds that exist.
#define DECLARE_OBJECT_SERIALIZE()                                              \
public:                                                                         \
    template<class TransferFunction>                                            \
    void Transfer(TransferFunction& transfer);                                  \
    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override;       \
    void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) override; \
    void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) override;  \
    void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) override;    \
    void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer) override;     \
    void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) override;

// In the class's .cpp, after the Transfer body. The explicit instantiations let subclasses in
// other files call Super::Transfer with every kind.
#define IMPLEMENT_OBJECT_SERIALIZE(klass)                                                 \
    template void klass::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);             \
    template void klass::Transfer<BinaryReadTransfer<false>>(BinaryReadTransfer<false>&); \
    template void klass::Transfer<BinaryReadTransfer<true>>(BinaryReadTransfer<true>&);   \
    void klass::VirtualRedirectTransfer(BinaryWriteTransfer& transfer)                    \
    {                                                                                     \
        Transfer(transfer);                                                               \
    }                                                                                     \
    void klass::VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer)              \
    {                                                                                     \
        Transfer(transfer);                                                               \
    }                                                                                     \
    void klass::VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer)               \
    {                                                                                     \
        Transfer(transfer);                                                               \
    }                                                                                     \
    template void klass::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);       \
    void klass::VirtualRedirectTransfer(ReferenceRemapTransfer& transfer)                 \
    {                                                                                     \
        Transfer(transfer);                                                               \
    }                                                                                     \
    template void klass::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);         \
    template void klass::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);           \
    void klass::VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer)                  \
    {                                                                                     \
        transfer.TransferObject(*this);                                                   \
    }                                                                                     \
    void klass::VirtualRedirectTransfer(TypeTreeReadTransfer& transfer)                   \
    {                                                                                     \
        transfer.TransferObject(*this);                                                   \
    }

// Explicit instantiation of a value type's (or any class's) Transfer for every kind, for bodies
// kept in a .cpp.
#define INSTANTIATE_TEMPLATE_TRANSFER(klass)                                              \
    template void klass::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);             \
    template void klass::Transfer<BinaryReadTransfer<false>>(BinaryReadTransfer<false>&); \
    template void klass::Transfer<BinaryReadTransfer<true>>(BinaryReadTransfer<true>&);   \
    template void klass::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);       \
    template void klass::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);         \
    template void klass::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);
