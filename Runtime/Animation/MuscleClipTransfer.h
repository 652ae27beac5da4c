#pragma once
// The stored form of a clip's baked constant (torvik::ClipMuscleConstant), field by field through
// the engine's transfer kinds: binary reads in either byte order, the binary write, the type-tree
// build and the type-tree read. In memory the constant is an offset-pointer record whose parts
// live in the clip's chained allocator; in the stream every array is a 32-bit count and its
// elements, an offset pointer is its target's fields, and a fixed array ("staticvector") is
// stored with its capacity as count. Reading keeps the first entries a fixed array holds and
// drops the rest; reading into a new constant reserves "m_MuscleClipSize" bytes first so that
// all parts land in one block.
//
//     TransferMuscleClip(transfer, m_MuscleClip, m_MuscleClipSize, m_ClipAllocator);
//
// Included by the clip's transfer only: the bodies are templates over the transfer kinds.

#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace muscleclip
{
using namespace torvik;

template<class TransferFunction>
constexpr bool kBuildsTree = std::is_same_v<TransferFunction, TypeTreeBuildTransfer>;

// count elements of T from the transfer's allocator (alignment 4, or the record's), each a fresh
// T; null without an allocator, when it is exhausted or for 0 elements.
template<class T>
T* NewElements(TransferBase& transfer, size_t count, size_t alignment = 4)
{
    memory::Allocator* allocator = transfer.GetAnimationAllocator();
    if (count == 0 || allocator == nullptr)
        return nullptr;
    void* storage = allocator->Allocate(uint64_t(sizeof(T)) * count, alignment < alignof(T) ? alignof(T) : alignment);
    if (storage == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(storage);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// A variable array of the constant: its count field and its offset pointer.
template<class TransferFunction, class T>
void TransferVector(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& elements, const char* name)
{
    dynamic_array<T> stored(kMemTempAlloc);
    if constexpr (TransferFunction::IsReading())
    {
        transfer.Transfer(stored, name);
        if (!transfer.DidReadLastProperty())
            return;
        T* block = NewElements<T>(transfer, stored.size());
        for (size_t i = 0; block != nullptr && i < stored.size(); ++i)
            block[i] = stored[i];
        elements.Set(block);
        count = block != nullptr ? static_cast<uint32_t>(stored.size()) : 0;
    }
    else
    {
        if (const T* block = elements.Get())
            stored.assign(block, block + count);
        else
            stored.resize_initialized(count, T());
        transfer.Transfer(stored, name);
    }
}

// A fixed array, inline in memory: all entries written; reading fills the first of them.
template<class TransferFunction, class T, size_t N>
void TransferFixed(TransferFunction& transfer, T (&entries)[N], const char* name)
{
    dynamic_array<T> stored(kMemTempAlloc);
    if constexpr (TransferFunction::IsReading())
    {
        transfer.TransferWithTypeString(stored, name, "staticvector");
        if (!transfer.DidReadLastProperty())
            return;
        const size_t used = stored.size() < N ? stored.size() : N;
        for (size_t i = 0; i < used; ++i)
            entries[i] = stored[i];
    }
    else
    {
        stored.assign(entries, entries + N);
        transfer.TransferWithTypeString(stored, name, "staticvector");
    }
}

// The stream view of one record (R) of the constant.
template<class R>
struct Stream;

// An offset pointer field, stored as its target ("OffsetPtr" with one child "data"). A null one
// gets a new zero-filled target from the transfer's allocator first, in reading and in writing.
template<class R>
struct Pointer
{
    TORVIK_BLOB_RECORD("OffsetPtr")
    OffsetPtr<R>* pointer;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        R* target = kBuildsTree<TransferFunction> ? nullptr : pointer->Get();
        R scratch{};
        if constexpr (!kBuildsTree<TransferFunction>)
            if (target == nullptr)
            {
                target = NewElements<R>(transfer, 1, 8);
                if (target != nullptr)
                {
                    std::memset(static_cast<void*>(target), 0, sizeof(R));
                    pointer->Set(target);
                }
            }
        if (target == nullptr)
        {
            // Described from, or read past into, a scratch record that nothing keeps.
            std::memset(static_cast<void*>(&scratch), 0, sizeof(R));
            target = &scratch;
        }
        Stream<R> data{target};
        transfer.Transfer(data, "data");
    }
};

template<class TransferFunction, class R>
void TransferPointer(TransferFunction& transfer, OffsetPtr<R>& pointer, const char* name)
{
    Pointer<R> node{&pointer};
    transfer.Transfer(node, name);
}

template<>
struct Stream<ValueArrayConstant>
{
    TORVIK_BLOB_RECORD("ValueArrayConstant")
    ValueArrayConstant* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferVector(transfer, record->m_Count, record->m_ValueArray, "m_ValueArray");
    }
};

template<>
struct Stream<StreamedClip>
{
    TORVIK_BLOB_RECORD("StreamedClip")
    StreamedClip* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferVector(transfer, record->dataSize, record->data, "data");
        transfer.Transfer(record->curveCount, "curveCount");
    }
};

