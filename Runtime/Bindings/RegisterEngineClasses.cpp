#include "Runtime/Bindings/RegisterEngineClasses.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/Projectors/Projector.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/Billboards/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/CGProgram.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"

namespace
{
PlayerClassRegistrations s_PlayerClasses;

void RegisterPlayerClass_TimeManager()
{
    if (s_PlayerClasses.timeManager != nullptr)
        s_PlayerClasses.timeManager();
}

void RegisterPlayerClass_InputManager()
{
    if (s_PlayerClasses.inputManager != nullptr)
        s_PlayerClasses.inputManager();
}

const EngineClassRegistration kClasses[] = {
    {"Behaviour", &RegisterClass_Behaviour},
    {"Component", &RegisterClass_Component},
    {"EditorExtension", &RegisterClass_EditorExtension},
    {"Camera", &RegisterClass_Camera},
    {"GameObject", &RegisterClass_GameObject},
    {"RenderSettings", &RegisterClass_RenderSettings},
    {"LevelGameManager", &RegisterClass_LevelGameManager},
    {"GameManager", &RegisterClass_GameManager},
    {"QualitySettings", &RegisterClass_QualitySettings},
    {"GlobalGameManager", &RegisterClass_GlobalGameManager},
    {"MeshFilter", &RegisterClass_MeshFilter},
    {"Renderer", &RegisterClass_Renderer},
    {"Projector", &RegisterClass_Projector},
    {"WindZone", &RegisterClass_WindZone},
    {"Skybox", &RegisterClass_Skybox},
    {"TrailRenderer", &RegisterClass_TrailRenderer},
    {"LineRenderer", &RegisterClass_LineRenderer},
    {"GUITexture", &RegisterClass_GUITexture},
    {"GUIElement", &RegisterClass_GUIElement},
    {"GUILayer", &RegisterClass_GUILayer},
    {"Light", &RegisterClass_Light},
    {"Mesh", &RegisterClass_Mesh},
    {"NamedObject", &RegisterClass_NamedObject},
    {"CodeBehaviour", &RegisterClass_CodeBehaviour},
    {"NetworkView", &RegisterClass_NetworkView},
    {"RectTransform", &RegisterClass_RectTransform},
    {"Transform", &RegisterClass_Transform},
    {"Shader", &RegisterClass_Shader},
    {"Material", &RegisterClass_Material},
    {"ShaderVariantCollection", &RegisterClass_ShaderVariantCollection},
    {"Sprite", &RegisterClass_Sprite},
    {"SpriteRenderer", &RegisterClass_SpriteRenderer},
    {"TextAsset", &RegisterClass_TextAsset},
    {"Texture", &RegisterClass_Texture},
    {"Texture2D", &RegisterClass_Texture2D},
    {"RenderTexture", &RegisterClass_RenderTexture},
    {"ParticleSystem", &RegisterClass_ParticleSystem},
    {"ParticleSystemRenderer", &RegisterClass_ParticleSystemRenderer},
    {"Rigidbody", &RegisterClass_Rigidbody},
    {"Joint", &RegisterClass_Joint},
    {"Collider", &RegisterClass_Collider},
    {"CapsuleCollider", &RegisterClass_CapsuleCollider},
    {"CharacterController", &RegisterClass_CharacterController},
    {"Rigidbody2D", &RegisterClass_Rigidbody2D},
    {"Collider2D", &RegisterClass_Collider2D},
    {"EdgeCollider2D", &RegisterClass_EdgeCollider2D},
    {"PolygonCollider2D", &RegisterClass_PolygonCollider2D},
    {"AudioClip", &RegisterClass_AudioClip},
    {"SampleClip", &RegisterClass_SampleClip},
    {"AudioSource", &RegisterClass_AudioSource},
    {"AudioBehaviour", &RegisterClass_AudioBehaviour},
    {"AudioLowPassFilter", &RegisterClass_AudioLowPassFilter},
    {"AudioFilter", &RegisterClass_AudioFilter},
    {"AudioMixer", &RegisterClass_AudioMixer},
    {"AudioMixerSnapshot", &RegisterClass_AudioMixerSnapshot},
    {"Animator", &RegisterClass_Animator},
    {"DirectorPlayer", &RegisterClass_DirectorPlayer},
    {"TerrainData", &RegisterClass_TerrainData},
    {"Terrain", &RegisterClass_Terrain},
    {"GUIText", &RegisterClass_GUIText},
    {"TextMesh", &RegisterClass_TextMesh},
    {"Font", &RegisterClass_Font},
    {"Canvas", &UI::RegisterClass_Canvas},
    {"CanvasGroup", &UI::RegisterClass_CanvasGroup},
    {"CanvasRenderer", &UI::RegisterClass_CanvasRenderer},
    {"TerrainCollider", &RegisterClass_TerrainCollider},
    {"PhysicMaterial", &RegisterClass_PhysicMaterial},
    {"MeshRenderer", &RegisterClass_MeshRenderer},
    {"AudioListener", &RegisterClass_AudioListener},
    {"MeshCollider", &RegisterClass_MeshCollider},
    {"BoxCollider", &RegisterClass_BoxCollider},
    {"SphereCollider", &RegisterClass_SphereCollider},
    {"SkinnedMeshRenderer", &RegisterClass_SkinnedMeshRenderer},
    {"FixedJoint", &RegisterClass_FixedJoint},
    {"RuntimeAnimatorController", &RegisterClass_RuntimeAnimatorController},
    {"PhysicsMaterial2D", &RegisterClass_PhysicsMaterial2D},
    {"AudioDistortionFilter", &RegisterClass_AudioDistortionFilter},
    {"AudioEchoFilter", &RegisterClass_AudioEchoFilter},
    {"AudioHighPassFilter", &RegisterClass_AudioHighPassFilter},
    {"AudioReverbFilter", &RegisterClass_AudioReverbFilter},
    {"AudioChorusFilter", &RegisterClass_AudioChorusFilter},
    {"AudioMixerGroup", &RegisterClass_AudioMixerGroup},
    {"PreloadData", &RegisterClass_PreloadData},
    {"Cubemap", &RegisterClass_Cubemap},
    {"Texture3D", &RegisterClass_Texture3D},
    {"Texture2DArray", &RegisterClass_Texture2DArray},
    {"TimeManager", &RegisterPlayerClass_TimeManager},
    {"AudioManager", &RegisterClass_AudioManager},
    {"InputManager", &RegisterPlayerClass_InputManager},
    {"Physics2DSettings", &RegisterClass_Physics2DSettings},
    {"GraphicsSettings", &RegisterClass_GraphicsSettings},
    {"PhysicsManager", &RegisterClass_PhysicsManager},
    {"TagManager", &RegisterClass_TagManager},
    {"ScriptMapper", &RegisterClass_ScriptMapper},
    {"DelayedCallManager", &RegisterClass_DelayedCallManager},
    {"CodeScript", &RegisterClass_CodeScript},
    {"CodeManager", &RegisterClass_CodeManager},
    {"NavMeshProjectSettings", &RegisterClass_NavMeshProjectSettings},
    {"PlayerSettings", &RegisterClass_PlayerSettings},
    {"BuildSettings", &RegisterClass_BuildSettings},
    {"ResourceManager", &RegisterClass_ResourceManager},
    {"NetworkManager", &RegisterClass_NetworkManager},
    {"MasterServerInterface", &RegisterClass_MasterServerInterface},
    {"RuntimeInitializeOnLoadManager", &RegisterClass_RuntimeInitializeOnLoadManager},
    {"CloudWebServicesManager", &RegisterClass_CloudWebServicesManager},
    {"QuellinAnalyticsManager", &RegisterClass_QuellinAnalyticsManager},
    {"QuellinConnectSettings", &RegisterClass_QuellinConnectSettings},
    {"CGProgram", &RegisterClass_CGProgram},
    {"Flare", &RegisterClass_Flare},
    {"FlareLayer", &RegisterClass_FlareLayer},
    {"LightmapSettings", &RegisterClass_LightmapSettings},
    {"AnimationClip", &RegisterClass_AnimationClip},
    {"Motion", &RegisterClass_Motion},
    {"Avatar", &RegisterClass_Avatar},
    {"Animation", &RegisterClass_Animation},
    {"NavMeshSettings", &RegisterClass_NavMeshSettings},
    {"NavMeshData", &RegisterClass_NavMeshData},
    {"NavMeshObstacle", &RegisterClass_NavMeshObstacle},
};
// With the built-in type names, 119 registration calls in the full build.
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == 118, "the class list of the full build");
} // namespace

