#pragma once
// The common scripting classes: one record of the engine script classes and methods that
// native code calls or tests against, looked up once in "QuellinEngine.dll".
//
//     const CommonScriptingClasses& common = GetCommonScriptingClasses();
//     if (common.stackTraceUtility_ExtractStackTrace) ...   // entries are null when missing
//
// Required entries that are missing log "Unable to find type [%s]%s.%s" or "Unable to find
// method %s in [%s]%s.%s"; optional ones stay null silently. The scripting manager builds the
// record again after it has loaded the assemblies (every builder registered through
// RegisterScriptingCacheCallbacks runs then). Built on the main thread.
//
// The method cache keys names by MurmurHash2A (Runtime/Core/Utilities/MurmurHash.h, with
// MurmurHash64A, in the core services since the particle modules below scripting use it too).

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

enum CommonScriptingEntryKind : uint8_t
{
    kRequired = 0,
    kOptional = 1,
};

// Every entry in record order: CLASS(field, namespace, class, kind), METHOD(field, namespace,
// class, method, kind). Methods are found by name with any parameter count.
#define COMMON_SCRIPTING_CLASSES(CLASS, METHOD)                                                                        \
    CLASS(underscoreAndroidJNIHelper, "QuellinEngine", "_AndroidJNIHelper", kOptional)                                 \
    CLASS(androidJNIHelper, "QuellinEngine", "AndroidJNIHelper", kOptional)                                            \
    CLASS(animationCurve, "QuellinEngine", "AnimationCurve", kRequired)                                                \
    CLASS(animator, "QuellinEngine", "Animator", kOptional)                                                            \
    METHOD(application_CallLogCallback, "QuellinEngine", "Application", "CallLogCallback", kRequired)                  \
    CLASS(assemblyIsEditorAssembly, "QuellinEngine", "AssemblyIsEditorAssembly", kRequired)                            \
    CLASS(assetBundleCreateRequest, "QuellinEngine", "AssetBundleCreateRequest", kRequired)                            \
    CLASS(assetBundleRequest, "QuellinEngine", "AssetBundleRequest", kRequired)                                        \
    CLASS(asyncOperation, "QuellinEngine", "AsyncOperation", kRequired)                                                \
    METHOD(attributeHelperEngine_CheckIsEditorScript, "QuellinEngine", "AttributeHelperEngine", "CheckIsEditorScript", \
           kRequired)                                                                                                  \
    METHOD(attributeHelperEngine_GetDefaultExecutionOrderFor, "QuellinEngine", "AttributeHelperEngine",                \
           "GetDefaultExecutionOrderFor", kRequired)                                                                   \
    METHOD(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "QuellinEngine", "AttributeHelperEngine",  \
           "GetParentTypeDisallowingMultipleInclusion", kRequired)                                                     \
    METHOD(attributeHelperEngine_GetRequiredComponents, "QuellinEngine", "AttributeHelperEngine",                      \
           "GetRequiredComponents", kRequired)                                                                         \
    METHOD(audioSettings_InvokeOnAudioConfigurationChanged, "QuellinEngine", "AudioSettings",                          \
           "InvokeOnAudioConfigurationChanged", kRequired)                                                             \
    CLASS(bitStream, "QuellinEngine", "BitStream", kRequired)                                                          \
    CLASS(boneWeight, "QuellinEngine", "BoneWeight", kOptional)                                                        \
    CLASS(bounds, "QuellinEngine", "Bounds", kOptional)                                                                \
    CLASS(cacheIndex, "QuellinEngine", "CacheIndex", kOptional)                                                        \
    CLASS(camera, "QuellinEngine", "Camera", kOptional)                                                                \
    METHOD(camera_FireOnPostRender, "QuellinEngine", "Camera", "FireOnPostRender", kRequired)                          \
    METHOD(camera_FireOnPreCull, "QuellinEngine", "Camera", "FireOnPreCull", kRequired)                                \
    METHOD(camera_FireOnPreRender, "QuellinEngine", "Camera", "FireOnPreRender", kRequired)                            \
    CLASS(color, "QuellinEngine", "Color", kOptional)                                                                  \
    CLASS(color32, "QuellinEngine", "Color32", kOptional)                                                              \
    CLASS(component, "QuellinEngine", "Component", kRequired)                                                          \
    CLASS(coroutine, "QuellinEngine", "Coroutine", kRequired)                                                          \
    METHOD(cullingGroup_SendEvents, "QuellinEngine", "CullingGroup", "SendEvents", kRequired)                          \
    CLASS(defaultExecutionOrder, "QuellinEngine", "DefaultExecutionOrder", kOptional)                                  \
    CLASS(diagnosticSwitch, "QuellinEngine", "DiagnosticSwitch", kOptional)                                            \
    METHOD(diagnosticSwitch_AppendDiagnosticSwitchToList, "QuellinEngine", "DiagnosticSwitch",                         \
           "AppendDiagnosticSwitchToList", kOptional)                                                                  \
    CLASS(display, "QuellinEngine", "Display", kOptional)                                                              \
    METHOD(display_FireDisplaysUpdated, "QuellinEngine", "Display", "FireDisplaysUpdated", kRequired)                  \
    METHOD(display_RecreateDisplayList, "QuellinEngine", "Display", "RecreateDisplayList", kRequired)                  \
    METHOD(enumInfo_CreateEnumInfoFromNativeEnum, "QuellinEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum",         \
           kOptional)                                                                                                  \
    CLASS(genericMixerPlayable, "QuellinEngine.Experimental.Director", "GenericMixerPlayable", kRequired)              \
    CLASS(playable, "QuellinEngine.Experimental.Director", "Playable", kOptional)                                      \
    CLASS(scriptPlayable, "QuellinEngine.Experimental.Director", "ScriptPlayable", kRequired)                          \
    CLASS(gradient, "QuellinEngine", "Gradient", kRequired)                                                            \
    CLASS(gradientAlphaKey, "QuellinEngine", "GradientAlphaKey", kOptional)                                            \
    CLASS(gradientColorKey, "QuellinEngine", "GradientColorKey", kOptional)                                            \
    CLASS(hideInInspector, "QuellinEngine", "HideInInspector", kOptional)                                              \
    CLASS(hostData, "QuellinEngine", "HostData", kRequired)                                                            \
    CLASS(imageEffectOpaque, "QuellinEngine", "ImageEffectOpaque", kOptional)                                          \
    CLASS(imageEffectTransformsToLDR, "QuellinEngine", "ImageEffectTransformsToLDR", kOptional)                        \
    CLASS(localNotification, "QuellinEngine.iOS", "LocalNotification", kRequired)                                      \
    CLASS(onDemandResourcesRequest, "QuellinEngine.iOS", "OnDemandResourcesRequest", kOptional)                        \
    CLASS(remoteNotification, "QuellinEngine.iOS", "RemoteNotification", kRequired)                                    \
    CLASS(iSerializationCallbackReceiver, "QuellinEngine", "ISerializationCallbackReceiver", kRequired)                \
    METHOD(iSerializationCallbackReceiver_OnAfterDeserialize, "QuellinEngine", "ISerializationCallbackReceiver",       \
           "OnAfterDeserialize", kOptional)                                                                            \
    METHOD(iSerializationCallbackReceiver_OnBeforeSerialize, "QuellinEngine", "ISerializationCallbackReceiver",        \
           "OnBeforeSerialize", kOptional)                                                                             \
    CLASS(keyframe, "QuellinEngine", "Keyframe", kRequired)                                                            \
    CLASS(layerMask, "QuellinEngine", "LayerMask", kOptional)                                                          \
    CLASS(lightmapData, "QuellinEngine", "LightmapData", kOptional)                                                    \
    CLASS(lod, "QuellinEngine", "LOD", kOptional)                                                                      \
    CLASS(matrix4x4, "QuellinEngine", "Matrix4x4", kOptional)                                                          \
    CLASS(codeBehaviour, "QuellinEngine", "CodeBehaviour", kRequired)                                                  \
    CLASS(networkMessageInfo, "QuellinEngine", "NetworkMessageInfo", kRequired)                                        \
    CLASS(networkPlayer, "QuellinEngine", "NetworkPlayer", kRequired)                                                  \
    CLASS(networkViewID, "QuellinEngine", "NetworkViewID", kRequired)                                                  \
    CLASS(object, "QuellinEngine", "Object", kRequired)                                                                \
    CLASS(preferBinarySerialization, "QuellinEngine", "PreferBinarySerialization", kRequired)                          \
    CLASS(proceduralPropertyDescription, "QuellinEngine", "ProceduralPropertyDescription", kOptional)                  \
    CLASS(sampler, "QuellinEngine.Profiling", "Sampler", kOptional)                                                    \
    CLASS(quaternion, "QuellinEngine", "Quaternion", kOptional)                                                        \
    CLASS(rect, "QuellinEngine", "Rect", kOptional)                                                                    \
    CLASS(rectOffset, "QuellinEngine", "RectOffset", kOptional)                                                        \
    METHOD(rectTransform_SendReapplyDrivenProperties, "QuellinEngine", "RectTransform", "SendReapplyDrivenProperties", \
           kRequired)                                                                                                  \
    CLASS(commandBuffer, "QuellinEngine.Rendering", "CommandBuffer", kOptional)                                        \
    CLASS(graphicsDeviceType, "QuellinEngine.Rendering", "GraphicsDeviceType", kOptional)                              \
    CLASS(reflectionProbeBlendInfo, "QuellinEngine.Rendering", "ReflectionProbeBlendInfo", kOptional)                  \
    CLASS(sphericalHarmonicsL2, "QuellinEngine.Rendering", "SphericalHarmonicsL2", kOptional)                          \
    CLASS(renderTexture, "QuellinEngine", "RenderTexture", kOptional)                                                  \
    CLASS(resolution, "QuellinEngine", "Resolution", kOptional)                                                        \
    CLASS(resourceRequest, "QuellinEngine", "ResourceRequest", kRequired)                                              \
    CLASS(rpc, "QuellinEngine", "RPC", kRequired)                                                                      \
    CLASS(sceneManager, "QuellinEngine.SceneManagement", "SceneManager", kRequired)                                    \
    METHOD(sceneManager_Internal_ActiveSceneChanged, "QuellinEngine.SceneManagement", "SceneManager",                  \
           "Internal_ActiveSceneChanged", kRequired)                                                                   \
    METHOD(sceneManager_Internal_SceneLoaded, "QuellinEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", \
           kRequired)                                                                                                  \
    METHOD(sceneManager_Internal_SceneUnloaded, "QuellinEngine.SceneManagement", "SceneManager",                       \
           "Internal_SceneUnloaded", kRequired)                                                                        \
    CLASS(scriptableObject, "QuellinEngine", "ScriptableObject", kRequired)                                            \
    METHOD(sendMouseEvents_DoSendMouseEvents, "QuellinEngine", "SendMouseEvents", "DoSendMouseEvents", kRequired)      \
    METHOD(sendMouseEvents_SetMouseMoved, "QuellinEngine", "SendMouseEvents", "SetMouseMoved", kRequired)              \
    CLASS(formerlySerializedAsAttribute, "QuellinEngine.Serialization", "FormerlySerializedAsAttribute", kRequired)    \
    CLASS(serializeField, "QuellinEngine", "SerializeField", kRequired)                                                \
    CLASS(serializePrivateVariables, "QuellinEngine", "SerializePrivateVariables", kRequired)                          \
    CLASS(setupCoroutine, "QuellinEngine", "SetupCoroutine", kRequired)                                                \
    METHOD(setupCoroutine_InvokeMember, "QuellinEngine", "SetupCoroutine", "InvokeMember", kRequired)                  \
    METHOD(setupCoroutine_InvokeMoveNext, "QuellinEngine", "SetupCoroutine", "InvokeMoveNext", kRequired)              \
    CLASS(sharedBetweenAnimatorsAttribute, "QuellinEngine", "SharedBetweenAnimatorsAttribute", kRequired)              \
    CLASS(gameCenterPlatform, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", kRequired)             \
    METHOD(gameCenterPlatform_AchievementCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                  \
           "GameCenterPlatform", "AchievementCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_AuthenticateCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                 \
           "GameCenterPlatform", "AuthenticateCallbackWrapper", kRequired)                                             \
    METHOD(gameCenterPlatform_ClearAchievementDescriptions, "QuellinEngine.SocialPlatforms.GameCenter",                \
           "GameCenterPlatform", "ClearAchievementDescriptions", kRequired)                                            \
    METHOD(gameCenterPlatform_ClearFriends, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",          \
           "ClearFriends", kRequired)                                                                                  \
    METHOD(gameCenterPlatform_ClearUsers, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",            \
           "ClearUsers", kRequired)                                                                                    \
    METHOD(gameCenterPlatform_LeaderboardCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                  \
           "GameCenterPlatform", "LeaderboardCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_PopulateLocalUser, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",     \
           "PopulateLocalUser", kRequired)                                                                             \
    METHOD(gameCenterPlatform_ProgressCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                     \
           "GameCenterPlatform", "ProgressCallbackWrapper", kRequired)                                                 \
    METHOD(gameCenterPlatform_SafeSetUserImage, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",      \
           "SafeSetUserImage", kRequired)                                                                              \
    METHOD(gameCenterPlatform_ScoreCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",  \
           "ScoreCallbackWrapper", kRequired)                                                                          \
    METHOD(gameCenterPlatform_ScoreLoaderCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                  \
           "GameCenterPlatform", "ScoreLoaderCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_SetAchievementDescription, "QuellinEngine.SocialPlatforms.GameCenter",                   \
           "GameCenterPlatform", "SetAchievementDescription", kRequired)                                               \
    METHOD(gameCenterPlatform_SetAchievementDescriptionImage, "QuellinEngine.SocialPlatforms.GameCenter",              \
           "GameCenterPlatform", "SetAchievementDescriptionImage", kRequired)                                          \
    METHOD(gameCenterPlatform_SetFriendImage, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",        \
           "SetFriendImage", kRequired)                                                                                \
    METHOD(gameCenterPlatform_SetFriends, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",            \
           "SetFriends", kRequired)                                                                                    \
    METHOD(gameCenterPlatform_SetUser, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser",    \
           kRequired)                                                                                                  \
    METHOD(gameCenterPlatform_SetUserImage, "QuellinEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",          \
           "SetUserImage", kRequired)                                                                                  \
    METHOD(gameCenterPlatform_TriggerAchievementDescriptionCallback, "QuellinEngine.SocialPlatforms.GameCenter",       \
           "GameCenterPlatform", "TriggerAchievementDescriptionCallback", kRequired)                                   \
    METHOD(gameCenterPlatform_TriggerFriendsCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",               \
           "GameCenterPlatform", "TriggerFriendsCallbackWrapper", kRequired)                                           \
    METHOD(gameCenterPlatform_TriggerResetAchievementCallback, "QuellinEngine.SocialPlatforms.GameCenter",             \
           "GameCenterPlatform", "TriggerResetAchievementCallback", kRequired)                                         \
    METHOD(gameCenterPlatform_TriggerUsersCallbackWrapper, "QuellinEngine.SocialPlatforms.GameCenter",                 \
           "GameCenterPlatform", "TriggerUsersCallbackWrapper", kRequired)                                             \
    CLASS(gcAchievementData, "QuellinEngine.SocialPlatforms.GameCenter", "GcAchievementData", kRequired)               \
    CLASS(gcAchievementDescriptionData, "QuellinEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData",    \
          kRequired)                                                                                                   \
    CLASS(gcScoreData, "QuellinEngine.SocialPlatforms.GameCenter", "GcScoreData", kRequired)                           \
    CLASS(gcUserProfileData, "QuellinEngine.SocialPlatforms.GameCenter", "GcUserProfileData", kRequired)               \
    METHOD(stackTraceUtility_ExtractStackTrace, "QuellinEngine", "StackTraceUtility", "ExtractStackTrace", kRequired)  \
    METHOD(stackTraceUtility_PostprocessStacktrace, "QuellinEngine", "StackTraceUtility", "PostprocessStacktrace",     \
           kRequired)                                                                                                  \
    METHOD(stackTraceUtility_ExtractStringFromExceptionInternal, "QuellinEngine", "StackTraceUtility",                 \
           "ExtractStringFromExceptionInternal", kRequired)                                                            \
    METHOD(stackTraceUtility_SetProjectFolder, "QuellinEngine", "StackTraceUtility", "SetProjectFolder", kRequired)    \
    CLASS(stateMachineBehaviour, "QuellinEngine", "StateMachineBehaviour", kRequired)                                  \
    METHOD(unhandledExceptionHandler_RegisterUECatcher, "QuellinEngine", "UnhandledExceptionHandler",                  \
           "RegisterUECatcher", kRequired)                                                                             \
    CLASS(quellinException, "QuellinEngine", "QuellinException", kRequired)                                            \
    CLASS(vector2, "QuellinEngine", "Vector2", kOptional)                                                              \
    CLASS(vector3, "QuellinEngine", "Vector3", kOptional)                                                              \
    CLASS(vector4, "QuellinEngine", "Vector4", kOptional)                                                              \
    CLASS(waitForEndOfFrame, "QuellinEngine", "WaitForEndOfFrame", kRequired)                                          \
    CLASS(waitForFixedUpdate, "QuellinEngine", "WaitForFixedUpdate", kRequired)                                        \
    CLASS(waitForSeconds, "QuellinEngine", "WaitForSeconds", kRequired)                                                \
    CLASS(www, "QuellinEngine", "WWW", kOptional)

struct CommonScriptingClasses
{
#define COMMON_SCRIPTING_CLASS_FIELD(field, ns, name, kind) ScriptingClassPtr field;
#define COMMON_SCRIPTING_METHOD_FIELD(field, ns, klass, method, kind) ScriptingMethodPtr field;
    COMMON_SCRIPTING_CLASSES(COMMON_SCRIPTING_CLASS_FIELD, COMMON_SCRIPTING_METHOD_FIELD)
#undef COMMON_SCRIPTING_CLASS_FIELD
#undef COMMON_SCRIPTING_METHOD_FIELD
};

// One entry of the record, for walks over all of them.
struct CommonScriptingEntry
{
    const char* nameSpace;
    const char* className;
    const char* methodName; // null for a class entry
    CommonScriptingEntryKind kind;
    size_t offset; // of the entry in CommonScriptingClasses
};
const CommonScriptingEntry* GetCommonScriptingEntries(size_t* count);

// Builds the record on the first call (and registers its builder); later calls return it.
const CommonScriptingClasses& GetCommonScriptingClasses();

// Record builders the scripting manager runs after loading the assemblies (at most 64).
typedef void (*ScriptingCacheBuilder)();
bool RegisterScriptingCacheCallbacks(ScriptingCacheBuilder builder);
// The same with a clear callback, run when the script runtime shuts down: a record of classes
// that go with the domain frees itself then (the builder makes it again for the next domain).
bool RegisterScriptingCacheCallbacks(ScriptingCacheBuilder builder, ScriptingCacheBuilder clear);
void InvokeScriptingCacheCallbacks();
void InvokeScriptingCacheClearCallbacks();
