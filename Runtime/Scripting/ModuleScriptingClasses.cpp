#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
const char kEngineAssembly[] = "QuellinEngine.dll";

const ModuleScriptingEntry kPhysics2DEntries[] = {
    {"QuellinEngine", "Collision2D", nullptr, kRequired, offsetof(Physics2DScriptingClasses, collision2D)},
    {"QuellinEngine", "ContactPoint2D", nullptr, kOptional, offsetof(Physics2DScriptingClasses, contactPoint2D)},
    {"QuellinEngine", "Physics2D", "Raycast", kRequired, offsetof(Physics2DScriptingClasses, physics2D_Raycast)},
    {"QuellinEngine", "Physics2D", "GetRayIntersectionAll", kRequired,
     offsetof(Physics2DScriptingClasses, physics2D_GetRayIntersectionAll)},
    {"QuellinEngine", "RaycastHit2D", nullptr, kOptional, offsetof(Physics2DScriptingClasses, raycastHit2D)},
};

const ModuleScriptingEntry kAudioEntries[] = {
    {"QuellinEngine", "AudioClip", "InvokePCMReaderCallback_Internal", kRequired,
     offsetof(AudioScriptingClasses, audioClip_InvokePCMReaderCallback_Internal)},
    {"QuellinEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal", kRequired,
     offsetof(AudioScriptingClasses, audioClip_InvokePCMSetPositionCallback_Internal)},
    {"QuellinEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", kRequired,
     offsetof(AudioScriptingClasses, audioSettings_InvokeOnAudioConfigurationChanged)},
    {"QuellinEngine", "WebCamDevice", nullptr, kOptional, offsetof(AudioScriptingClasses, webCamDevice)},
};

template<size_t N>
constexpr size_t CountOf(const ModuleScriptingEntry (&)[N])
{
    return N;
}
static_assert(sizeof(Physics2DScriptingClasses) == CountOf(kPhysics2DEntries) * sizeof(void*), "one pointer per entry");
static_assert(sizeof(AudioScriptingClasses) == CountOf(kAudioEntries) * sizeof(void*), "one pointer per entry");

// Records live until the process ends: readers keep references to them.
Physics2DScriptingClasses* s_Physics2D = nullptr;
AudioScriptingClasses* s_Audio = nullptr;

void BuildPhysics2D()
{
    FillModuleScriptingRecord(kPhysics2DEntries, CountOf(kPhysics2DEntries), kEngineAssembly, s_Physics2D);
}
void BuildAudio()
{
    FillModuleScriptingRecord(kAudioEntries, CountOf(kAudioEntries), kEngineAssembly, s_Audio);
}

template<class Record>
Record* MakeRecord(void (*build)(), Record*& slot)
{
    void* memory = LabeledNew(sizeof(Record), kMemScriptManager, alignof(Record), __FILE__, __LINE__);
    slot = new (memory) Record();
    build();
    RegisterScriptingCacheCallbacks(build);
    return slot;
}
} // namespace

void FillModuleScriptingRecord(const ModuleScriptingEntry* entries, size_t count, const char* assembly, void* record)
{
    char* base = static_cast<char*>(record);
    for (size_t i = 0; i < count; ++i)
    {
        const ModuleScriptingEntry& e = entries[i];
        const void* value;
        if (e.methodName == nullptr)
            value = e.kind == kOptional ? FindScriptingClassByPath(assembly, e.nameSpace, e.className)
                                        : FindScriptingClassOrReport(assembly, e.nameSpace, e.className);
        else
            value = e.kind == kOptional
                        ? FindScriptingMethodByPath(assembly, e.nameSpace, e.className, e.methodName)
                        : FindScriptingMethodByPathOrReport(assembly, e.nameSpace, e.className, e.methodName);
        std::memcpy(base + e.offset, &value, sizeof(value));
    }
}

const Physics2DScriptingClasses& GetRaycastHit2DBuffer()
{
    return s_Physics2D != nullptr ? *s_Physics2D : *MakeRecord(&BuildPhysics2D, s_Physics2D);
}

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    return s_Audio != nullptr ? *s_Audio : *MakeRecord(&BuildAudio, s_Audio);
}

const ModuleScriptingEntry* GetPhysics2DScriptingEntries(size_t* count)
{
    *count = CountOf(kPhysics2DEntries);
    return kPhysics2DEntries;
}

const ModuleScriptingEntry* GetAudioScriptingEntries(size_t* count)
{
    *count = CountOf(kAudioEntries);
    return kAudioEntries;
}
