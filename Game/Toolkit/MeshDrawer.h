#pragma once
// MeshDrawer: asks for a row of copies of a mesh to be drawn every frame with Graphics.DrawMesh,
// without any renderer: `count` copies `spacing` apart along its object's right axis, centred
// `ahead` units in front of the object, each turned
// about the up axis by `degreesPerFrame` more every frame (frames, not seconds, so captures are the
// same on any machine). With `ownCameraOnly` only the camera on its own game object draws them.
// Render scenes use it to show meshes drawn for one frame.
//
//     Scene source: {"script": "Game.MeshDrawer", "fields": {"mesh": "@asset:meshes/Cube",
//                    "material": "@asset:materials/Red", "count": 3, "spacing": 1.5}}
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine
{
class Material;
class Mesh;
} // namespace QuellinEngine

namespace Game
{
class MeshDrawer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MeshDrawer, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Mesh> mesh;
    scriptrt::Ref<QuellinEngine::Material> material;
    int32_t count;
    float spacing;
    float ahead;
    float degreesPerFrame;
    int32_t layer;
    bool ownCameraOnly;
    int32_t frames; // Update calls so far

    void ctor();
    void Update();
};
} // namespace Game
