#pragma once
// The procedural-texture kit: a package holds named graphs of generator and filter nodes with
// typed inputs and named outputs. The linker merges compiled packages (assemblies), composes new
// outputs from channels of existing ones, fixes inputs and keeps only the selected outputs in its
// linked data; the engine computes outputs of linked data at the size the graph's "$outputsize"
// input gives, on its own worker threads, and hands each encoded output to the caller.
//
//     SubstanceLinkerContext* lc; SubstanceLinkerHandle* lh;
//     SubstanceLinker::ContextInit(&lc, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
//     SubstanceLinker::HandleInit(lc, &lh);
//     substanceLinkerHandlePushAssemblyMemory(lh, bytes, size);
//     substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectOutput, outputId);
//     const void* linked; size_t linkedSize;
//     substanceLinkerHandleLink(lh, &linked, &linkedSize);   // valid until HandleOpA(lh)
//     SubstanceContext* ec; SubstanceEngine::ContextInit(&ec, &callbacks);
//     SubstanceHandle* h; substanceHandleInit(&h, ec, linked, linkedSize, nullptr);
//     SubstanceEngine::HandlePushOutputs(h, kSubstancePushIdentifiers, &outputId, 1, nullptr);
//     SubstanceEngine::HandleCompute(h, 0);                // callbacks.output gets the pixels
//
// Every call answers a SubstanceKitError: 0 is success. The kit uses nothing of the engine: it
// allocates node images and outputs through the caller's callbacks and runs its own threads.
//
// Assembly (version 1, little-endian; strings are a uint32 length and that many bytes):
//     "QPTA" magic (uint32 0x41545051), uint32 version, uint32 graph count, then per graph:
//     string name; uint32 input count, inputs; uint32 node count, nodes; uint32 output count, outputs.
//     input:  uint32 identifier, strings name, label, group, visibleIf; uint8 kind
//             (SubstanceInputKind), uint8 internal type, uint8 clamp, uint8 pad; uint32 default[4],
//             min[4], max[4] (float or int32 bits by type); float32 step; uint32 component label
//             count, strings; uint32 choice count, per choice int32 value and string text.
//     node:   uint16 type (proctex::NodeType), uint16 mode; uint32 ref count, uint32 node indices
//             (an earlier node, or 0xFFFFFFFF for none); uint32 param count, params of 20 bytes
//             (uint8 bound, uint8 component, uint16 pad, uint32 input index, float32 value,
//             scale, offset); uint32 stop count, stops of 5 float32 (position, RGBA).
//     output: uint32 identifier, string name, uint32 usage, uint32 node index, uint8 channel mode
//             (proctex::ChannelMode), uint8 kit format, uint16 pad.
// Linked data (version 1): "QPTL" magic (0x4C545051), uint32 version; uint32 input count, per
// input: uint32 identifier, uint8 internal type, uint8 clamp, uint8 visible, uint8 pad, uint32
// graph, uint32 default[4], min[4], max[4]; uint32 graph count, per graph: int32 size input,
// int32 fixed log2 size[2], int32 seed input, int32 fixed seed, uint32 node count and nodes as
// above (params index the linked inputs); uint32 output count, per output: uint32 identifier,
// uint32 usage, uint8 kit format, uint8 mip-map setting, uint8 levels flag, uint8 pad, uint32
// graph, four channel entries (uint32 node or 0xFFFFFFFF, uint8 node channel (0-3, 4 the constant
// 1, 5 the constant 0), uint8 pad[3], float32 low, high). Readers bound every count, index and
// offset and answer
// kSubstanceErrorCorruptData for anything out of place.
#include <cstddef>
#include <cstdint>

