// Native half of QuellinEngine.MeshFilter: the filter's shared mesh and its own instance of it.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
MeshFilter& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<MeshFilter>(self);
}

ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// The argument's native mesh; null for a null argument or a wrapper whose mesh is gone.
Mesh* NativeMesh(ScriptingObjectPtr mesh)
{
    Object* native = mesh != nullptr ? ScriptingObjectGetCachedPtr(mesh) : nullptr;
    return native != nullptr && native->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(native) : nullptr;
}

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetInstantiatedMesh());
}
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    Self(self).SetInstantiatedMesh(NativeMesh(mesh));
}
ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetSharedMeshPointer());
}
void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    Mesh* native = NativeMesh(mesh);
    Self(self).SetSharedMesh(native != nullptr ? native->GetInstanceID() : 0);
}
} // namespace

void RegisterMeshFilterInternalCalls()
{
    RegisterInternalCall("QuellinEngine.MeshFilter::get_mesh", &MeshFilter_get_mesh);
    RegisterInternalCall("QuellinEngine.MeshFilter::set_mesh", &MeshFilter_set_mesh);
    RegisterInternalCall("QuellinEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh);
    RegisterInternalCall("QuellinEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh);
}
