#pragma once
// QuellinEngine.MeshFilter: the component that hands a mesh to the game object's renderer.
//
//     filter->set_sharedMesh(hullMesh);            // every renderer of the object draws it now
//     Ref<Mesh> own = filter->get_mesh();          // this filter's own copy, safe to edit
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Mesh.h"

namespace QuellinEngine
{
class MeshFilter : public Component
{
    SCRIPT_CLASS(MeshFilter, Component);

public:
    Ref<Mesh> get_mesh();
    void set_mesh(Ref<Mesh> value);
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> value);
};
} // namespace QuellinEngine