enum SubstanceKitError : int32_t
{
    kSubstanceSuccess = 0,
    kSubstanceErrorInvalidArgument = 1,
    kSubstanceErrorOutOfMemory = 2,
    kSubstanceErrorCorruptData = 3,
    kSubstanceErrorUnsupportedVersion = 4,
    kSubstanceErrorUnsupportedPlatform = 5,
    kSubstanceErrorUnknownIdentifier = 6,
    kSubstanceErrorNothingSelected = 7,
    kSubstanceErrorTypeMismatch = 8,
    kSubstanceErrorIndexOutOfRange = 9,
    kSubstanceErrorBusy = 10,
    kSubstanceErrorUnsupportedFormat = 11,
    kSubstanceErrorInvalidGraph = 12,
    kSubstanceErrorUnknownOperation = 13,
    kSubstanceErrorMixedGraphs = 14,
    kSubstanceErrorMisaligned = 15,
};

// The text of an error code ("unknown error" for codes outside the enumeration).
const char* SubstanceKitErrorText(int32_t error);

constexpr uint32_t kSubstanceLinkerApiVersion = 0x10001;
constexpr uint32_t kSubstanceLinkerPlatform = 27;
constexpr uint32_t kSubstanceLinkerCallbackCollision = 4;
constexpr int32_t kSubstanceSelectOutput = 1;
constexpr int32_t kSubstanceSelectReset = 2;
constexpr int32_t kSubstanceCreateOutputChannels = 2;
constexpr uint32_t kSubstancePushIdentifiers = 2;
constexpr uint32_t kSubstanceHint = 0x800;

// Kit pixel formats of outputs.
enum SubstanceKitFormat : int32_t
{
    kSubstanceFormatRGBA8 = 0,
    kSubstanceFormatDXT1 = 1,
    kSubstanceFormatPVRTC4 = 7,
    kSubstanceFormatUnsupported11 = 11,
    kSubstanceFormatDXT5 = 17,
};

// Internal value types of inputs.
enum SubstanceInputType : int32_t
{
    kSubstanceInputFloat = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInt = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInt2 = 8,
    kSubstanceInputInt3 = 9,
    kSubstanceInputInt4 = 10,
};

// How a package's text declares an input; several kinds share one internal type.
enum SubstanceInputKind : uint8_t
{
    kSubstanceKindBool,
    kSubstanceKindFloat,
    kSubstanceKindFloat2,
    kSubstanceKindFloat3,
    kSubstanceKindFloat4,
    kSubstanceKindInt,
    kSubstanceKindInt2,
    kSubstanceKindInt3,
    kSubstanceKindInt4,
    kSubstanceKindColor3,
    kSubstanceKindColor4,
    kSubstanceKindEnum,
    kSubstanceKindImage,
    kSubstanceKindCount
};

// Output usages, stored as the output's type.
enum SubstanceOutputUsage : uint32_t
{
    kSubstanceUsageDiffuse = 1,
    kSubstanceUsageNormal = 2,
    kSubstanceUsageHeight = 3,
    kSubstanceUsageEmissive = 4,
    kSubstanceUsageSpecular = 5,
    kSubstanceUsageOpacity = 6,
    kSubstanceUsageRoughness = 7,
    kSubstanceUsageMetallic = 8,
    kSubstanceUsageOcclusion = 9,
};

// ---- Linker ------------------------------------------------------------------------------------

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;

// Called when an identifier of a pushed assembly collides with one already in the handle and is
// replaced: kind 0 an output, 1 an input.
typedef void (*SubstanceLinkerCollisionCallback)(void* userData, uint32_t kind, uint32_t previousId, uint32_t newId);

// One channel of a composed output: channel sourceChannel (0-3) of output sourceOutput; with the
// levels flag of the output set, the value v becomes low + (high - low) * v.
struct SubstanceLinkerChannel
{
    uint32_t sourceOutput;
    int32_t sourceChannel;
    float low;
    float high;
};

