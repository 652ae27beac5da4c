#pragma once
// ReflectiveWater: a planar reflection for a flat water surface (the object's up axis is the plane's
// normal). An extra camera, one depth below the mirrored camera so it renders first, sees the scene
// mirrored in the water plane with its near plane moved onto the water (an oblique projection: no
// object under the surface leaks into the reflection); it renders into a texture all water objects
// share, and the water material receives the texture, the projection that maps world points onto
// it, and the strength. The water shader's level of detail follows the two settings: 200 with the
// reflection, 100 without, 50 more below full strength (100, 150, 200, 250).
//
//     Ref<ReflectiveWater> water = sea->AddComponent<ReflectiveWater>();   // material from the renderer
//     water->strength = 0.5f;
//
// Layer 4 never shows in the reflection. The texture is made by the first water object that renders
// and destroyed by any that is disabled; the next frame of one still running makes it again. A water
// object without a material or without a camera to mirror sets nothing.
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Skybox.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector4.h"

namespace Game
{
using scriptrt::Ref;

class ReflectiveWater : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ReflectiveWater, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kNeverReflectedLayer = 4;

    // A camera's sky, asked of the engine again only when the camera changes or the sky is gone:
    // while it lives it stays its object's first sky (components are only ever added after it).
    struct CachedSkybox
    {
        SCRIPT_STRUCT(CachedSkybox);
        Ref<System::Object> owner;
        Ref<QuellinEngine::Skybox> sky;
        Ref<QuellinEngine::Skybox> Of(const Ref<QuellinEngine::Camera>& camera);
    };
    // The transform of a component, asked of the engine only when the component changes.
    struct CachedTransform
    {
        SCRIPT_STRUCT(CachedTransform);
        Ref<System::Object> owner;
        Ref<QuellinEngine::Transform> transform;
        Ref<QuellinEngine::Transform> Of(const Ref<QuellinEngine::Component>& component);
    };

    struct Statics
    {
        Ref<QuellinEngine::RenderTexture> reflectionTexture;
        Ref<ReflectiveWater> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    int32_t textureSize;
    float clipPlaneOffset;
    QuellinEngine::LayerMask reflectLayers;
    Ref<QuellinEngine::Camera> reflectionCamera;
    Ref<QuellinEngine::Material> material;
    Ref<QuellinEngine::Camera> sourceCamera;
    bool reflectionEnabled;
    float strength;

    void ctor();
    // The scene's water, looked up once.
    static Ref<ReflectiveWater> get_Instance();

    void Start();
    void Update() { UpdateReflection(); }
    void UpdateReflection();
    // The camera the mirror follows: `sourceCamera`, except in a VR build while it is switched off
    // (the battle shows the sea from the rig's head), where the main camera is.
    Ref<QuellinEngine::Camera> MirroredCamera();
    void OnDisable();

    // The shader level for the two settings.
    static int32_t ShaderLevel(bool reflectionEnabled, float strength);
    Ref<QuellinEngine::Camera> CreateReflectionObjects(Ref<QuellinEngine::Camera> source);
    static void CopyCameraSettings(Ref<QuellinEngine::Camera> source, Ref<QuellinEngine::Camera> destination);
    static QuellinEngine::Matrix4x4 ReflectionMatrix(QuellinEngine::Vector4 plane);
    QuellinEngine::Vector4 CameraSpacePlane(Ref<QuellinEngine::Camera> camera, QuellinEngine::Vector3 pos,
                                            QuellinEngine::Vector3 normal, float side);
    // The same with the camera's world-to-camera matrix given.
    QuellinEngine::Vector4 CameraSpacePlane(const QuellinEngine::Matrix4x4& worldToCamera, QuellinEngine::Vector3 pos,
                                            QuellinEngine::Vector3 normal, float side);
    static void MakeObliqueProjection(QuellinEngine::Matrix4x4& projection, QuellinEngine::Vector4 clipPlane);
    // The same with the projection's inverse given.
    static void MakeObliqueProjection(QuellinEngine::Matrix4x4& projection, const QuellinEngine::Matrix4x4& inverse,
                                      QuellinEngine::Vector4 clipPlane);
    static float Sign(float a);

    // The matrices of one frame (steps 9-14 and 18), as the per-frame step computes them.
    struct FrameMatrices
    {
        QuellinEngine::Matrix4x4 worldToCamera;
        QuellinEngine::Matrix4x4 projection;
        QuellinEngine::Matrix4x4 textureProjection;
        QuellinEngine::Vector3 mirroredPosition;
    };
    // Sets the mirrored camera's world-to-camera matrix on the way.
    FrameMatrices ComputeFrameMatrices(Ref<QuellinEngine::Camera> source, Ref<QuellinEngine::Camera> mirror);
    FrameMatrices ComputeFrameMatrices(Ref<QuellinEngine::Camera> source, QuellinEngine::Vector3 sourcePosition,
                                       Ref<QuellinEngine::Camera> mirror);

    // Material property names.
    static Ref<System::String> StrengthName();
    static Ref<System::String> ReflectionTextureName();
    static Ref<System::String> ProjectionName();

private:
    // The texture and camera, made when missing; the camera's depth follows the source's.
    Ref<QuellinEngine::Camera> EnsureReflectionObjects(Ref<QuellinEngine::Camera> source);
    // ComputeFrameMatrices, leaving out the mirrored position when the caller has no use for it.
    FrameMatrices FrameMatricesFor(const Ref<QuellinEngine::Camera>& source, QuellinEngine::Vector3 sourcePosition,
                                   const Ref<QuellinEngine::Camera>& mirror, bool withMirroredPosition);
    // CopyCameraSettings with the destination's sky looked up through `destinationSky`.
    static void CopyCameraSettings(const Ref<QuellinEngine::Camera>& source,
                                   const Ref<QuellinEngine::Camera>& destination, CachedSkybox& destinationSky);
    CachedSkybox m_MirrorSky;
    CachedTransform m_Own, m_Source, m_Mirror;
    // The mirror's turn (the source's heading and roll) for the source rotation it was made from:
    // the Euler conversions run again only when the source has turned.
    QuellinEngine::Quaternion m_TurnSource{};
    QuellinEngine::Quaternion m_MirrorTurn{};
    bool m_HasMirrorTurn = false;
    // What the frame derives from the source's projection alone (its inverse for the oblique
    // projection, the texture bias times it), made again only when that projection changed: a
    // camera's projection moves far less often than its view, and a general inverse is the
    // frame's costliest product.
    QuellinEngine::Matrix4x4 m_ProjectionSource{};
    QuellinEngine::Matrix4x4 m_ProjectionInverse{};
    QuellinEngine::Matrix4x4 m_BiasedProjection{};
    bool m_HasProjection = false;
};
} // namespace Game
