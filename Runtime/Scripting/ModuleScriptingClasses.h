#pragma once
// The script classes and methods an engine module calls or builds objects of, looked up once in
// "QuellinEngine.dll" (namespace "QuellinEngine") like the common scripting classes, and looked
// up again after the scripting manager loads the assemblies:
//
//     const AudioScriptingClasses& audio = GetAudioScriptingClasses();
//     if (audio.audioSettings_InvokeOnAudioConfigurationChanged) ...   // null when missing
//     const Physics2DScriptingClasses& physics2D = GetRaycastHit2DBuffer();
//
// Required entries that are missing log "Unable to find type [%s]%s.%s" / "Unable to find method
// %s in [%s]%s.%s"; optional ones stay null silently. Built and used on the main thread (later
// reads from other threads, such as the audio mixer's, see a finished record).

#include <cstddef>

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"

struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision2D;
    ScriptingClassPtr contactPoint2D; // optional
    ScriptingMethodPtr physics2D_Raycast;
    ScriptingMethodPtr physics2D_GetRayIntersectionAll;
    ScriptingClassPtr raycastHit2D; // optional
};

struct AudioScriptingClasses
{
    ScriptingMethodPtr audioClip_InvokePCMReaderCallback_Internal;
    ScriptingMethodPtr audioClip_InvokePCMSetPositionCallback_Internal;
    ScriptingMethodPtr audioSettings_InvokeOnAudioConfigurationChanged;
    ScriptingClassPtr webCamDevice; // optional
};

// The text-rendering module's classes; "CharacterInfo" has no script class in this build and
// stays null without a log line.
struct TextRenderingScriptingClasses
{
    ScriptingClassPtr characterInfo; // optional
    ScriptingMethodPtr font_InvokeTextureRebuilt_Internal;
    ScriptingClassPtr textGenerator;
    ScriptingClassPtr uiCharInfo;
    ScriptingClassPtr uiLineInfo;
    ScriptingClassPtr uiVertex;
};

// The animation module's classes, in table order; the entries marked required log when missing.
struct AnimationScriptingClasses
{
    ScriptingClassPtr animationEvent; // required
    ScriptingClassPtr animationState;
    ScriptingClassPtr animator;
    ScriptingClassPtr animatorClipInfo;
    ScriptingClassPtr animatorControllerParameter;
    ScriptingClassPtr animatorStateInfo;      // required
    ScriptingClassPtr animatorTransitionInfo; // required
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationOffsetPlayable;
    ScriptingClassPtr animationPlayable;
    ScriptingClassPtr animatorControllerPlayable;
    ScriptingClassPtr customAnimationPlayable; // required
    ScriptingClassPtr humanBone;               // required
    ScriptingClassPtr skeletonBone;            // required
};

// The terrain module's classes and its one method; nothing missing is reported.
struct TerrainScriptingClasses
{
    ScriptingClassPtr detailPrototype;
    ScriptingClassPtr splatPrototype;
    ScriptingClassPtr terrain;
    ScriptingMethodPtr terrain_CreateTerrainGameObject;
    ScriptingClassPtr treeInstance;
    ScriptingClassPtr treePrototype;
};

// The first call builds the record and registers its builder with the scripting manager's
// builders; later calls return the same record (rebuilt in place after assemblies load).
const Physics2DScriptingClasses& GetRaycastHit2DBuffer();
const AudioScriptingClasses& GetAudioScriptingClasses();
const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
const AnimationScriptingClasses& GetAnimationScriptingClasses();
const AnimationScriptingClasses& GetAnimationScriptingClassesInternal();
const TerrainScriptingClasses& GetTerrainScriptingClasses();
const TerrainScriptingClasses& GetTerrainScriptingClassesInternal();

// One entry of a module record: a class (methodName null) or a method found by name with any
// parameter count, stored at `offset` of the record.
struct ModuleScriptingEntry
{
    const char* nameSpace;
    const char* className;
    const char* methodName;
    CommonScriptingEntryKind kind;
    size_t offset;
};
// Looks every entry up in `assembly`, in order, and stores the results into `record`.
void FillModuleScriptingRecord(const ModuleScriptingEntry* entries, size_t count, const char* assembly, void* record);
// The entries of the two records, for walks over them.
const ModuleScriptingEntry* GetPhysics2DScriptingEntries(size_t* count);
const ModuleScriptingEntry* GetAudioScriptingEntries(size_t* count);
const ModuleScriptingEntry* GetTextRenderingScriptingEntries(size_t* count);
const ModuleScriptingEntry* GetAnimationScriptingEntries(size_t* count);
const ModuleScriptingEntry* GetTerrainScriptingEntries(size_t* count);