namespace SubstanceLinker
{
int32_t ContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t platform);
// which: kSubstanceLinkerCallbackCollision with a SubstanceLinkerCollisionCallback.
int32_t ContextSetCallback(SubstanceLinkerContext* context, uint32_t which, void* callback);
// The first argument of the callbacks.
int32_t ContextSetUserData(SubstanceLinkerContext* context, void* userData);
int32_t ContextRelease(SubstanceLinkerContext* context);
int32_t HandleInit(SubstanceLinkerContext* context, SubstanceLinkerHandle** handle);
// A new output in kit format `format` built from four channel entries (red, green, blue, alpha);
// mode must be kSubstanceCreateOutputChannels. mipmaps: 0 one level, otherwise the full chain.
int32_t HandleCreateOutput(SubstanceLinkerHandle* handle, int32_t format, int32_t mipmaps, int32_t mode,
                           const SubstanceLinkerChannel channels[4], int32_t levels, uint32_t* outputId);
// Fixes an input's value at link time: the value is folded into the graph and the input leaves
// the linked inputs. Float inputs take the integers converted to float.
int32_t HandleOpD(SubstanceLinkerHandle* handle, uint32_t inputId, const int32_t value[4]);
// Releases the handle and its linked data.
int32_t HandleOpA(SubstanceLinkerHandle* handle);
} // namespace SubstanceLinker

int32_t substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size);
// mode kSubstanceSelectReset empties the selection (identifier unused); kSubstanceSelectOutput
// adds the output with that identifier.
int32_t substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int32_t mode, uint32_t outputId);
int32_t substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** data, size_t* size);

// ---- Engine ------------------------------------------------------------------------------------

struct SubstanceContext;
struct SubstanceHandle;

// One computed output. The pixels (every mip level, largest first) come from the allocate
// callback and belong to the receiver.
struct SubstanceOutputData
{
    uint32_t outputId;
    uint32_t usage;
    // bits 0-15 width, 16-31 height, 32-39 kit format, 40-47 0, 48-55 mip level count.
    uint64_t descriptor;
    void* pixels;
    size_t size;
};

struct SubstanceEngineCallbacks
{
    void* userData;
    void* (*allocate)(void* userData, size_t size, size_t alignment);
    void (*release)(void* userData, void* block);
    void (*output)(void* userData, SubstanceHandle* handle, const SubstanceOutputData* output);
};

// An image input's value (internal type 5): RGBA, 8 bits a channel, top row first.
struct SubstanceImageDesc
{
    int32_t width;
    int32_t height;
    const uint8_t* pixels;
    size_t rowBytes;
};

// An input as the engine sees it: value bits as floats or int32 by type.
struct SubstanceInputDesc
{
    uint32_t identifier;
    int32_t type;
    union
    {
        float f[4];
        int32_t i[4];
    } defaultValue;
};

constexpr size_t kSubstanceResourcesSize = 112;

namespace SubstanceEngine
{
int32_t ContextInit(SubstanceContext** context, const SubstanceEngineCallbacks* callbacks);
// Refused (busy) while a handle of the context exists.
int32_t ContextRelease(SubstanceContext* context);
int32_t HandleOpD(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc);
// flags 0 sets the value (4 floats, 4 int32 or a SubstanceImageDesc by type), kSubstanceHint
// announces a change without value. The type must be the input's.
int32_t HandleOpC(SubstanceHandle* handle, uint32_t flags, uint32_t index, int32_t type, const void* value,
                  void* userData);
int32_t HandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* outputIds, uint32_t count,
                          void* userData);
int32_t HandleCompute(SubstanceHandle* handle, uint32_t flags);
// Drops the queued outputs.
int32_t HandleOpA(SubstanceHandle* handle);
// Bytes 4-35: one byte per processor slot, 1 do not use, else use; bytes 72-79: the memory budget
// for cached node images (uint64, 0 no limit, 1 keep nothing).
int32_t HandleOpB(SubstanceHandle* handle, uint32_t flags, const void* resources, const void* second,
                  uint32_t reserved);
int32_t HandleRelease(SubstanceHandle* handle);
// Nodes evaluated by the handle's computations so far (cached images reused are not counted).
int32_t HandleNodeEvaluations(SubstanceHandle* handle, uint64_t* count);
} // namespace SubstanceEngine

// A render handle on linked data (8-byte aligned); the data is copied. extra must be null.
int32_t substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* data, size_t size,
                            const void* extra);
