#pragma once
// QuellinEngine.ParticleSystemRenderer: the renderer of a particle system; its mesh is the one
// drawn for each particle in mesh mode.
//
//     Ref<ParticleSystemRenderer> r = go->GetComponent<ParticleSystemRenderer>();
//     r->set_mesh(debris);                             // null: no mesh
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Renderer.h"

namespace QuellinEngine
{
class ParticleSystemRenderer : public Renderer
{
    SCRIPT_CLASS(ParticleSystemRenderer, Renderer);

public:
    Ref<Mesh> get_mesh();
    void set_mesh(Ref<Mesh> value);
};
} // namespace QuellinEngine
