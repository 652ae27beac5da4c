#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
typedef ShaderPropertySheet Sheet;

const BuiltinShaderParamValues* CurrentBuiltinValues()
{
    GfxDevice* device = GetGfxDevicePointer();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

bool IsBuiltinName(int32_t name)
{
    return name != -1 && (uint32_t(name) & kFastPropertyNameTagMask) != 0;
}

uint32_t BuiltinIndex(int32_t name)
{
    return uint32_t(name) & kFastPropertyNameIndexMask;
}

// Fills elements [from, count) with what a missing value reads as: zeros, identity matrices.
void FillMissing(Sheet::PropertyType kind, uint32_t elementSize, uint32_t from, uint32_t count, uint8_t* out)
{
    for (uint32_t i = from; i < count; ++i)
    {
        if (kind == Sheet::kMatrixType)
            std::memcpy(out + i * elementSize, &Matrix4x4f::identity, elementSize);
        else
            std::memset(out + i * elementSize, 0, elementSize);
    }
}

// The sheet's index of the patch's property: the index seen at recording when it still names
// the same property, else a search by name; -1 when the sheet lacks it.
int32_t FindPatchedProperty(const Sheet& sheet, Sheet::PropertyType kind, const DisplayListPatch& patch)
{
    const int32_t begin = sheet.GetRangeBegin(kind);
    if (patch.sourceIndex >= 0)
    {
        const int32_t index = begin + patch.sourceIndex;
        if (index < sheet.GetRangeEnd(kind) && sheet.GetName(index).index == patch.name)
            return index;
    }
    FastPropertyName name;
    name.index = patch.name;
    return sheet.FindProperty(name, kind);
}

// Textures and buffers: the byte offset of the patch's property in the call's sheet, found by
// name (the offset seen at recording belongs to that sheet's layout); -1 when the sheet lacks it.
int32_t FindPatchedOffset(const Sheet& sheet, Sheet::PropertyType kind, const DisplayListPatch& patch)
{
    FastPropertyName name;
    name.index = patch.name;
    const int32_t index = sheet.FindProperty(name, kind);
    return index >= 0 ? int32_t(sheet.GetDescriptor(index) & Sheet::kOffsetMask) : -1;
}

// One float, vector or matrix patch: `count` elements into out.
void ResolveValues(const DisplayListPatch& patch, Sheet::PropertyType kind, uint32_t elementSize, const Sheet* sheet,
                   const BuiltinShaderParamValues* builtins, uint8_t* out)
{
    const uint32_t count = uint32_t(std::max(patch.count, 0));
    if (IsBuiltinName(patch.name))
    {
        const uint32_t index = BuiltinIndex(patch.name);
        uint32_t copied = 0;
        if (builtins != nullptr && kind == Sheet::kFloatType && index < kBuiltinVectorParamCount && count > 0)
        {
            // A float takes the x of the built-in vector of its index.
            std::memcpy(out, &builtins->vectors[index].x, 4);
            copied = 1;
        }
        else if (builtins != nullptr && kind == Sheet::kVectorType && index < kBuiltinVectorParamCount)
        {
            copied = std::min<uint32_t>(count, kBuiltinVectorParamCount - index);
            std::memcpy(out, &builtins->vectors[index], copied * elementSize);
        }
        else if (builtins != nullptr && kind == Sheet::kMatrixType && index < kBuiltinMatrixParamCount)
        {
            copied = std::min<uint32_t>(count, kBuiltinMatrixParamCount - index);
            std::memcpy(out, &builtins->matrices[index], copied * elementSize);
        }
        FillMissing(kind, elementSize, copied, count, out);
        return;
    }
    const int32_t index = sheet != nullptr ? FindPatchedProperty(*sheet, kind, patch) : -1;
    if (index < 0)
    {
        FillMissing(kind, elementSize, 0, count, out);
        return;
    }
    const uint32_t descriptor = sheet->GetDescriptor(index);
    const uint32_t offset = descriptor & Sheet::kOffsetMask;
    const uint32_t arraySize = std::max<uint32_t>((descriptor >> Sheet::kArraySizeShift) & Sheet::kArraySizeMask, 1);
    uint32_t copied = std::min(arraySize, count);
    // A value buffer shorter than its descriptors claim is read no further than it goes.
    const size_t available = sheet->GetValueBufferSize() > offset ? sheet->GetValueBufferSize() - offset : 0;
    copied = std::min<uint32_t>(copied, uint32_t(available / elementSize));
    std::memcpy(out, sheet->GetValueBuffer() + offset, copied * elementSize);
    FillMissing(kind, elementSize, copied, count, out);
}

// One texture patch: a 12-byte binding into out.
void ResolveTexture(const DisplayListPatch& patch, const Sheet* sheet, const BuiltinShaderParamValues* builtins,
                    uint8_t* out)
{
    GfxTextureBinding binding = {0, 0, 0};
    Sheet::TextureRecord record = {};
    bool found = false;
    if (IsBuiltinName(patch.name))
    {
        const uint32_t index = BuiltinIndex(patch.name);
        if (builtins != nullptr && index < kBuiltinTextureParamCount)
        {
            record.textureID = int32_t(builtins->textures[index].textureID);
            record.dimension = builtins->textures[index].dimension;
            found = true;
        }
    }
    else if (sheet != nullptr && patch.sourceIndex >= 0)
    {
        const int32_t offset = FindPatchedOffset(*sheet, Sheet::kTextureType, patch);
        if (offset >= 0 && size_t(offset) + sizeof(Sheet::TextureRecord) <= sheet->GetValueBufferSize())
        {
            std::memcpy(&record, sheet->GetValueBuffer() + offset, sizeof(record));
            found = true;
        }
    }
    if (found)
        MakeTextureBinding(record, patch.textureUnit, patch.textureExtra, binding);
    std::memcpy(out, &binding, sizeof(binding));
}

// One buffer patch: a 32-bit handle into out.
void ResolveBuffer(const DisplayListPatch& patch, const Sheet* sheet, uint8_t* out)
{
    uint32_t handle = 0;
    if (sheet != nullptr)
    {
        const int32_t offset = FindPatchedOffset(*sheet, Sheet::kBufferType, patch);
        if (offset >= 0 && size_t(offset) + 4 <= sheet->GetValueBufferSize())
            std::memcpy(&handle, sheet->GetValueBuffer() + offset, 4);
    }
    std::memcpy(out, &handle, 4);
}

struct PatchGroup
{
    const dynamic_array<DisplayListPatch>* patches;
    uint32_t elementSize;
    Sheet::PropertyType kind;
};

// The five groups in stream order, with their byte sizes.
void GetGroups(const GpuProgramPatchContext& context, PatchGroup (&groups)[5], uint32_t (&sizes)[5])
{
    groups[0] = {&context.floats, 4, Sheet::kFloatType};
    groups[1] = {&context.vectors, 16, Sheet::kVectorType};
    groups[2] = {&context.matrices, 64, Sheet::kMatrixType};
    groups[3] = {&context.textures, 12, Sheet::kTextureType};
    groups[4] = {&context.buffers, 4, Sheet::kBufferType};
    sizes[0] = uint32_t(context.floatTotal) * 4;
    sizes[1] = uint32_t(context.vectorTotal) * 16;
    sizes[2] = uint32_t(context.matrixTotal) * 64;
    sizes[3] = uint32_t(context.textures.size()) * 12;
    sizes[4] = uint32_t(context.buffers.size()) * 4;
}

uint32_t ElementsOf(const PatchGroup& group, const DisplayListPatch& patch)
{
    return group.kind == Sheet::kTextureType || group.kind == Sheet::kBufferType ? 1u
                                                                                 : uint32_t(std::max(patch.count, 0));
}

void ResolvePatch(const PatchGroup& group, const DisplayListPatch& patch, const Sheet* sheet,
                  const BuiltinShaderParamValues* builtins, uint8_t* out)
{
    if (group.kind == Sheet::kTextureType)
        ResolveTexture(patch, sheet, builtins, out);
    else if (group.kind == Sheet::kBufferType)
        ResolveBuffer(patch, sheet, out);
    else
        ResolveValues(patch, group.kind, group.elementSize, sheet, builtins, out);
}

// Resolves every patch of a group into consecutive memory.
void ResolveGroup(const PatchGroup& group, const Sheet* sheet, const BuiltinShaderParamValues* builtins, uint8_t* out)
{
    for (const DisplayListPatch& patch : *group.patches)
    {
        ResolvePatch(group, patch, sheet, builtins, out);
        out += ElementsOf(group, patch) * group.elementSize;
    }
}

void AddCarriedPatch(GpuProgramPatchContext& context, int32_t group, const DisplayListPatch& patch)
{
    dynamic_array<DisplayListPatch>* lists[5] = {&context.floats, &context.vectors, &context.matrices,
                                                 &context.textures, &context.buffers};
    lists[group]->push_back(patch);
    if (group == 0)
        context.floatTotal += patch.count;
    else if (group == 1)
        context.vectorTotal += patch.count;
    else if (group == 2)
        context.matrixTotal += patch.count;
    else if (group == 3)
        context.texturePatchCount += 1;
    else
        context.bufferPatchCount += 1;
}
} // namespace

