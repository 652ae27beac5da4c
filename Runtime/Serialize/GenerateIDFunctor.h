#pragma once
// GenerateIDFunctor: what a ReferenceRemapTransfer asks about every object reference it meets.
// The answer is the instance identifier the reference should hold; a functor that only observes
// references answers with the identifier it was given.
//
//     class CountReferences : public GenerateIDFunctor
//     {
//     public:
//         int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
//         {
//             ++count;
//             return instanceID;
//         }
//         int count = 0;
//     };

#include <cstdint>

#include "Runtime/Serialize/TransferBase.h"

class GenerateIDFunctor
{
public:
    // `instanceID` is 0 for an empty reference; `metaFlags` are the field's inherited meta flags
    // (kStrongPPtrMask marks an owning reference).
    virtual int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};
