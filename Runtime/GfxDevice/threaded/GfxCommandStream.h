#pragma once
// The device command stream: the byte protocol through which the device client's calls reach
// the render thread that owns the real device. A command is a 32-bit identifier followed by its
// fields, each written as one reservation of the stream (CommandStreamBuffer); the reader makes
// the same reservations in the same order, so both sides wrap the ring at the same points.
//
//     // client (main thread)                         // worker (render thread)
//     stream.WriteValueType<uint32_t>(kGfxCmdSetViewport);  uint32_t id = stream.ReadValueType<uint32_t>();
//     stream.WriteValueType(rect);                           device.SetViewport(stream.ReadValueType<RectInt>());
//
// Bulk data (texture uploads, buffer contents, names) travels in one of three forms chosen by
// WriteGfxPayload and recomputed by ReadGfxPayload from the same fixed fields: by pointer (the
// caller keeps the memory valid until the worker used it), inline (at most half the ring, or
// whenever the stream is not a ring), or streamed in 4096-byte chunks each followed by the marker
// 1234, so that a payload larger than the ring passes through it piecewise.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Command identifiers. Both sides depend on these numbers; unlisted numbers are never written.
enum GfxCommand : uint32_t
{
    kGfxCmdInvalidateState = 10001,
    kGfxCmdSetMaxBufferedFrames = 10003,
    kGfxCmdClear = 10004,
    kGfxCmdSetUserBackfaceMode = 10005,
    kGfxCmdSetForceCullMode = 10006,
    kGfxCmdSetInvertProjectionMatrix = 10007,
    kGfxCmdBlendBarrier = 10008,
    kGfxCmdCreateBlendState = 10009,
    kGfxCmdCreateDepthState = 10010,
    kGfxCmdCreateStencilState = 10011,
    kGfxCmdCreateRasterState = 10012,
    kGfxCmdSetBlendState = 10013,
    kGfxCmdSetDepthState = 10014,
    kGfxCmdSetStencilState = 10015,
    kGfxCmdSetRasterState = 10016,
    kGfxCmdSetSRGBWrite = 10017,
    kGfxCmdSetWorldMatrix = 10018,
    kGfxCmdSetViewMatrix = 10019,
    kGfxCmdSetProjectionMatrix = 10020,
    kGfxCmdUpdateViewProjectionMatrix = 10021,
    kGfxCmdSetOddNegativeScale = 10026,
    kGfxCmdSetViewport = 10027,
    kGfxCmdSetScissorRect = 10030,
    kGfxCmdDisableScissor = 10031,
    kGfxCmdSetTextures = 10032,
    kGfxCmdSetTextureParams = 10033,
    kGfxCmdSetShadersMainThread = 10036,
    kGfxCmdDestroySubProgram = 10037,
    kGfxCmdUpdateConstantBuffer = 10038,
    kGfxCmdSetShaderPropertiesCopied = 10034,
    kGfxCmdSetShaderPropertiesShared = 10035,
    kGfxCmdEndAllGeometryJobs = 10040,
    kGfxCmdEndGeometryJob = 10041,
    kGfxCmdScheduleGeometryJobs = 10042,
    kGfxCmdBeginDynamicBatching = 10045,
    kGfxCmdDynamicBatchMesh = 10046,
    kGfxCmdEndDynamicBatching = 10047,
    kGfxCmdAddSetPassCallStat = 10048,
    kGfxCmdReleaseSharedMeshData = 10049,
    kGfxCmdReleaseSharedTextureData = 10050,
    kGfxCmdReleaseThreadSharedObject = 10051,
    kGfxCmdCreateGPUSkinPoseBuffer = 10052,
    kGfxCmdDeleteGPUSkinPoseBuffer = 10053,
    kGfxCmdUpdateSkinPoseBuffer = 10054,
    kGfxCmdSkinOnGPU = 10055,
    kGfxCmdCreateColorRenderSurfacePlatform = 10056,
    kGfxCmdCreateDepthRenderSurfacePlatform = 10057,
    kGfxCmdAliasSurfaceTexture = 10058,
    kGfxCmdDestroyRenderSurfacePlatform = 10059,
    kGfxCmdResolveColorSurface = 10062,
    kGfxCmdResolveDepthIntoTexture = 10063,
    kGfxCmdSetBackBufferColorDepthSurface = 10064,
    kGfxCmdDiscardContents = 10060,
    kGfxCmdSetRenderTargets = 10061,
    kGfxCmdSetRenderSurfaceFlags = 10065,
    kGfxCmdGenerateMips = 10066,
    kGfxCmdRegisterNativeTexture = 10067,
    kGfxCmdUnregisterNativeTexture = 10068,
    kGfxCmdUploadTexture2D = 10069,
    kGfxCmdUploadTextureSubData2D = 10070,
    kGfxCmdUploadTextureCube = 10071,
    kGfxCmdUploadTexture3D = 10072,
    kGfxCmdUploadTexture2DArray = 10073,
    kGfxCmdUploadTextureCubeArray = 10074,
    kGfxCmdDeleteTexture = 10075,
    kGfxCmdCreateSparseTexture = 10076,
    kGfxCmdUploadSparseTextureTile = 10077,
    kGfxCmdCopyTexture = 10078,
    kGfxCmdCopyTextureElement = 10079,
    kGfxCmdCopyTextureRegion = 10080,
    kGfxCmdBeginFrame = 10081,
    kGfxCmdEndFrame = 10082,
    kGfxCmdPresentFrame = 10083,
    kGfxCmdFlushCommands = 10085,
    kGfxCmdFinishCommands = 10086,
    kGfxCmdInsertCPUFence = 10087,
    kGfxCmdImmediateVertex = 10088,
    kGfxCmdImmediateNormal = 10089,
    kGfxCmdImmediateColor = 10090,
    kGfxCmdImmediateTexCoordAll = 10091,
    kGfxCmdImmediateTexCoord = 10092,
    kGfxCmdImmediateBegin = 10093,
    kGfxCmdImmediateEnd = 10094,
    kGfxCmdCaptureScreenshot = 10095,
    kGfxCmdReadbackImage = 10096,
    kGfxCmdGrabIntoRenderTexture = 10097,
    kGfxCmdSetActiveContext = 10098,
    kGfxCmdResetFrameStats = 10099,
    kGfxCmdBeginFrameStats = 10100,
    kGfxCmdEndFrameStats = 10101,
    kGfxCmdSaveStats = 10102,
    kGfxCmdRestoreStats = 10103,
    kGfxCmdSynchronizeStats = 10104,
    kGfxCmdSetGlobalDepthBias = 10105,
    kGfxCmdSetWireframe = 10107,
    kGfxCmdQuit = 10108,
    kGfxCmdCreateIndexBuffer = 10109,
    kGfxCmdCreateVertexBuffer = 10110,
    kGfxCmdDeleteBuffer = 10111,
    kGfxCmdUpdateBuffer = 10112,
    kGfxCmdEndBufferWrite = 10113,
    kGfxCmdDrawBuffers = 10115,
    kGfxCmdDynamicVBOChunk = 10116,
    kGfxCmdDynamicVBODraw = 10117,
    kGfxCmdDynamicVBONewFrame = 10118,
    kGfxCmdCallDisplayList = 10119,
    kGfxCmdEndDisplayList = 10120,
    kGfxCmdAllocRenderSurface = 10127,
    kGfxCmdAliasRenderSurface = 10128,
    kGfxCmdDeallocRenderSurface = 10129,
    kGfxCmdReleaseThreadOwnership = 10130,
    kGfxCmdAcquireThreadOwnership = 10131,
    kGfxCmdInvokePluginRenderCallbacks = 10141,
    kGfxCmdIssuePluginEvent = 10142,
    kGfxCmdSetComputeBufferData = 10143,
    kGfxCmdGetComputeBufferData = 10144,
    kGfxCmdSetComputeBufferCounterValue = 10145,
    kGfxCmdCopyComputeBufferCount = 10146,
    kGfxCmdSetRandomWriteTargetTexture = 10147,
    kGfxCmdSetRandomWriteTargetBuffer = 10148,
    kGfxCmdClearRandomWriteTargets = 10149,
    kGfxCmdCompileComputeProgram = 10150,
    kGfxCmdDestroyComputeProgram = 10151,
    kGfxCmdResolveComputeProgramResources = 10152,
    kGfxCmdCreateComputeConstantBuffers = 10153,
    kGfxCmdDestroyComputeConstantBuffers = 10154,
    kGfxCmdCreateComputeBuffer = 10155,
    kGfxCmdDestroyComputeBuffer = 10156,
    kGfxCmdUpdateComputeConstantBuffers = 10157,
    kGfxCmdBeginComputeEncoding = 10158,
    kGfxCmdUpdateComputeResources = 10159,
    kGfxCmdDispatchComputeProgram = 10160,
    kGfxCmdDispatchComputeProgramIndirect = 10161,
    kGfxCmdDrawNullGeometry = 10162,
    kGfxCmdDrawNullGeometryIndirect = 10163,
    kGfxCmdDrawIndexedNullGeometry = 10164,
    kGfxCmdDrawIndexedNullGeometryIndirect = 10165,
    kGfxCmdDestroyGpuProgram = 10167,
    kGfxCmdSetStereoTarget = 10168,
    kGfxCmdSetSinglePassStereo = 10169,
    kGfxCmdSendVRDeviceEvent = 10170,
    kGfxCmdProgramRequests = 10173,
    kGfxCmdSetTextureName = 10174,
    kGfxCmdSetRenderSurfaceName = 10175,
    kGfxCmdSetBufferName = 10176,
    kGfxCmdSetGpuProgramName = 10177,
    kGfxCmdSetActiveDisplay = 10178,
    kGfxCmdAsyncResourceUpload = 10179,
    kGfxCmdSyncAsyncResourceUpload = 10180,
};

