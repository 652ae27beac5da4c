#include "Runtime/Bindings/RegisterInternalCalls.h"

namespace
{
const InternalCallArea kAreas[] = {
    {"Object", &RegisterObjectInternalCalls},
    {"Component", &RegisterComponentInternalCalls},
    {"Transform", &RegisterTransformInternalCalls},
    {"TextAsset", &RegisterTextAssetInternalCalls},
    {"CurveAndStyle", &RegisterCurveAndStyleInternalCalls},
    {"JsonUtility", &RegisterJsonUtilityInternalCalls},
    {"CodeBehaviour", &RegisterCodeBehaviourInternalCalls},
    {"ComponentQuery", &RegisterComponentQueryInternalCalls},
    {"ObjectLifetime", &RegisterObjectLifetimeInternalCalls},
    {"ScriptableObject", &RegisterScriptableObjectInternalCalls},
    {"RectTransform", &RegisterRectTransformInternalCalls},
    {"Math", &RegisterMathInternalCalls},
    {"Random", &RegisterRandomInternalCalls},
    {"Network", &RegisterNetworkInternalCalls},
    {"SceneManager", &RegisterSceneManagerInternalCalls},
    {"Debug", &RegisterDebugInternalCalls},
    {"Application", &RegisterApplicationInternalCalls},
    {"AssetBundleRequest", &RegisterAssetBundleRequestInternalCalls},
    {"AssetBundle", &RegisterAssetBundleInternalCalls},
    {"AsyncOperation", &RegisterAsyncOperationInternalCalls},
    {"SystemInfo", &RegisterSystemInfoInternalCalls},
    {"VR", &RegisterVRInternalCalls},
    {"Resources", &RegisterResourcesInternalCalls},
    {"SortingLayer", &RegisterSortingLayerInternalCalls},
    {"QualitySettings", &RegisterQualitySettingsInternalCalls},
    {"Texture", &RegisterTextureInternalCalls},
    {"Shader", &RegisterShaderInternalCalls},
    {"Material", &RegisterMaterialInternalCalls},
    {"RenderTexture", &RegisterRenderTextureInternalCalls},
    {"Mesh", &RegisterMeshInternalCalls},
    {"WWW", &RegisterWWWInternalCalls},
    {"Physics", &RegisterPhysicsInternalCalls},
    {"Physics2D", &RegisterPhysics2DInternalCalls},
    {"Navigation", &RegisterNavigationInternalCalls},
    {"Terrain", &RegisterTerrainInternalCalls},
    {"CullingGroup", &RegisterCullingGroupInternalCalls},
    {"Camera", &RegisterCameraInternalCalls},
    {"Renderer", &RegisterRendererInternalCalls},
    {"Light", &RegisterLightInternalCalls},
    {"MeshFilter", &RegisterMeshFilterInternalCalls},
    {"Sprite", &RegisterSpriteInternalCalls},
    {"RenderSettings", &RegisterRenderSettingsInternalCalls},
    {"Skybox", &RegisterSkyboxInternalCalls},
    {"ParticleSystem", &RegisterParticleSystemInternalCalls},
    {"Graphics", &RegisterGraphicsInternalCalls},
    {"ComputeBuffer", &RegisterComputeBufferInternalCalls},
    {"GUI", &RegisterGUIInternalCalls},
    {"IMGUI", &RegisterIMGUIInternalCalls},
    {"Text", &RegisterTextInternalCalls},
    {"UI", &RegisterUIInternalCalls},
    {"Audio", &RegisterAudioInternalCalls},
    {"Multiplayer", &RegisterMultiplayerInternalCalls},
    {"Backend", &RegisterBackendInternalCalls},
    {"Analytics", &RegisterAnalyticsInternalCalls},
    {"Playable", &RegisterPlayableInternalCalls},
    {"Animator", &RegisterAnimatorInternalCalls},
};
} // namespace

void RegisterInternalCalls()
{
    for (const InternalCallArea& area : kAreas)
        area.registerCalls();
}

void RegisterAllInternalCalls()
{
    RegisterInternalCalls();
}

const InternalCallArea* GetInternalCallAreas(size_t* count)
{
    *count = sizeof(kAreas) / sizeof(kAreas[0]);
    return kAreas;
}