template<>
struct Stream<DenseClip>
{
    TORVIK_BLOB_RECORD("DenseClip")
    DenseClip* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(record->m_FrameCount, "m_FrameCount");
        transfer.Transfer(record->m_CurveCount, "m_CurveCount");
        transfer.Transfer(record->m_SampleRate, "m_SampleRate");
        transfer.Transfer(record->m_BeginTime, "m_BeginTime");
        TransferVector(transfer, record->m_SampleArraySize, record->m_SampleArray, "m_SampleArray");
    }
};

template<>
struct Stream<ConstantClip>
{
    TORVIK_BLOB_RECORD("ConstantClip")
    ConstantClip* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferVector(transfer, record->dataSize, record->data, "data");
    }
};

template<>
struct Stream<Clip>
{
    TORVIK_BLOB_RECORD("Clip")
    Clip* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Stream<StreamedClip> streamed{&record->m_StreamedClip};
        transfer.Transfer(streamed, "m_StreamedClip");
        Stream<DenseClip> dense{&record->m_DenseClip};
        transfer.Transfer(dense, "m_DenseClip");
        Stream<ConstantClip> constant{&record->m_ConstantClip};
        transfer.Transfer(constant, "m_ConstantClip");
        TransferPointer(transfer, record->m_Binding, "m_Binding");
    }
};

template<>
struct Stream<HandPose>
{
    TORVIK_BLOB_RECORD("HandPose")
    HandPose* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(record->m_GrabX, "m_GrabX");
        TransferFixed(transfer, record->m_DoFArray, "m_DoFArray");
        transfer.Transfer(record->m_Override, "m_Override");
        transfer.Transfer(record->m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(record->m_InOut, "m_InOut");
        transfer.Transfer(record->m_Grab, "m_Grab");
    }
};

template<>
struct Stream<HumanPose>
{
    TORVIK_BLOB_RECORD("HumanPose")
    HumanPose* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(record->m_RootX, "m_RootX");
        transfer.Transfer(record->m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(record->m_LookAtWeight, "m_LookAtWeight");
        TransferFixed(transfer, record->m_GoalArray, "m_GoalArray");
        Stream<HandPose> left{&record->m_LeftHandPose};
        transfer.Transfer(left, "m_LeftHandPose");
        Stream<HandPose> right{&record->m_RightHandPose};
        transfer.Transfer(right, "m_RightHandPose");
        TransferFixed(transfer, record->m_DoFArray, "m_DoFArray");
        TransferFixed(transfer, record->m_TDoFArray, "m_TDoFArray");
    }
};