// The first and one past the last identifier the worker can handle at all.
enum : uint32_t
{
    kGfxCmdFirst = 10001,
    kGfxCmdEnd = 10181,
    // The marker after each chunk of a streamed payload.
    kGfxStreamChunkMarker = 1234,
    kGfxStreamChunkSize = 4096,
};

// The payload form the writer takes and the reader expects for n bytes. forceInline: the stream
// is being recorded for later (a display list), or the command always travels inline.
enum GfxPayloadForm : int32_t
{
    kGfxPayloadByPointer = 0,
    kGfxPayloadInline = 1,
    kGfxPayloadStreamed = 2,
};
GfxPayloadForm ChooseGfxPayloadForm(const CommandStreamBuffer& stream, uint64_t size, bool byPointer, bool forceInline);

// Writes one payload in the chosen form, publishing as the form requires.
void WriteGfxPayload(CommandStreamBuffer& stream, const void* data, uint32_t size, bool byPointer,
                     bool forceInline = false);
// Reads it back: a pointer to the caller's memory, into the stream, or into scratch (streamed).
// Consumed bytes are released to the writer before an inline payload and chunk by chunk while
// streaming, so a payload never needs more than half the ring.
const void* ReadGfxPayload(CommandStreamBuffer& stream, uint32_t size, bool byPointer, bool forceInline,
                           std::vector<uint8_t>& scratch);

