#include "ScriptAPI/MeshFilter.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Mesh> MeshFilter::get_mesh()
{
    return Ref<Mesh>(SCRIPT_ICALL("QuellinEngine.MeshFilter::get_mesh()", Mesh * (MeshFilter*))(this));
}
void MeshFilter::set_mesh(Ref<Mesh> value)
{
    SCRIPT_ICALL("QuellinEngine.MeshFilter::set_mesh(QuellinEngine.Mesh)", void(MeshFilter*, Mesh*))(this, value.get());
}
Ref<Mesh> MeshFilter::get_sharedMesh()
{
    return Ref<Mesh>(SCRIPT_ICALL("QuellinEngine.MeshFilter::get_sharedMesh()", Mesh * (MeshFilter*))(this));
}
void MeshFilter::set_sharedMesh(Ref<Mesh> value)
{
    SCRIPT_ICALL("QuellinEngine.MeshFilter::set_sharedMesh(QuellinEngine.Mesh)", void(MeshFilter*, Mesh*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::MeshFilter, "QuellinEngine", SCRIPT_PROPERTY(mesh), SCRIPT_PROPERTY(sharedMesh));
