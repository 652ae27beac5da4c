#pragma once
// CommandBufferProbe: records, once, a command buffer that runs after its camera's opaque objects
// and uses the buffer's less common commands through the script API:
//  - two temporaries bound at once as colour targets (the first one's depth as depth), cleared,
//    and `renderer` drawn into both with `twoTargets` (a shader with two colour outputs);
//  - the camera's target again, the temporaries as the globals "_TargetA" and "_TargetB", and a
//    quad (`quad`) for each with `showA` and `showB`, to the left and right of `at`;
//  - the globals "_BandWeights" (4 floats) and "_BandColors" (4 vectors) and a strip with `bands`,
//    whose shader reads both arrays;
//  - a triangle of `triangle` drawn without a mesh (three vertices the shader places).
//
//     Scene source: {"script": "Probes.CommandBufferProbe",
//                    "fields": {"renderer": "@scene:/Cube#MeshRenderer", "quad": "@asset:meshes/Quad", ...}}
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine
{
class Light;
class Material;
class Mesh;
class Renderer;
class RenderTexture;
namespace Rendering
{
class CommandBuffer;
}
} // namespace QuellinEngine

namespace Probes
{
class CommandBufferProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CommandBufferProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Renderer> renderer;
    scriptrt::Ref<QuellinEngine::Mesh> quad;
    scriptrt::Ref<QuellinEngine::Material> twoTargets;
    scriptrt::Ref<QuellinEngine::Material> showA;
    scriptrt::Ref<QuellinEngine::Material> showB;
    scriptrt::Ref<QuellinEngine::Material> bands;
    scriptrt::Ref<QuellinEngine::Material> triangle;

    void Start();
    void OnDestroy();

private:
    scriptrt::Ref<QuellinEngine::Rendering::CommandBuffer> m_Buffer;
};
} // namespace Probes

namespace Probes
{
// ShadowDepthProbe: records, once, a command buffer that runs after the shadow map of the light on
// its object is drawn: it asks for the map's raw depth (SetShadowSamplingMode RawDepth), sets the
// map as the global "_ShadowDepth" and blits into `target` with `depthView`, whose shader reads
// that global as a plain texture. After the buffer the map compares again for the receivers.
//
//     Scene source: {"script": "Probes.ShadowDepthProbe",
//                    "fields": {"target": "@asset:art/MapView", "depthView": "@asset:materials/DepthView"}}
class ShadowDepthProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShadowDepthProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::RenderTexture> target;
    scriptrt::Ref<QuellinEngine::Material> depthView;

    void Start();
    void OnDestroy();

private:
    scriptrt::Ref<QuellinEngine::Rendering::CommandBuffer> m_Buffer;
};
} // namespace Probes
