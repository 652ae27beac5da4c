// QuellinEngine.MeshFilter as script code uses it: the shared mesh reaches the renderer, `mesh`
// makes the filter's own copy once, null and destroyed meshes read back as null.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/MeshFilter.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
::Mesh* NativeOf(Ref<Q::Mesh> mesh)
{
    return mesh == nullptr ? nullptr : dynamic_cast<::Mesh*>(ScriptingObjectGetCachedPtr(Engine(mesh.get())));
}

Ref<Q::Mesh> Triangle()
{
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    Ref<scriptrt::Array<Q::Vector3>> points = scriptrt::Array<Q::Vector3>::New(3);
    (*points)[0] = Q::Vector3{0, 0, 0};
    (*points)[1] = Q::Vector3{1, 0, 0};
    (*points)[2] = Q::Vector3{0, 1, 0};
    mesh->set_vertices(points);
    return mesh;
}

struct FilteredObject
{
    FilteredObject() : go(MakeGameObject("Hull"))
    {
        native = static_cast<::MeshFilter*>(AddComponentChecked(go, 33, nullptr, nullptr));
        renderer = static_cast<::MeshRenderer*>(AddComponentChecked(go, 23, nullptr, nullptr));
        script = scriptrt::Cast<Q::MeshFilter>(Ref<System::Object>(WrapperOf(native)));
    }
    ~FilteredObject() { DestroyObjectChecked(&go, true); }
    GameObject& go;
    ::MeshFilter* native;
    ::MeshRenderer* renderer;
    Ref<Q::MeshFilter> script;
};
} // namespace

TEST(MeshFilterScript, TheSharedMeshReachesTheRendererAndNullClearsIt)
{
    FilteredObject hull;
    Ref<Q::Mesh> mesh = Triangle();
    hull.script->set_sharedMesh(mesh);
    EXPECT_EQ(NativeOf(mesh), NativeOf(hull.script->get_sharedMesh()));
    EXPECT_EQ(NativeOf(mesh), hull.renderer->GetCachedMesh());
    hull.script->set_sharedMesh(nullptr);
    EXPECT_EQ(nullptr, hull.script->get_sharedMesh());
    EXPECT_EQ(nullptr, hull.renderer->GetCachedMesh());
    EXPECT_EQ(0, hull.renderer->GetSharedMesh());
}

TEST(MeshFilterScript, MeshIsTheFiltersOwnCopyMadeOnce)
{
    FilteredObject hull;
    Ref<Q::Mesh> shared = Triangle();
    hull.script->set_sharedMesh(shared);
    Ref<Q::Mesh> own = hull.script->get_mesh();
    ::Mesh* copy = NativeOf(own);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(NativeOf(shared), copy);
    EXPECT_EQ(3u, copy->GetVertexCount());
    // The copy is now what the filter and the renderer hold, and asking again gives it back.
    EXPECT_EQ(copy, NativeOf(hull.script->get_sharedMesh()));
    EXPECT_EQ(copy, hull.renderer->GetCachedMesh());
    EXPECT_EQ(copy, NativeOf(hull.script->get_mesh()));
    // Assigning `mesh` shares the given mesh without copying it.
    hull.script->set_mesh(shared);
    EXPECT_EQ(NativeOf(shared), hull.renderer->GetCachedMesh());
    Object::Destroy(copy);
}

TEST(MeshFilterScript, ADestroyedMeshReadsBackAsNull)
{
    FilteredObject hull;
    Ref<Q::Mesh> mesh = Triangle();
    hull.script->set_sharedMesh(mesh);
    Object::Destroy(NativeOf(mesh));
    EXPECT_EQ(nullptr, hull.script->get_sharedMesh());
    EXPECT_EQ(nullptr, hull.renderer->GetCachedMesh());
}
