#include "ScriptAPI/Mesh.h"

#include <cstddef>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
// ---- Construction and plain internal calls ------------------------------------------------------

void Mesh::ctor()
{
    Internal_Create(Ref<Mesh>(this));
}

void Mesh::Internal_Create(Ref<Mesh> self)
{
    SCRIPT_ICALL("QuellinEngine.Mesh::Internal_Create(QuellinEngine.Mesh)", void(Mesh*))(self.get());
}

void Mesh::Clear(bool keepVertexLayout)
{
    SCRIPT_ICALL("QuellinEngine.Mesh::Clear(System.Boolean)", void(Mesh*, bool))(this, keepVertexLayout);
}

bool Mesh::get_canAccess()
{
    return SCRIPT_ICALL("QuellinEngine.Mesh::get_canAccess()", bool(Mesh*))(this);
}

int32_t Mesh::get_vertexCount()
{
    return SCRIPT_ICALL("QuellinEngine.Mesh::get_vertexCount()", int32_t(Mesh*))(this);
}

int32_t Mesh::get_subMeshCount()
{
    return SCRIPT_ICALL("QuellinEngine.Mesh::get_subMeshCount()", int32_t(Mesh*))(this);
}

Bounds Mesh::get_bounds()
{
    Bounds bounds{};
    SCRIPT_ICALL("QuellinEngine.Mesh::INTERNAL_get_bounds(QuellinEngine.Bounds&)", void(Mesh*, Bounds*))
    (this, &bounds);
    return bounds;
}

void Mesh::set_bounds(Bounds bounds)
{
    SCRIPT_ICALL("QuellinEngine.Mesh::INTERNAL_set_bounds(QuellinEngine.Bounds&)", void(Mesh*, Bounds*))
    (this, &bounds);
}

void Mesh::RecalculateBounds()
{
    SCRIPT_ICALL("QuellinEngine.Mesh::RecalculateBounds()", void(Mesh*))(this);
}

void Mesh::RecalculateNormals()
{
    SCRIPT_ICALL("QuellinEngine.Mesh::RecalculateNormals()", void(Mesh*))(this);
}

// ---- Native helpers ------------------------------------------------------------------------------

void Mesh::PrintErrorCantAccessMesh(int32_t channel)
{
    SCRIPT_ICALL("QuellinEngine.Mesh::PrintErrorCantAccessMesh(QuellinEngine.Mesh/InternalShaderChannel)",
                 void(Mesh*, int32_t))
    (this, channel);
}

void Mesh::PrintErrorCantAccessMeshForIndices()
{
    SCRIPT_ICALL("QuellinEngine.Mesh::PrintErrorCantAccessMeshForIndices()", void(Mesh*))(this);
}

void Mesh::PrintErrorBadSubmeshIndexTriangles()
{
    SCRIPT_ICALL("QuellinEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()", void(Mesh*))(this);
}

void Mesh::PrintErrorBadSubmeshIndexIndices()
{
    SCRIPT_ICALL("QuellinEngine.Mesh::PrintErrorBadSubmeshIndexIndices()", void(Mesh*))(this);
}

bool Mesh::HasChannel(int32_t channel)
{
    return SCRIPT_ICALL("QuellinEngine.Mesh::HasChannel(QuellinEngine.Mesh/InternalShaderChannel)",
                        bool(Mesh*, int32_t))(this, channel);
}

void Mesh::SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, Ref<System::Array> values,
                                   int32_t count)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMesh(channel);
        return;
    }
    SCRIPT_ICALL("QuellinEngine.Mesh::SetArrayForChannelImpl(QuellinEngine.Mesh/InternalShaderChannel,"
                 "QuellinEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                 void(Mesh*, int32_t, int32_t, int32_t, System::Array*, int32_t))
    (this, channel, format, dimension, values.get(), count);
}

Ref<System::Array> Mesh::GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension)
{
    return Ref<System::Array>(
        SCRIPT_ICALL("QuellinEngine.Mesh::GetAllocArrayFromChannelImpl(QuellinEngine.Mesh/InternalShaderChannel,"
                     "QuellinEngine.Mesh/InternalVertexChannelType,System.Int32)",
                     System::Array * (Mesh*, int32_t, int32_t, int32_t))(this, channel, format, dimension));
}

Ref<System::Array> Mesh::ExtractArrayFromList(Ref<System::Object> list)
{
    return Ref<System::Array>(SCRIPT_ICALL("QuellinEngine.Mesh::ExtractArrayFromList(System.Object)",
                                           System::Array * (System::Object*))(list.get()));
}