// ---- DisplayListData ----------------------------------------------------------------------------

DisplayListData::DisplayListData(const void* bytes, uint32_t size, const RecordingContext& recording)
    : m_Patches(recording.patches)
{
    m_Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (const DisplayListPatch& patch : m_Patches.floats)
        m_FloatTotal += uint64_t(std::max(patch.count, 0));
    for (const DisplayListPatch& patch : m_Patches.vectors)
        m_VectorTotal += uint64_t(std::max(patch.count, 0));
    for (const DisplayListPatch& patch : m_Patches.matrices)
        m_MatrixTotal += uint64_t(std::max(patch.count, 0));
}

void DisplayListData::WritePatchValues(CommandStreamBuffer& stream, const ShaderPropertySheet* properties,
                                       RecordingContext* carryInto) const
{
    PatchGroup groups[5];
    uint32_t sizes[5];
    GetGroups(m_Patches, groups, sizes);
    const BuiltinShaderParamValues* builtins = CurrentBuiltinValues();
    for (int32_t g = 0; g < 5; ++g)
    {
        if (groups[g].patches->empty())
            continue;
        auto* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(sizes[g], 4));
        ResolveGroup(groups[g], properties, builtins, out);
        if (carryInto == nullptr)
            continue;
        // The recording stream grows: positions, not addresses, outlive the next reservation.
        int32_t at = int32_t(out - static_cast<uint8_t*>(stream.GetBuffer()));
        for (const DisplayListPatch& patch : *groups[g].patches)
        {
            DisplayListPatch carried = patch;
            carried.targetOffset = at;
            AddCarriedPatch(carryInto->patches, g, carried);
            at += int32_t(ElementsOf(groups[g], patch) * groups[g].elementSize);
        }
    }
}

