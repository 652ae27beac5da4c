#pragma once
// Labelled memory: every native block is allocated and freed with a memory label that says
// what the memory is for and which allocator serves it. Free with the label you allocated with.
//
//     char* buffer = static_cast<char*>(LabeledMalloc(256, 16, kMemString, 0, "", 0));
//     ...
//     LabeledFree(buffer, kMemString);
//
// Labels 0-126 are built in; a label above 126 is a custom label ("Custom" in messages).

#include <cstddef>
#include <cstdint>

typedef int32_t MemLabelIdentifier;

enum : MemLabelIdentifier
{
    kMemTempLabels = 0,
    kMemTempAlloc = 1,
    kMemTempJobAlloc = 2,
    kMemTempOverflow = 3,
    kMemRegularLabels = 4,
    kMemDefault = 5,
    kMemPermanent = 6,
    kMemLog = 7,
    kMemNewDelete = 8,
    kMemMallocFree = 9,
    kMemThread = 10,
    kMemPVS = 11,
    kMemManager = 12,
    kMemDynamicGeometry = 13,
    kMemVertexData = 14,
    kMemImmediateGeometry = 15,
    kMemGeometry = 16,
    kMemBatchedGeometry = 17,
    kMemParticles = 18,
    kMemTexture = 19,
    kMemShader = 20,
    kMemMaterial = 21,
    kMemTextureCache = 22,
    kMemGfxDevice = 23,
    kMemGfxThread = 24,
    kMemAnimation = 25,
    kMemAudio = 26,
    kMemAudioData = 27,
    kMemAudioProcessing = 28,
    kMemAudioTemp = 29,
    kMemFMOD = 30,
    kMemFMODStream = 31,
    kMemFMODSample = 32,
    kMemFMODExtraDSP = 33,
    kMemFont = 34,
    kMemPhysics = 35,
    kMemPhysics2D = 36,
    kMemSerialization = 37,
    kMemInput = 38,
    kMemIO = 39,
    kMemIO2 = 40,
    kMemThreadStack = 41,
    kMemJobScheduler = 42,
    kMemTextAsset = 43,
    kMemGarbageCollector = 44,
    kMemGLib = 45,
    kMemGLibImage = 46,
    kMemScriptRuntime = 47,
    kMemScriptRuntimeCode = 48,
    kMemScriptingNativeRuntime = 49,
    kMemBaseObject = 50,
    kMemResource = 51,
    kMemRenderer = 52,
    kMemTransform = 53,
    kMemFile = 54,
    kMemNetwork = 55,
    kMemWebCam = 56,
    kMemProfiler = 57,
    kMemMemoryProfiler = 58,
    kMemMemoryProfilerString = 59,
    kMemCulling = 60,
    kMemSkinning = 61,
    kMemTerrain = 62,
    kMemTerrainPhysics = 63,
    kMemShadow = 64,
    kMemSTL = 65,
    kMemString = 66,
    kMemStaticString = 67,
    kMemDynamicArray = 68,
    kMemUTF16String = 69,
    kMemUtility = 70,
    kMemCurl = 71,
    kMemPoolAlloc = 72,
    kMemAI = 73,
    kMemAssetServerCache = 74,
    kMemTypeTree = 75,
    kMemScriptManager = 76,
    kMemSubstance = 77,
    kMemSprites = 78,
    kMemGI = 79,
    kMemQnet = 80,
    kMemClusterRenderer = 81,
    kMemClusterInput = 82,
    kMemDirector = 83,
    kMemGPUMemory = 84,
    kMemCloudService = 85,
    kMemWebRequest = 86,
    kMemVR = 87,
    kMemSceneManager = 88,
    kMemLazyScriptCache = 89,
    kMemSpeech = 90,
    kMemManagedAttributeManager = 91,
    kMemTest = 92,
    kMemEditorGui = 93,
    kMemEditorUtility = 94,
    kMemVersionControl = 95,
    kMemUndoBuffer = 96,
    kMemUndo = 97,
    kMemAssetDatabase = 98,
    kMemAssetUsage = 99,
    kMemStreamingManager = 100,
    kMemPreviewImage = 101,
    kMemAssetImporter = 102,
    kMemRestService = 103,
    kMemFBXImporter = 104,
    kMemEditorGi = 105,
    kMemYaml = 106,
    kMemLicense = 107,
    kMemCADImporter = 108,
    kMemQuellinConnect = 109,
    kMemWebViewCallback = 110,
    kMemCollab = 111,
    kMemPSP2GXMBuffers = 112,
    kMemPSP2GXMVertexData = 113,
    kMemPS4ShaderUcode = 114,
    kMemWinRTTLS = 115,
    kMemXboxOneGpuMemory = 116,
    kMemWiiUMP4 = 117,
    kMemCafeOSDynLoad = 118,
    kMemInvalidAlloc = 119,
    kMemSketchUp = 120,
    kMemEditorMetric = 121,
    kMemSpatialMapping = 122,
    kMemGestureRecognition = 123,
    kMemHolographicPersistence = 124,
    kMemHolographicSharing = 125,
    kMemHolographicAnchors = 126,
    kMemLabelCount = 127,
};

// Allocation options: only bit 0 is examined.
enum : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // may fail: null without the out-of-memory report
};

// Name of a label for messages: "Custom" above 126.
const char* GetMemoryLabelName(MemLabelIdentifier label);

void* LabeledMalloc(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file,
                    int line);
void* LabeledRealloc(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                     const char* file, int line);
void LabeledFree(void* ptr, MemLabelIdentifier label);
void* LabeledNew(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line);
void LabeledDelete(void* ptr, MemLabelIdentifier label) noexcept;
