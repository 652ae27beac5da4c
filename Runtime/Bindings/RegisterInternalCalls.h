#pragma once
// The build's list of internal calls: every native implementation of the engine's script API,
// handed to the script runtime by name before it starts. The engine start-up runs it first
// (RegisterAllInternalCalls, Runtime/Player/EngineStartup.h), then starts the runtime.
//
// Each area keeps its implementations and one small registration function per internal call in
// its own file, and one area function that calls them; RegisterInternalCalls calls the area
// functions in a fixed order. A new area adds its function below and to the list in
// RegisterInternalCalls.cpp. An internal call is registered only once its native side exists;
// a script stub whose call is not registered raises the missing-method error with its text.

#include <cstddef>

// Registers every internal call of the build.
void RegisterInternalCalls();
// The object model's entry: runs RegisterInternalCalls.
void RegisterAllInternalCalls();

// The areas, in list order.
void RegisterObjectInternalCalls();             // QuellinEngine.Object
void RegisterComponentInternalCalls();          // QuellinEngine.Component, GameObject, Behaviour, LayerMask
void RegisterTransformInternalCalls();          // QuellinEngine.Transform
void RegisterTextAssetInternalCalls();          // QuellinEngine.TextAsset
void RegisterCurveAndStyleInternalCalls();      // QuellinEngine.AnimationCurve, Gradient, RectOffset, GUIStyle,
                                                // GUIStyleState
void RegisterJsonUtilityInternalCalls();        // QuellinEngine.JsonUtility
void RegisterCodeBehaviourInternalCalls();      // QuellinEngine.CodeBehaviour, Coroutine
void RegisterComponentQueryInternalCalls();     // QuellinEngine.Component, GameObject: queries, messages, searches
void RegisterObjectLifetimeInternalCalls();     // QuellinEngine.Object, Resources: destruction, searches, unloading
void RegisterScriptableObjectInternalCalls();   // QuellinEngine.ScriptableObject
void RegisterRectTransformInternalCalls();      // QuellinEngine.RectTransform
void RegisterMathInternalCalls();               // QuellinEngine.Quaternion, Matrix4x4, Bounds, GeometryUtility, Mathf
void RegisterNetworkInternalCalls();            // QuellinEngine.NetworkPlayer, NetworkViewID, NetworkView, BitStream
void RegisterRandomInternalCalls();             // QuellinEngine.Random
void RegisterSceneManagerInternalCalls();       // QuellinEngine.SceneManagement.Scene, SceneManager
void RegisterApplicationInternalCalls();        // QuellinEngine.Application: facts, folders, log events;
                                                // AndroidJNIHelper
void RegisterAssetBundleRequestInternalCalls(); // QuellinEngine.AssetBundleCreateRequest, .AssetBundleRequest
void RegisterAssetBundleInternalCalls();        // QuellinEngine.AssetBundle
void RegisterWWWInternalCalls();                // QuellinEngine.WWW, Application.OpenURL
void RegisterAsyncOperationInternalCalls();     // QuellinEngine.AsyncOperation
void RegisterDebugInternalCalls();              // QuellinEngine.DebugLogHandler, Debug, UnhandledExceptionHandler
void RegisterSystemInfoInternalCalls();         // QuellinEngine.SystemInfo, iOS.Device
void RegisterVRInternalCalls();                 // QuellinEngine.VR.VRSettings, VRDevice
void RegisterResourcesInternalCalls();          // QuellinEngine.Resources: loads by path, built-in resources, unloading
void RegisterSortingLayerInternalCalls();       // QuellinEngine.SortingLayer
void RegisterQualitySettingsInternalCalls();    // QuellinEngine.QualitySettings: the current level, frames, vsync
void RegisterTextureInternalCalls();            // QuellinEngine.Texture, Texture2D
void RegisterShaderInternalCalls();             // QuellinEngine.Shader
void RegisterMaterialInternalCalls();           // QuellinEngine.Material
void RegisterRenderTextureInternalCalls();      // QuellinEngine.RenderTexture
void RegisterMeshInternalCalls();               // QuellinEngine.Mesh
void RegisterMeshFilterInternalCalls();         // QuellinEngine.MeshFilter
void RegisterSpriteInternalCalls();             // QuellinEngine.Sprite, SpriteRenderer, Sprites.DataUtility
void RegisterPhysicsInternalCalls();            // QuellinEngine.Physics, Rigidbody, Collider, CapsuleCollider
void RegisterPhysics2DInternalCalls();          // QuellinEngine.Physics2D, Rigidbody2D, Collider2D, EdgeCollider2D,
                                                // PolygonCollider2D
void RegisterAudioInternalCalls();              // QuellinEngine.AudioSettings, AudioClip: the DSP clock, clip facts
void RegisterNavigationInternalCalls();         // QuellinEngine.AI.NavMesh, NavMeshPath
void RegisterAnimatorInternalCalls();           // QuellinEngine.Animator: parameters, layers, state, root motion
void RegisterTerrainInternalCalls();            // QuellinEngine.Terrain, TerrainData, TerrainCollider
void RegisterCullingGroupInternalCalls();       // QuellinEngine.CullingGroup: disposal
void RegisterPlayableInternalCalls();           // QuellinEngine.Experimental.Director: handles, graphs
void RegisterCameraInternalCalls();             // QuellinEngine.Camera
void RegisterRendererInternalCalls();           // QuellinEngine.Renderer
void RegisterLightInternalCalls();              // QuellinEngine.Light
void RegisterRenderSettingsInternalCalls();     // QuellinEngine.RenderSettings: fog and skybox
void RegisterSkyboxInternalCalls();             // QuellinEngine.Skybox
void RegisterParticleSystemInternalCalls();     // QuellinEngine.ParticleSystem, ParticleSystemRenderer
void RegisterGUIInternalCalls();                // QuellinEngine.GUITexture, QuellinEngine.GUILayer
void RegisterGraphicsInternalCalls();           // QuellinEngine.GL, Graphics (blits), Gizmos
void RegisterComputeBufferInternalCalls();      // QuellinEngine.ComputeBuffer
void RegisterUIInternalCalls();                 // QuellinEngine.Canvas, CanvasGroup, CanvasRenderer,
                                                // RectTransformUtility
void RegisterTextInternalCalls();               // QuellinEngine.Font, TextGenerator, TextMesh, GUIText
void RegisterIMGUIInternalCalls();              // QuellinEngine.Event, GUI, GUIUtility, GUIClip, GUIStyle drawing
void RegisterMultiplayerInternalCalls();        // QuellinEngine.Networking.MultiplayerClient: the room client
void RegisterBackendInternalCalls();            // QuellinEngine.Networking.BackendService: the backend service
void RegisterAnalyticsInternalCalls();          // QuellinEngine.Analytics: custom events; QuellinEngine.RemoteSettings

// The list itself, for diagnostics: one entry per area, in call order.
struct InternalCallArea
{
    const char* name;
    void (*registerCalls)();
};
const InternalCallArea* GetInternalCallAreas(size_t* count);
