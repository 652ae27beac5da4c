#pragma once
// CommandBufferDrawer: on the camera it shares a game object with, records once (in Start) a
// command buffer that draws a mesh `ahead` units in front of the camera, `side` units to its right
// and `rise` units up, and attaches it at the camera event `cameraEvent` (11: after the opaque
// objects). The buffer stays attached, so the mesh shows every frame without a renderer. Render
// scenes use it to show a script's command buffer in the picture.
//
//     Scene source: {"script": "Game.CommandBufferDrawer", "fields": {"mesh": "@asset:meshes/Cube",
//                    "material": "@asset:materials/Green", "ahead": 4, "cameraEvent": 11}}
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine
{
class Material;
class Mesh;
namespace Rendering
{
class CommandBuffer;
}
} // namespace QuellinEngine

namespace Game
{
class CommandBufferDrawer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CommandBufferDrawer, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Mesh> mesh;
    scriptrt::Ref<QuellinEngine::Material> material;
    float ahead;
    float side;
    float rise;
    int32_t cameraEvent;

    void ctor();
    void Start();
    void OnDestroy();

private:
    scriptrt::Ref<QuellinEngine::Rendering::CommandBuffer> m_Buffer;
};
} // namespace Game
