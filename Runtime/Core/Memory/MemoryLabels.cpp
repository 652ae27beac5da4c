#include "Runtime/Core/Memory/MemoryLabels.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
const char* const kLabelNames[kMemLabelCount] = {"TempLabels",
                                                 "TempAlloc",
                                                 "TempJobAlloc",
                                                 "TempOverflow",
                                                 "RegularLabels",
                                                 "Default",
                                                 "Permanent",
                                                 "Log",
                                                 "NewDelete",
                                                 "MallocFree",
                                                 "Thread",
                                                 "PVS",
                                                 "Manager",
                                                 "DynamicGeometry",
                                                 "VertexData",
                                                 "ImmediateGeometry",
                                                 "Geometry",
                                                 "BatchedGeometry",
                                                 "Particles",
                                                 "Texture",
                                                 "Shader",
                                                 "Material",
                                                 "TextureCache",
                                                 "GfxDevice",
                                                 "GfxThread",
                                                 "Animation",
                                                 "Audio",
                                                 "AudioData",
                                                 "AudioProcessing",
                                                 "AudioTemp",
                                                 "FMOD",
                                                 "FMODStream",
                                                 "FMODSample",
                                                 "FMODExtraDSP",
                                                 "Font",
                                                 "Physics",
                                                 "Physics2D",
                                                 "Serialization",
                                                 "Input",
                                                 "IO",
                                                 "IO2",
                                                 "ThreadStack",
                                                 "JobScheduler",
                                                 "TextAsset",
                                                 "GarbageCollector",
                                                 "GLib",
                                                 "GLibImage",
                                                 "ScriptRuntime",
                                                 "ScriptRuntimeCode",
                                                 "ScriptingNativeRuntime",
                                                 "BaseObject",
                                                 "Resource",
                                                 "Renderer",
                                                 "Transform",
                                                 "File",
                                                 "Network",
                                                 "WebCam",
                                                 "Profiler",
                                                 "MemoryProfiler",
                                                 "MemoryProfilerString",
                                                 "Culling",
                                                 "Skinning",
                                                 "Terrain",
                                                 "TerrainPhysics",
                                                 "Shadow",
                                                 "STL",
                                                 "String",
                                                 "StaticString",
                                                 "DynamicArray",
                                                 "UTF16String",
                                                 "Utility",
                                                 "Curl",
                                                 "PoolAlloc",
                                                 "AI",
                                                 "AssetServerCache",
                                                 "TypeTree",
                                                 "ScriptManager",
                                                 "Substance",
                                                 "Sprites",
                                                 "GI",
                                                 "Qnet",
                                                 "ClusterRenderer",
                                                 "ClusterInput",
                                                 "Director",
                                                 "GPUMemory",
                                                 "CloudService",
                                                 "WebRequest",
                                                 "VR",
                                                 "SceneManager",
                                                 "LazyScriptCache",
                                                 "Speech",
                                                 "ManagedAttributeManager",
                                                 "Test",
                                                 "EditorGui",
                                                 "EditorUtility",
                                                 "VersionControl",
                                                 "UndoBuffer",
                                                 "Undo",
                                                 "AssetDatabase",
                                                 "AssetUsage",
                                                 "StreamingManager",
                                                 "PreviewImage",
                                                 "AssetImporter",
                                                 "RestService",
                                                 "FBXImporter",
                                                 "EditorGi",
                                                 "Yaml",
                                                 "License",
                                                 "CADImporter",
                                                 "QuellinConnect",
                                                 "WebViewCallback",
                                                 "Collab",
                                                 "PSP2GXMBuffers",
                                                 "PSP2GXMVertexData",
                                                 "PS4ShaderUcode",
                                                 "WinRTTLS",
                                                 "XboxOneGpuMemory",
                                                 "WiiUMP4",
                                                 "CafeOSDynLoad",
                                                 "InvalidAlloc",
                                                 "SketchUp",
                                                 "EditorMetric",
                                                 "SpatialMapping",
                                                 "GestureRecognition",
                                                 "HolographicPersistence",
                                                 "HolographicSharing",
                                                 "HolographicAnchors"};
}

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    if (label >= 0 && label < kMemLabelCount)
        return kLabelNames[label];
    return "Custom";
}

void* LabeledMalloc(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file,
                    int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void* LabeledRealloc(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options,
                     const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void LabeledFree(void* ptr, MemLabelIdentifier label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

void* LabeledNew(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void LabeledDelete(void* ptr, MemLabelIdentifier label) noexcept
{
    GetMemoryManager().Deallocate(ptr, label);
}