int32_t Mesh::DefaultDimensionForChannel(int32_t channel)
{
    if (channel == Vertex || channel == Normal)
        return 3;
    if (channel >= TexCoord0 && channel <= TexCoord3)
        return 2;
    if (channel == Tangent || channel == ChannelColor)
        return 4;
    scriptrt::Throw(System::ArgumentException::New("DefaultDimensionForChannel called for bad channel"_s, "channel"_s));
}

int32_t Mesh::GetUVChannel(int32_t uvIndex)
{
    if (uvIndex < 0 || uvIndex > 3)
        scriptrt::Throw(System::ArgumentException::New("GetUVChannel called for bad uvIndex"_s, "uvIndex"_s));
    return TexCoord0 + uvIndex;
}

template<class T>
Ref<scriptrt::Array<T>> Mesh::ReadChannel(int32_t channel, int32_t format, int32_t dimension)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMesh(channel);
        return scriptrt::Array<T>::New(0);
    }
    if (!HasChannel(channel))
        return scriptrt::Array<T>::New(0);
    Ref<System::Array> values = GetAllocArrayFromChannel(channel, format, dimension);
    return Ref<scriptrt::Array<T>>(static_cast<scriptrt::Array<T>*>(values.get()));
}

int32_t Mesh::DefaultDimension(int32_t channel)
{
    switch (channel)
    {
        case Vertex:
        case Normal: return 3;
        case Tangent:
        case ChannelColor: return 4;
        default: return 2; // the texture coordinates
    }
}

template<class T>
int32_t Mesh::SafeLength(const Ref<System::Collections::Generic::List<T>>& values)
{
    return values == nullptr ? 0 : values->get_Count();
}

template<class T>
void Mesh::SetListForChannel(int32_t channel, Ref<System::Collections::Generic::List<T>> values)
{
    SetListForChannel<T>(channel, Float, DefaultDimension(channel), values);
}

template<class T>
void Mesh::SetListForChannel(int32_t channel, int32_t format, int32_t dimension,
                             Ref<System::Collections::Generic::List<T>> values)
{
    SetSizedArrayForChannel(channel, format, dimension, ExtractArrayFromList(Ref<System::Object>(values.get())),
                            SafeLength<T>(values));
}

template<class T>
void Mesh::SetUvsImpl(int32_t uvIndex, int32_t dimension, Ref<System::Collections::Generic::List<T>> uvs)
{
    if (static_cast<uint32_t>(uvIndex) >= 4u)
    {
        Debug::LogError(Ref<System::Object>(System::String::FromUTF8("The uv index is invalid (must be in [0..3])")));
        return;
    }
    SetListForChannel<T>(TexCoord0 + uvIndex, Float, dimension, uvs);
}

// ---- Channels -------------------------------------------------------------------------------------

namespace
{
template<class T>
int32_t LengthOf(const Ref<scriptrt::Array<T>>& values)
{
    return values == nullptr ? 0 : values->get_Length();
}
} // namespace

Ref<scriptrt::Array<Vector3>> Mesh::get_vertices()
{
    return ReadChannel<Vector3>(Vertex, Float, 3);
}
void Mesh::set_vertices(Ref<scriptrt::Array<Vector3>> values)
{
    SetSizedArrayForChannel(Vertex, Float, 3, values, LengthOf(values));
}
Ref<scriptrt::Array<Vector3>> Mesh::get_normals()
{
    return ReadChannel<Vector3>(Normal, Float, 3);
}
void Mesh::set_normals(Ref<scriptrt::Array<Vector3>> values)
{
    SetSizedArrayForChannel(Normal, Float, 3, values, LengthOf(values));
}
Ref<scriptrt::Array<Vector4>> Mesh::get_tangents()
{
    return ReadChannel<Vector4>(Tangent, Float, 4);
}
void Mesh::set_tangents(Ref<scriptrt::Array<Vector4>> values)
{
    SetSizedArrayForChannel(Tangent, Float, 4, values, LengthOf(values));
}
Ref<scriptrt::Array<Vector2>> Mesh::get_uv()
{
    return ReadChannel<Vector2>(TexCoord0, Float, 2);
}
void Mesh::set_uv(Ref<scriptrt::Array<Vector2>> values)
{
    SetSizedArrayForChannel(TexCoord0, Float, 2, values, LengthOf(values));
}
Ref<scriptrt::Array<Vector2>> Mesh::get_uv2()
{
    return ReadChannel<Vector2>(TexCoord1, Float, 2);
}
void Mesh::set_uv2(Ref<scriptrt::Array<Vector2>> values)
{
    SetSizedArrayForChannel(TexCoord1, Float, 2, values, LengthOf(values));
}
Ref<scriptrt::Array<Color>> Mesh::get_colors()
{
    return ReadChannel<Color>(ChannelColor, Float, 4);
}
void Mesh::set_colors(Ref<scriptrt::Array<Color>> values)
{
    SetSizedArrayForChannel(ChannelColor, Float, 4, values, LengthOf(values));
}
Ref<scriptrt::Array<Color32>> Mesh::get_colors32()
{
    return ReadChannel<Color32>(ChannelColor, PackedColor, 1);
}
void Mesh::set_colors32(Ref<scriptrt::Array<Color32>> values)
{
    SetSizedArrayForChannel(ChannelColor, PackedColor, 1, values, LengthOf(values));
}