// Fixed blocks of the commands that carry more than one field, written and read whole (each is
// one reservation, so it never splits at the end of the ring).
// 10042's job descriptions travel as the engine's records, buffers naming the client's wrappers.
static_assert(sizeof(GeometryJobInstruction) == 48);

// 10045: the batch's shape; the channel mask by value (hasMask 0: none was given).
struct GfxCmdBeginBatchBlock
{
    uint32_t hasMask;
    uint32_t mask;
    uint32_t availableChannels;
    uint32_t stride;
    int32_t vertexFormat;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
};
static_assert(sizeof(GfxCmdBeginBatchBlock) == 32);

// 10046: one mesh; its vertex range (vertexCount * stride bytes) and its indices (indexCount 16-bit
// values) follow as two payloads, copied, since the caller's memory is not kept for the render
// thread. The worker reads the copy as the mesh's vertices from firstVertex on.
struct GfxCmdBatchMeshBlock
{
    float matrix[16];
    uint32_t stride;
    VertexChannelsInfo channels;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t transformFlags;
    uint32_t hasVertices;
    uint32_t hasIndices;
};
static_assert(sizeof(GfxCmdBatchMeshBlock) == 124);

struct GfxCmdClearBlock
{
    uint32_t flags;
    float color[4];
    float depth;
    uint32_t stencil;
};
static_assert(sizeof(GfxCmdClearBlock) == 28);

struct GfxCmdTextureParamsBlock
{
    uint32_t texture;
    int32_t dimension;
    int32_t filter;
    int32_t wrap;
    int32_t anisoLevel;
    float mipBias;
    uint8_t hasMips;
    uint8_t padding[3];
    int32_t colorSpace;
    int32_t depthCompareMode;
};
static_assert(sizeof(GfxCmdTextureParamsBlock) == 36);

struct GfxCmdShadersBlock
{
    const void* programs[6];
    const void* parameters[6];
};
static_assert(sizeof(GfxCmdShadersBlock) == 96);

struct GfxCmdConstantBufferBlock
{
    int32_t bufferID;
    uint32_t padding;
    uint64_t size;
    uint8_t hasData;
    uint8_t padding2[7];
};
static_assert(sizeof(GfxCmdConstantBufferBlock) == 24);

struct GfxCmdSurfaceFlagsBlock
{
    void* surface;
    uint32_t setBits;
    uint32_t keepMask;
};

// Texture uploads: the 32-bit fields in the operation's order, then the by-pointer flag word.
struct GfxCmdUploadBlock
{
    uint32_t words[10];
};

struct GfxCmdUploadArrayBlock
{
    uint32_t texture;
    uint32_t padding;
    uint64_t elementSize;
    uint32_t words[8];
};

struct GfxCmdPresentBlock
{
    uint16_t flags; // bit 0: signal the present semaphore; bit 1: present on the device only
    uint16_t zero;
    uint32_t presentCount;
};

