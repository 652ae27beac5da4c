#pragma once
// QuellinEngine.MeshRenderer: draws the mesh of its object's MeshFilter with its materials.
//
//     Ref<MeshRenderer> r = object->AddComponent<MeshRenderer>();
//     r->set_material(hullMaterial);
#include "ScriptAPI/Renderer.h"

namespace QuellinEngine
{
class MeshRenderer : public Renderer
{
    SCRIPT_CLASS(MeshRenderer, Renderer);
};
} // namespace QuellinEngine
