#pragma once
// The two contracts a graphic consults on its own game object when it rebuilds:
// IRenderMaterialModifier replaces the material it renders with (masks and clippable graphics
// return stencil copies), IMeshModifier changes its generated geometry (mesh effects). Every
// such component is asked in component order, enabled or not; each decides for itself.
//
//     class Outline : public UIComponentBase, public IMeshModifier
//     {
//         void ModifyMesh(Ref<Mesh> mesh) override {}
//         void ModifyMesh(Ref<VertexHelper> vh) override { ... }
//     };
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Material;
class Mesh;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
using scriptrt::Ref;
class VertexHelper;

class IRenderMaterialModifier : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRenderMaterialModifier);

public:
    virtual Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) = 0;
};

class IMeshModifier : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IMeshModifier);

public:
    // The legacy form, on the shared work mesh.
    virtual void ModifyMesh(Ref<Mesh> mesh) = 0;
    virtual void ModifyMesh(Ref<VertexHelper> verts) = 0;
};
} // namespace QuellinEngine::UI
