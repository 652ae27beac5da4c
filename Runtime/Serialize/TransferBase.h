#pragma once
// The transfer protocol: every serializable class describes its stored fields once, in one
// template member `Transfer`, and that body is run with each transfer kind (binary write, binary
// read in native or swapped byte order, type-tree build and read, reference remapping, blob
// write). A kind sees the same fields, names, type names and meta flags in the same order.
//
//     template<class TransferFunction>
//     void Ship::Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);                      // base class fields first
//         transfer.SetVersion(2);                         // once, before the fields
//         transfer.Transfer(m_Speed, "m_Speed");          // then declaration order
//         transfer.Transfer(m_IsDocked, "m_IsDocked");
//         transfer.Align();                               // after byte-sized data
//         transfer.Transfer(m_Crew, "m_Crew", kStrongPPtrMask);
//         if (transfer.IsOldVersion(1)) ...               // convert data of older layouts
//     }
//
// TransferBase holds the state every kind shares and the answers a kind gives when an operation
// means nothing to it. Kinds shadow these members (no virtual dispatch per field).

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace torvik
{
namespace memory
{
class Allocator;
}
} // namespace torvik

// Transfer options (the flags word of a run). Bits not named here pass through unchanged and are
// tested only by individual classes.
enum TransferOptions : uint32_t
{
    kNoTransferOptions = 0,
    // References are (file id, path id) relative to the serialized file being read or written;
    // without it "m_FileID" carries the instance identifier and "m_PathID" is 0.
    kReadWriteFromSerializedFile = 0x1,
    // Set on every file the serialized-file reader opens.
    kSerializedFileReaderOptions = 0x100,
    // The data has the other byte order: scalars are byte-swapped.
    kSwapEndianess = 0x200,
    // The running type tree is being built to compare it with a stored one.
    kBuildingTypeTreeForComparison = 0x2000,
    // Hierarchy links ("m_Component", "m_GameObject", "m_Children", "m_Father") are skipped, so data
    // copied onto an existing object keeps that object's place in the hierarchy.
    kIgnoreHierarchyLinks = 0x4000,
    // Objects read by the persistent manager (loads triggered by references take its lock).
    kLoadedByPersistentManager = 0x800000,
    // Files opened under the built-in resource paths.
    kBuiltinResourceFile = 0x1000000,
    // The data is read into a fresh copy made by cloning.
    kReadingIntoClone = 0x10000000,
};

// Meta flags of one field: given with the field and stored in its type-tree node. Inherited: a
// node carries its own flags OR-ed with its parent's.
typedef uint32_t TransferMetaFlags;
enum : TransferMetaFlags
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 0x1, // also marks the "Array" node of strings
    kNotEditableMask = 0x10,
    kStrongPPtrMask = 0x40, // an owning reference: identifier collection follows it
    kTreatIntegerValueAsBoolean = 0x100,
    kDebugPropertyMask = 0x1000,
    kAlignBytesFlag = 0x4000,             // the stream is aligned to 4 after this field
    kAnyChildUsesAlignBytesFlag = 0x8000, // some descendant aligns: not one fixed-size block
    kSkipOnOptionFlag = 0x80000,
    kFlowStyleFlag = 0x200000,
    kBitwiseDifferencesFlag = 0x400000,
    kDontAnimateFlag = 0x800000,
    kHex64Flag = 0x1000000,
    kCharacterFlag = 0x2000000,
    kDontValidateUTF8Flag = 0x4000000,
};

// Target platform of in-memory copies.
enum : int32_t
{
    kTargetPlatformInMemory = -2,
};

class TransferBase
{
public:
    TransferBase()
        : m_Flags(0)
        , m_UserData(nullptr)
        , m_MemLabel(kMemDefault)
        , m_AnimationAllocator(nullptr)
        , m_AnimationTargetsLost(false)
    {
    }

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    // The label reading kinds allocate the object's storage under (the object's own label).
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    void SetMemoryLabel(MemLabelIdentifier label) { m_MemLabel = label; }
    // Where reading kinds place the targets of animation records' offset pointers and arrays
    // (the owner's block, normally a chained allocator). Reading such a record without one fails.
    torvik::memory::Allocator* GetAnimationAllocator() const { return m_AnimationAllocator; }
    void SetAnimationAllocator(torvik::memory::Allocator* allocator) { m_AnimationAllocator = allocator; }
    // True once an offset-pointer target or array of this run was read past without a place to
    // keep it; the first such loss is reported, the rest of the run only sets this.
    bool LostAnimationTargets() const { return m_AnimationTargetsLost; }
    // Marks the loss; true the first time (the caller reports it then).
    bool MarkAnimationTargetsLost()
    {
        const bool first = !m_AnimationTargetsLost;
        m_AnimationTargetsLost = true;
        return first;
    }

    // Direction. Constant per kind, so transfer functions may test them with `if constexpr`.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsReadingPPtr() { return IsReading(); }
    static constexpr bool IsWritingPPtr() { return IsWriting(); }
    // True only for the kind that merely visits object references.
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    bool IgnoresHierarchyLinks() const { return (m_Flags & kIgnoreHierarchyLinks) != 0; }

    // Versions: the binary kinds read data written by the running code, so they answer as for
    // the current version; the type-tree read answers from the stored node.
    void SetVersion(int version) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int version) const { return false; }
    bool IsVersionSmallerOrEqual(int version) const { return false; }

    void Align() {}
    void PushMetaFlag(TransferMetaFlags flags) {}
    void PopMetaFlag() {}
    // Whether the last field was found in the stored data (the type-tree read answers per field).
    bool DidReadLastProperty() const { return IsReading(); }

protected:
    uint32_t m_Flags;
    void* m_UserData;
    MemLabelIdentifier m_MemLabel;
    torvik::memory::Allocator* m_AnimationAllocator;
    bool m_AnimationTargetsLost;
};