struct GfxCmdBufferUpdateBlock
{
    void* buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(GfxCmdBufferUpdateBlock) == 32);

struct GfxCmdBufferWriteBlock
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxCmdBufferWriteBlock) == 24);

struct GfxCmdDrawBuffersBlock
{
    void* indexBuffer;
    uint32_t streamCount;
    uint32_t rangeCount;
    void* declaration;
    uint32_t flags;
    uint32_t padding;
};
static_assert(sizeof(GfxCmdDrawBuffersBlock) == 32);

// A released chunk of the threaded DynamicVBO: its stride, counts and topology, then the handle;
// the vertex bytes and index bytes follow streamed.
struct GfxCmdDynamicChunkBlock
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t topology;
    DynamicVBOChunkHandle handle;
};
static_assert(sizeof(GfxCmdDynamicChunkBlock) == 40);

// A draw of such a chunk; rangeCount draw ranges of 20 bytes follow (none: the whole chunk).
struct GfxCmdDynamicDrawBlock
{
    uint32_t wantedChannels;
    uint32_t availableChannels;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle handle;
    uint32_t rangeCount;
    uint32_t padding;
};
static_assert(sizeof(GfxCmdDynamicDrawBlock) == 48);

// GPU skinning: the skinning record (its buffer first), the destination, pose and source
// wrappers, the counts and the last-pass flag.
struct GfxCmdSkinBlock
{
    GfxBuffer* skinBuffer;
    uint32_t sourceStride;
    uint32_t padding;
    GfxBuffer* destination;
    void* poseBuffer;
    GfxBuffer* source;
    uint32_t vertexCount;
    uint32_t bonesPerVertex;
    uint32_t channelFlags;
    uint8_t lastThisFrame;
    uint8_t padding2[3];
};
static_assert(sizeof(GfxCmdSkinBlock) == 56);

struct GfxCmdNativeTextureBlock
{
    uint32_t texture;
    uint32_t padding;
    intptr_t nativeTexture;
    int32_t dimension;
    uint32_t padding2;
};
static_assert(sizeof(GfxCmdNativeTextureBlock) == 24);

struct GfxCmdSyncUploadBlock
{
    uint64_t request;
    uint64_t bufferSize;
};

// Synchronous read-backs: the arguments, then where the worker writes the answer.
struct GfxCmdSparseTextureBlock
{
    uint32_t words[6];
    int32_t* tileSize;
};
static_assert(sizeof(GfxCmdSparseTextureBlock) == 32);

struct GfxCmdScreenshotBlock
{
    int32_t left, bottom, width, height;
    uint8_t* destination;
    bool* result;
};
static_assert(sizeof(GfxCmdScreenshotBlock) == 32);

struct GfxCmdReadbackBlock
{
    void* image;
    int32_t words[6];
    bool* result;
};
static_assert(sizeof(GfxCmdReadbackBlock) == 40);

// The program record and the caller's resources record, then three words and a byte unused here.
struct GfxCmdResolveComputeBlock
{
    void* program;
    void* resources;
    uint64_t reserved[2] = {};
    uint8_t update = 0;
    uint8_t padding[7] = {};
};
static_assert(sizeof(GfxCmdResolveComputeBlock) == 40);

// A VR device event: the code, then the data word at its full width.
struct GfxCmdVREventBlock
{
    int32_t code;
    uint32_t padding;
    int64_t data;
};
static_assert(sizeof(GfxCmdVREventBlock) == 16);

struct GfxCmdGrabBlock
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};

struct GfxCmdNamedObjectBlock
{
    const void* object;
    uint32_t size;
    uint32_t padding;
};

// A ring's two sides must not wait on each other while holding unpublished work: before the
// writer blocks on a full ring it publishes what it wrote, and before the reader blocks on an
// empty one it releases what it read. The hooks act on the stream the calling thread registered.
void InstallGfxStreamWaitHooks(CommandStreamBuffer& stream);
// Set before every command: inline, since it is paid per call on the recording thread.
inline thread_local CommandStreamBuffer* t_GfxStreamWriterOfThisThread = nullptr;
inline void SetGfxStreamWriterOfThisThread(CommandStreamBuffer* stream)
{
    t_GfxStreamWriterOfThisThread = stream;
}
void SetGfxStreamReaderOfThisThread(CommandStreamBuffer* stream);

// Names travel as n = length + 1 in the command's fixed block, then n bytes (the text and its
// terminating zero) rounded up to 4. A null name is sent as the empty text.
uint32_t GfxNameSize(const char* name);
void WriteGfxNameData(CommandStreamBuffer& stream, const char* name, uint32_t size);
const char* ReadGfxNameData(CommandStreamBuffer& stream, uint32_t size);