void Mesh::SetVertexChannels(Ref<scriptrt::Array<Vector3>> vertices, Ref<scriptrt::Array<Vector3>> normals,
                             Ref<scriptrt::Array<Color>> colors, Ref<scriptrt::Array<Vector2>> uv,
                             Ref<scriptrt::Array<Vector2>> uv2, Ref<scriptrt::Array<Vector4>> tangents)
{
    if (!get_canAccess())
    {
        // Each setter reports its own refusal.
        set_vertices(vertices);
        set_normals(normals);
        set_colors(colors);
        set_uv(uv);
        set_uv2(uv2);
        set_tangents(tangents);
        return;
    }
    const int32_t described[] = {Vertex,       Float, 3, LengthOf(vertices), Normal,    Float, 3, LengthOf(normals),
                                 ChannelColor, Float, 4, LengthOf(colors),   TexCoord0, Float, 2, LengthOf(uv),
                                 TexCoord1,    Float, 2, LengthOf(uv2),      Tangent,   Float, 4, LengthOf(tangents)};
    auto descriptions = scriptrt::Array<int32_t>::New(24);
    for (int32_t i = 0; i < 24; ++i)
        (*descriptions)[i] = described[i];
    auto values = scriptrt::Array<Ref<System::Array>>::New(6);
    (*values)[0] = vertices;
    (*values)[1] = normals;
    (*values)[2] = colors;
    (*values)[3] = uv;
    (*values)[4] = uv2;
    (*values)[5] = tangents;
    SCRIPT_ICALL("QuellinEngine.Mesh::SetArraysForChannelsImpl(System.Int32[],System.Array[])",
                 void(Mesh*, scriptrt::Array<int32_t>*, scriptrt::Array<Ref<System::Array>>*))
    (this, descriptions.get(), values.get());
}

void Mesh::CombineMeshes(Ref<scriptrt::Array<CombineInstance>> combine)
{
    if (combine == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("combine"_s));
    if (!get_canAccess())
    {
        PrintErrorCantAccessMesh(Vertex);
        return;
    }
    // The sub-mesh each instance gives, as the native side takes it: clamped to the last, -1 for none.
    auto instances = scriptrt::Array<CombineInstance>::New(combine->get_Length());
    for (int32_t i = 0; i < combine->get_Length(); ++i)
    {
        CombineInstance instance = (*combine)[i];
        if (instance.mesh != nullptr)
        {
            const int32_t last = instance.mesh->get_subMeshCount() - 1;
            const int32_t subMesh = instance.subMeshIndex < last ? instance.subMeshIndex : last;
            instance.subMeshIndex = subMesh < 0 ? -1 : subMesh;
        }
        (*instances)[i] = instance;
    }
    constexpr int32_t kChannels =
        (1 << Vertex) | (1 << Normal) | (1 << ChannelColor) | (1 << TexCoord0) | (1 << TexCoord1) | (1 << Tangent);
    SCRIPT_ICALL("QuellinEngine.Mesh::CombineMeshesImpl(QuellinEngine.CombineInstance[],System.Int32)",
                 bool(Mesh*, scriptrt::Array<CombineInstance>*, int32_t))
    (this, instances.get(), kChannels);
}

void Mesh::SetVertices(Ref<System::Collections::Generic::List<Vector3>> values)
{
    SetListForChannel<Vector3>(Vertex, values);
}
void Mesh::SetNormals(Ref<System::Collections::Generic::List<Vector3>> values)
{
    SetListForChannel<Vector3>(Normal, values);
}
void Mesh::SetTangents(Ref<System::Collections::Generic::List<Vector4>> values)
{
    SetListForChannel<Vector4>(Tangent, values);
}
void Mesh::SetColors(Ref<System::Collections::Generic::List<Color32>> values)
{
    SetListForChannel<Color32>(ChannelColor, PackedColor, 1, values);
}
void Mesh::SetUVs(int32_t channel, Ref<System::Collections::Generic::List<Vector2>> uvs)
{
    SetUvsImpl<Vector2>(channel, 2, uvs);
}

// ---- Indices ----------------------------------------------------------------------------------------

bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return false;
    }
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    if (errorAboutTriangles)
        PrintErrorBadSubmeshIndexTriangles();
    else
        PrintErrorBadSubmeshIndexIndices();
    return false;
}

Ref<scriptrt::Array<int32_t>> Mesh::GetTrianglesImpl(int32_t submesh)
{
    return Ref<scriptrt::Array<int32_t>>(SCRIPT_ICALL("QuellinEngine.Mesh::GetTrianglesImpl(System.Int32)",
                                                      scriptrt::Array<int32_t> * (Mesh*, int32_t))(this, submesh));
}

Ref<scriptrt::Array<int32_t>> Mesh::GetIndicesImpl(int32_t submesh)
{
    return Ref<scriptrt::Array<int32_t>>(SCRIPT_ICALL("QuellinEngine.Mesh::GetIndicesImpl(System.Int32)",
                                                      scriptrt::Array<int32_t> * (Mesh*, int32_t))(this, submesh));
}

void Mesh::SetTrianglesImpl(int32_t submesh, Ref<System::Array> triangles, int32_t count, bool calculateBounds)
{
    SCRIPT_ICALL("QuellinEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                 void(Mesh*, int32_t, System::Array*, int32_t, bool))
    (this, submesh, triangles.get(), count, calculateBounds);
}

Ref<scriptrt::Array<int32_t>> Mesh::get_triangles()
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return scriptrt::Array<int32_t>::New(0);
    }
    return GetTrianglesImpl(-1);
}

void Mesh::set_triangles(Ref<scriptrt::Array<int32_t>> triangles)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return;
    }
    SetTrianglesImpl(-1, triangles, LengthOf(triangles), true);
}

Ref<scriptrt::Array<int32_t>> Mesh::GetTriangles(int32_t submesh)
{
    return CheckCanAccessSubmesh(submesh, true) ? GetTrianglesImpl(submesh) : scriptrt::Array<int32_t>::New(0);
}

Ref<scriptrt::Array<int32_t>> Mesh::GetIndices(int32_t submesh)
{
    return CheckCanAccessSubmesh(submesh, false) ? GetIndicesImpl(submesh) : scriptrt::Array<int32_t>::New(0);
}

void Mesh::SetTriangles(Ref<scriptrt::Array<int32_t>> triangles, int32_t submesh, bool calculateBounds)
{
    if (CheckCanAccessSubmesh(submesh, true))
        SetTrianglesImpl(submesh, triangles, LengthOf(triangles), calculateBounds);
}

void Mesh::SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh,
                        bool calculateBounds)
{
    if (CheckCanAccessSubmesh(submesh, true))
        SetTrianglesImpl(submesh, ExtractArrayFromList(Ref<System::Object>(triangles.get())),
                         SafeLength<int32_t>(triangles), calculateBounds);
}

void Mesh::SetIndices(Ref<scriptrt::Array<int32_t>> indices, int32_t topology, int32_t submesh, bool calculateBounds)
{
    if (!CheckCanAccessSubmesh(submesh, false))
        return;
    SCRIPT_ICALL("QuellinEngine.Mesh::SetIndicesImpl(System.Int32,QuellinEngine.MeshTopology,System.Array,"
                 "System.Int32,System.Boolean)",
                 void(Mesh*, int32_t, int32_t, System::Array*, int32_t, bool))
    (this, submesh, topology, indices.get(), LengthOf(indices), calculateBounds);
}
} // namespace QuellinEngine

static_assert(sizeof(QuellinEngine::CombineInstance) == 80 && offsetof(QuellinEngine::CombineInstance, transform) == 12,
              "CombineInstance keeps the layout the native side reads");
SCRIPT_REFLECT(QuellinEngine::CombineInstance, "QuellinEngine", SCRIPT_FIELD(mesh), SCRIPT_FIELD(subMeshIndex),
               SCRIPT_FIELD(transform));
SCRIPT_REFLECT(QuellinEngine::Mesh, "QuellinEngine", SCRIPT_CTOR(), SCRIPT_PROPERTY(vertices), SCRIPT_PROPERTY(normals),
               SCRIPT_PROPERTY(tangents), SCRIPT_PROPERTY(uv), SCRIPT_PROPERTY(uv2), SCRIPT_PROPERTY(colors),
               SCRIPT_PROPERTY(colors32), SCRIPT_PROPERTY(triangles), SCRIPT_PROPERTY(bounds),
               SCRIPT_PROPERTY(vertexCount), SCRIPT_PROPERTY(subMeshCount), SCRIPT_METHOD(RecalculateBounds),
               SCRIPT_METHOD(RecalculateNormals), SCRIPT_METHOD(CombineMeshes));