template<>
struct Stream<ClipMuscleConstant>
{
    TORVIK_BLOB_RECORD("ClipMuscleConstant")
    ClipMuscleConstant* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ClipMuscleConstant& c = *record;
        transfer.SetVersion(2);
        Stream<HumanPose> pose{&c.m_DeltaPose};
        transfer.Transfer(pose, "m_DeltaPose");
        transfer.Transfer(c.m_StartX, "m_StartX");
        transfer.Transfer(c.m_StopX, "m_StopX");
        transfer.Transfer(c.m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(c.m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(c.m_AverageSpeed, "m_AverageSpeed");
        TransferPointer(transfer, c.m_Clip, "m_Clip");
        transfer.Transfer(c.m_StartTime, "m_StartTime");
        transfer.Transfer(c.m_StopTime, "m_StopTime");
        transfer.Transfer(c.m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(c.m_Level, "m_Level");
        transfer.Transfer(c.m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(c.m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferFixed(transfer, c.m_IndexArray, "m_IndexArray");
        TransferVector(transfer, c.m_ValueArrayDeltaCount, c.m_ValueArrayDelta, "m_ValueArrayDelta");
        TransferVector(transfer, c.m_ValueArrayReferencePoseCount, c.m_ValueArrayReferencePose,
                       "m_ValueArrayReferencePose");
        transfer.Transfer(c.m_Mirror, "m_Mirror");
        transfer.Transfer(c.m_LoopTime, "m_LoopTime");
        transfer.Transfer(c.m_LoopBlend, "m_LoopBlend");
        // Data of version 1 had no loop-time flag of its own: loop blending implied it.
        if (transfer.IsVersionSmallerOrEqual(1))
            c.m_LoopTime = c.m_LoopBlend;
        transfer.Transfer(c.m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(c.m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(c.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(c.m_StartAtOrigin, "m_StartAtOrigin");
        transfer.Transfer(c.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(c.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(c.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(c.m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// A new constant with its defaults, reserved for `size` bytes of parts in the chain.
inline ClipMuscleConstant* NewConstant(memory::ChainedAllocator& chain, uint32_t size)
{
    chain.Reserve(size);
    void* storage = chain.Allocate(sizeof(ClipMuscleConstant), 16);
    return storage != nullptr ? new (storage) ClipMuscleConstant() : nullptr;
}

// The most memory the parts of a constant stored in `storedBytes` can take: the constant and its
// clip record, then for every stored byte at most four (an array's elements take no more memory
// than stored bytes; its count and the allocation's padding, and a pointed-to record's own size
// beyond its stored fields, are made up by the factor).
inline uint64_t MaxConstantBytes(uint64_t storedBytes)
{
    return sizeof(ClipMuscleConstant) + sizeof(Clip) + 256 + 4 * storedBytes;
}

// The bytes of the record a reading transfer reads from; none for one that reads no bytes.
template<class TransferFunction>
constexpr bool kReadsStoredBytes = TransferFunction::IsReading() && requires(TransferFunction& transfer)
{
    transfer.GetCachedReader().GetRangeEnd();
};

// "m_MuscleClipSize" then "m_MuscleClip"; the transfer's allocator must be the chain. The
// reference remapping skips both (the constant holds no references). The stored size is reserved
// before the parts are read: a size more than the stored record could need is refused (false,
// the claim in `refusedSize`), the constant read past and nothing kept.
template<class TransferFunction>
bool TransferMuscleClip(TransferFunction& transfer, ClipMuscleConstant*& constant, uint32_t& size,
                        memory::ChainedAllocator& chain, uint32_t* refusedSize = nullptr)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return true;
    transfer.Transfer(size, "m_MuscleClipSize");
    if constexpr (kBuildsTree<TransferFunction>)
    {
        ClipMuscleConstant description;
        Stream<ClipMuscleConstant> node{&description};
        transfer.Transfer(node, "m_MuscleClip");
        return true;
    }
    else
    {
        bool refused = false;
        uint32_t reserve = size;
        if constexpr (kReadsStoredBytes<TransferFunction>)
        {
            const auto& reader = transfer.GetCachedReader();
            const uint64_t stored = reader.GetRangeEnd() - reader.GetRangeStart();
            refused = size > MaxConstantBytes(stored);
        }
        else if constexpr (TransferFunction::IsReading())
            reserve = 0; // no stored length to hold the size to: the chain grows as the parts need
        if (refused)
        {
            if (refusedSize != nullptr)
                *refusedSize = size;
            size = 0;
            constant = nullptr;
        }
        else if (constant == nullptr)
            constant = NewConstant(chain, reserve);
        ClipMuscleConstant scratch;
        memory::Allocator* allocator = transfer.GetAnimationAllocator();
        if (constant == nullptr)
            transfer.SetAnimationAllocator(nullptr); // read past: nothing kept
        Stream<ClipMuscleConstant> node{constant != nullptr ? constant : &scratch};
        transfer.Transfer(node, "m_MuscleClip");
        transfer.SetAnimationAllocator(allocator);
        return !refused;
    }
}

} // namespace muscleclip
