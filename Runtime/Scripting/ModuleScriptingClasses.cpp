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

const ModuleScriptingEntry kTextRenderingEntries[] = {
    {"QuellinEngine", "CharacterInfo", nullptr, kOptional, offsetof(TextRenderingScriptingClasses, characterInfo)},
    {"QuellinEngine", "Font", "InvokeTextureRebuilt_Internal", kRequired,
     offsetof(TextRenderingScriptingClasses, font_InvokeTextureRebuilt_Internal)},
    {"QuellinEngine", "TextGenerator", nullptr, kRequired, offsetof(TextRenderingScriptingClasses, textGenerator)},
    {"QuellinEngine", "UICharInfo", nullptr, kRequired, offsetof(TextRenderingScriptingClasses, uiCharInfo)},
    {"QuellinEngine", "UILineInfo", nullptr, kRequired, offsetof(TextRenderingScriptingClasses, uiLineInfo)},
    {"QuellinEngine", "UIVertex", nullptr, kRequired, offsetof(TextRenderingScriptingClasses, uiVertex)},
};

#define ANIMATION_ENTRY(ns, name, kind, field)                              \
    {                                                                       \
        ns, name, nullptr, kind, offsetof(AnimationScriptingClasses, field) \
    }
const ModuleScriptingEntry kAnimationEntries[] = {
    ANIMATION_ENTRY("QuellinEngine", "AnimationEvent", kRequired, animationEvent),
    ANIMATION_ENTRY("QuellinEngine", "AnimationState", kOptional, animationState),
    ANIMATION_ENTRY("QuellinEngine", "Animator", kOptional, animator),
    ANIMATION_ENTRY("QuellinEngine", "AnimatorClipInfo", kOptional, animatorClipInfo),
    ANIMATION_ENTRY("QuellinEngine", "AnimatorControllerParameter", kOptional, animatorControllerParameter),
    ANIMATION_ENTRY("QuellinEngine", "AnimatorStateInfo", kRequired, animatorStateInfo),
    ANIMATION_ENTRY("QuellinEngine", "AnimatorTransitionInfo", kRequired, animatorTransitionInfo),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimationClipPlayable", kOptional, animationClipPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimationLayerMixerPlayable", kOptional,
                    animationLayerMixerPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimationMixerPlayable", kOptional, animationMixerPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimationOffsetPlayable", kOptional,
                    animationOffsetPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimationPlayable", kOptional, animationPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "AnimatorControllerPlayable", kOptional,
                    animatorControllerPlayable),
    ANIMATION_ENTRY("QuellinEngine.Experimental.Director", "CustomAnimationPlayable", kRequired,
                    customAnimationPlayable),
    ANIMATION_ENTRY("QuellinEngine", "HumanBone", kRequired, humanBone),
    ANIMATION_ENTRY("QuellinEngine", "SkeletonBone", kRequired, skeletonBone),
};
#undef ANIMATION_ENTRY

const ModuleScriptingEntry kTerrainEntries[] = {
    {"QuellinEngine", "DetailPrototype", nullptr, kOptional, offsetof(TerrainScriptingClasses, detailPrototype)},
    {"QuellinEngine", "SplatPrototype", nullptr, kOptional, offsetof(TerrainScriptingClasses, splatPrototype)},
    {"QuellinEngine", "Terrain", nullptr, kOptional, offsetof(TerrainScriptingClasses, terrain)},
    {"QuellinEngine", "Terrain", "CreateTerrainGameObject", kOptional,
     offsetof(TerrainScriptingClasses, terrain_CreateTerrainGameObject)},
    {"QuellinEngine", "TreeInstance", nullptr, kOptional, offsetof(TerrainScriptingClasses, treeInstance)},
    {"QuellinEngine", "TreePrototype", nullptr, kOptional, offsetof(TerrainScriptingClasses, treePrototype)},
};

template<size_t N>
constexpr size_t CountOf(const ModuleScriptingEntry (&)[N])
{
    return N;
}
static_assert(sizeof(Physics2DScriptingClasses) == CountOf(kPhysics2DEntries) * sizeof(void*), "one pointer per entry");
static_assert(sizeof(AudioScriptingClasses) == CountOf(kAudioEntries) * sizeof(void*), "one pointer per entry");
static_assert(sizeof(TextRenderingScriptingClasses) == CountOf(kTextRenderingEntries) * sizeof(void*),
              "one pointer per entry");
static_assert(sizeof(AnimationScriptingClasses) == CountOf(kAnimationEntries) * sizeof(void*), "one pointer per entry");
static_assert(sizeof(TerrainScriptingClasses) == CountOf(kTerrainEntries) * sizeof(void*), "one pointer per entry");

// Records live until the process ends: readers keep references to them.
Physics2DScriptingClasses* s_Physics2D = nullptr;
AudioScriptingClasses* s_Audio = nullptr;
TextRenderingScriptingClasses* s_TextRendering = nullptr;
AnimationScriptingClasses* s_Animation = nullptr;
TerrainScriptingClasses* s_Terrain = nullptr;

void BuildPhysics2D()
{
    FillModuleScriptingRecord(kPhysics2DEntries, CountOf(kPhysics2DEntries), kEngineAssembly, s_Physics2D);
}
void BuildAudio()
{
    FillModuleScriptingRecord(kAudioEntries, CountOf(kAudioEntries), kEngineAssembly, s_Audio);
}
void BuildTextRendering()
{
    FillModuleScriptingRecord(kTextRenderingEntries, CountOf(kTextRenderingEntries), kEngineAssembly, s_TextRendering);
}
void BuildAnimation()
{
    FillModuleScriptingRecord(kAnimationEntries, CountOf(kAnimationEntries), kEngineAssembly, s_Animation);
}
void BuildTerrain()
{
    FillModuleScriptingRecord(kTerrainEntries, CountOf(kTerrainEntries), kEngineAssembly, s_Terrain);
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

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses()
{
    return s_TextRendering != nullptr ? *s_TextRendering : *MakeRecord(&BuildTextRendering, s_TextRendering);
}

const AnimationScriptingClasses& GetAnimationScriptingClassesInternal()
{
    return s_Animation != nullptr ? *s_Animation : *MakeRecord(&BuildAnimation, s_Animation);
}

const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    return GetAnimationScriptingClassesInternal();
}

const TerrainScriptingClasses& GetTerrainScriptingClassesInternal()
{
    return s_Terrain != nullptr ? *s_Terrain : *MakeRecord(&BuildTerrain, s_Terrain);
}

const TerrainScriptingClasses& GetTerrainScriptingClasses()
{
    return GetTerrainScriptingClassesInternal();
}

const ModuleScriptingEntry* GetTextRenderingScriptingEntries(size_t* count)
{
    *count = CountOf(kTextRenderingEntries);
    return kTextRenderingEntries;
}

const ModuleScriptingEntry* GetAnimationScriptingEntries(size_t* count)
{
    *count = CountOf(kAnimationEntries);
    return kAnimationEntries;
}

const ModuleScriptingEntry* GetTerrainScriptingEntries(size_t* count)
{
    *count = CountOf(kTerrainEntries);
    return kTerrainEntries;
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