void SetPlayerClassRegistrations(const PlayerClassRegistrations& registrations)
{
    s_PlayerClasses = registrations;
}

void RegisterEngineClasses()
{
    TypeManager::Get().RegisterBuiltinTypes();
    for (const EngineClassRegistration& entry : kClasses)
        if (entry.registerClass != nullptr)
            entry.registerClass();
    // Outside the list: the full build's list does not name it, but every bundle carries one.
    RegisterClass_AssetBundle();
    // Also outside it: the probe set a scene's lightmap settings name.
    RegisterClass_LightProbes();
    // And the light-probe proxy volumes that gather probe lighting into a grid.
    RegisterClass_LightProbeProxyVolume();
    // And the level-of-detail groups scene sources may name.
    RegisterClass_LODGroup();
    // And the billboard assets and renderers that end trees' level-of-detail groups.
    RegisterClass_BillboardAsset();
    RegisterClass_BillboardRenderer();
    // And the tree wind assets and the component that names one on a tree prefab.
    RegisterClass_TreeWindAsset();
    RegisterClass_TreeWindComponent();
    // And the animator controllers the content builder makes from controller sources.
    RegisterClass_AnimatorController();
    // And the procedural materials, their textures and packages.
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
}

const EngineClassRegistration* GetEngineClassRegistrations(size_t* count)
{
    *count = sizeof(kClasses) / sizeof(kClasses[0]);
    return kClasses;
}
