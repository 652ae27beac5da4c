// Interim labelled memory over the system heap, so modules can link before the memory
// manager exists. The memory manager replaces this file.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdlib>
#include <cstring>

namespace
{
const char* const kLabelNames[kMemLabelCount] = {
    "TempLabels",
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
    "HolographicAnchors"
};

size_t RoundAlignment(size_t alignment)
{
    return alignment <= 16 ? 16 : (alignment + 15) & ~size_t(15);
}
}

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    if (label >= 0 && label < kMemLabelCount)
        return kLabelNames[label];
    return "Custom";
}

void* LabeledMalloc(size_t size, size_t alignment, MemLabelIdentifier, uint32_t, const char*, int)
{
    void* p = nullptr;
    if (posix_memalign(&p, RoundAlignment(alignment), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* LabeledRealloc(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    if (!ptr)
        return LabeledMalloc(size, alignment, label, options, file, line);
    if (size == 0)
    {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

void LabeledFree(void* ptr, MemLabelIdentifier)
{
    std::free(ptr);
}

void* LabeledNew(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    return LabeledMalloc(size, alignment, label, 0, file, line);
}

void LabeledDelete(void* ptr, MemLabelIdentifier) noexcept
{
    std::free(ptr);
}