void DisplayListData::ReadPatchValues(CommandStreamBuffer& stream)
{
    PatchGroup groups[5];
    uint32_t sizes[5];
    GetGroups(m_Patches, groups, sizes);
    for (int32_t g = 0; g < 5; ++g)
    {
        if (groups[g].patches->empty())
            continue;
        const auto* in = static_cast<const uint8_t*>(stream.GetReadDataPointer(sizes[g], 4));
        for (const DisplayListPatch& patch : *groups[g].patches)
        {
            const uint32_t size = ElementsOf(groups[g], patch) * groups[g].elementSize;
            std::memcpy(m_Bytes.data() + patch.targetOffset, in, size);
            in += size;
        }
    }
}

void DisplayListData::PatchInPlace(const ShaderPropertySheet* properties)
{
    PatchGroup groups[5];
    uint32_t sizes[5];
    GetGroups(m_Patches, groups, sizes);
    const BuiltinShaderParamValues* builtins = CurrentBuiltinValues();
    for (const PatchGroup& group : groups)
    {
        for (const DisplayListPatch& patch : *group.patches)
            ResolvePatch(group, patch, properties, builtins, m_Bytes.data() + patch.targetOffset);
    }
}

// ---- ThreadedDisplayList ------------------------------------------------------------------------

ThreadedDisplayList* ThreadedDisplayList::Create(uint64_t clientId, const void* bytes, uint32_t size,
                                                 const RecordingContext& recording)
{
    void* memory = LabeledNew(sizeof(ThreadedDisplayList), kMemGfxDevice, 16, __FILE__, __LINE__);
    return new (memory) ThreadedDisplayList(clientId, bytes, size, recording);
}

ThreadedDisplayList::ThreadedDisplayList(uint64_t clientId, const void* bytes, uint32_t size,
                                         const RecordingContext& recording)
    : data(bytes, size, recording), m_ClientId(clientId)
{
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* child : children)
        child->Release();
    // No call of the list is pending any more: whatever its commands read may go.
    for (const KeptRelease& kept : keptReleases)
        kept.object->Release(LabelOfKept(kept.kind));
}

MemLabelIdentifier ThreadedDisplayList::LabelOfKept(KeptKind kind)
{
    switch (kind)
    {
        case kKeptMeshData: return kMemVertexData;
        case kKeptTextureData: return kMemTexture;
        default: return kMemTempJobAlloc;
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    GfxDeviceClient* client = GfxDeviceClient::FindLiveClient(m_ClientId);
    if (client == nullptr)
    {
        LogErrorMessage("GfxDevice: a display list was called after its device was destroyed");
        return;
    }
    client->CallDisplayList(*this, properties);
}
