#pragma once
// CompressedAnimationCurve: one rotation curve of quaternion keys stored as bit-packed times
// (hundredths of a second, as differences), quaternions (32 bits each) and 6-bit slopes.
//
//     CompressedAnimationCurve packed;
//     packed.CompressQuatCurve(source);          // a clip's rotation curve: path, keys, infinity
//     QuaternionCurve restored;
//     packed.DecompressQuatCurve(restored);      // times shifted to start at 0 when negative
//
// Times are kept relative to min(0, first key time): negative key times come back shifted. Slopes
// are stored once when every out slope equals its in slope, else in slopes then out slopes.
// Stored data is untrusted: expansion makes at most one key per stored rotation.
// A time beyond the stored range (2^32 - 1 hundredths, about 497 days) is held to it, NaN as 0.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Meshes/PackedBitVector.h"

struct QuaternionCurve;

class CompressedAnimationCurve
{
public:
    DECLARE_SERIALIZE_NO_PPTR(CompressedAnimationCurve)
    // Declared, so that `CompressedAnimationCurve curve{}` (how the transfers make an array element)
    // value-initialises instead of aggregate-initialising the packed vectors, whose arrays have
    // explicit default constructors (clang refuses that copy-initialisation).
    CompressedAnimationCurve() = default;

    void CompressQuatCurve(const QuaternionCurve& source);
    void DecompressQuatCurve(QuaternionCurve& target) const;

    EngineString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
};
