#pragma once
// ThreadedDisplayList: device calls recorded once by the device client (BeginRecording ..
// EndRecording) and played again by calling the list. The recorded bytes are ordinary command
// stream bytes ending with kGfxCmdEndDisplayList; the worker plays them as a nested stream.
//
//     client.BeginRecording();
//     client.SetShadersMainThread(shaders, material, &sheet);
//     client.DrawBuffers(...);
//     ThreadedDisplayList* list = nullptr;
//     client.EndRecording(&list, &sheet);   // runs the recording once
//     sheet.SetVector(colorName, green, 0);
//     list->Call(&sheet);                   // and again, with the sheet's values of now
//     list->Release();
//
// Program values are not frozen: every value the recording took from the second property sheet
// or from the device's built-in values is a patch, and each call writes the current values
// into the recorded bytes before they run (through the stream for a threaded client, in place
// otherwise). A property the call's sheet lacks gives zeros (matrices: identity). Calling a list
// whose client is gone logs an error.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

class CommandStreamBuffer;
class ShaderPropertySheet;

// What a recording collects besides its bytes: the five patch lists (floats, vectors, matrices,
// textures, buffers) the program value writer fills with the places that take each call's values.
struct RecordingContext
{
    GpuProgramPatchContext patches;
    void Clear() { patches = GpuProgramPatchContext(); }
};

// A list's recorded bytes and patches, copied out of the recording when it ends.
class DisplayListData
{
public:
    DisplayListData(const void* bytes, uint32_t size, const RecordingContext& recording);

    const uint8_t* GetBytes() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }
    const GpuProgramPatchContext& GetPatches() const { return m_Patches; }
    // Elements of all float, vector and matrix patches.
    uint64_t GetFloatTotal() const { return m_FloatTotal; }
    uint64_t GetVectorTotal() const { return m_VectorTotal; }
    uint64_t GetMatrixTotal() const { return m_MatrixTotal; }

    // The patch values of one call, resolved against the sheet: written after the call's list
    // pointer (client), read back into the recorded bytes (worker), or written straight into
    // them (a call played on the calling thread). Groups in the order floats, vectors,
    // matrices, textures, buffers; an empty group writes nothing. When carryInto is given (a
    // call recorded into another list), the values written become patches of that recording.
    void WritePatchValues(CommandStreamBuffer& stream, const ShaderPropertySheet* properties,
                          RecordingContext* carryInto) const;
    void ReadPatchValues(CommandStreamBuffer& stream);
    void PatchInPlace(const ShaderPropertySheet* properties);

private:
    dynamic_array<uint8_t> m_Bytes;
    GpuProgramPatchContext m_Patches;
    uint64_t m_FloatTotal = 0;
    uint64_t m_VectorTotal = 0;
    uint64_t m_MatrixTotal = 0;
};

class ThreadedDisplayList final : public GfxDisplayList
{
public:
    // Display lists nest at most this deep (the worker's nested streams).
    static constexpr int32_t kMaxNesting = 4;

    // Made by the client: one reference, allocated with kMemGfxDevice.
    static ThreadedDisplayList* Create(uint64_t clientId, const void* bytes, uint32_t size,
                                       const RecordingContext& recording);

    void Call(const ShaderPropertySheet* properties) override;

    DisplayListData data;
    // What the recording left: whether it bound shaders, the stages then active, the stencil
    // reference bits, and how deep the lists it calls nest (itself included).
    bool hasShaderState = false;
    bool stageActive[kShaderStageCount] = {};
    uint32_t stencilRefBits = 0;
    int32_t nesting = 1;
    // The lists this one calls: it holds a reference to each while it lives.
    std::vector<ThreadedDisplayList*> children;

    // What the recording released (ReleaseSharedMeshData, ReleaseSharedTextureData,
    // ReleaseThreadSharedObject): the list keeps the caller's reference until it is freed, as the
    // device would have kept it until the commands before the release ran, so that every call of
    // the list finds what its commands read. Freed with the label the device's release uses. A
    // list kept for frames keeps them for as long (job-temporary records then outlive their frame).
    enum KeptKind : uint8_t
    {
        kKeptMeshData,
        kKeptTextureData,
        kKeptThreadSharedObject,
    };
    struct KeptRelease
    {
        ThreadSharedObject* object;
        KeptKind kind;
    };
    std::vector<KeptRelease> keptReleases;
    static MemLabelIdentifier LabelOfKept(KeptKind kind);

private:
    ThreadedDisplayList(uint64_t clientId, const void* bytes, uint32_t size, const RecordingContext& recording);
    ~ThreadedDisplayList() override;

    uint64_t m_ClientId;
};
