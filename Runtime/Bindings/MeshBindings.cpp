// Internal calls of QuellinEngine.Mesh: creation, clearing, vertex channels read and written as
// arrays, meshes combined under matrices, triangles and indices per sub-mesh, bounds and their recalculation, counts,
// and the access errors the script side detects itself (logged here, never raised).
#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "scriptrt/Array.h"

namespace
{
const char* const kChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};

// The script's Bounds: centre and extents.
struct ScriptBounds
{
    Vector3f center;
    Vector3f extents;
};

ScriptingClassPtr Int32Class()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().int32 != nullptr
               ? manager->GetCoreClasses().int32
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Int32");
}

ScriptingArrayPtr IndexArray(const std::vector<uint32_t>& values)
{
    return ScriptingArrayFromValues(Int32Class(), values.data(), values.size(), 4);
}

// An array of plain values whose every element the caller writes before returning it to script:
// not cleared first.
ScriptingArrayPtr NewArrayForWriting(ScriptingClassPtr elementClass, int64_t length)
{
    return reinterpret_cast<ScriptingArrayPtr>(scriptrt::NewValueArrayUncleared(elementClass, length));
}

void LogError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    BindScriptingObject(self, mesh);
    mesh->AwakeAfterLoad(4);
}

void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    GetNativeOrRaise<Mesh>(self).Clear(keepVertexLayout);
}

bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Mesh>(self).GetIsReadable();
}

void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    const char* name = channel >= 0 && channel < kShaderChannelCount ? kChannelNames[channel] : "channel";
    LogError(FormatString("Not allowed to access %s on mesh '%s'", name, mesh.GetName()), mesh.GetInstanceID());
}

void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    LogError(FormatString("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()),
             mesh.GetInstanceID());
}

int32_t InstanceIDOrZero(ScriptingObjectPtr self)
{
    Object* native = self != nullptr ? ScriptingObjectGetCachedPtr(self) : nullptr;
    return native != nullptr ? native->GetInstanceID() : 0;
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    LogError("Failed getting triangles. Submesh index is out of bounds.", InstanceIDOrZero(self));
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    LogError("Failed getting indices. Submesh index is out of bounds.", InstanceIDOrZero(self));
}

Mesh::ScriptChannelData ChannelData(int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
                                    int32_t count)
{
    const int64_t length = ScriptingArrayLengthSafe(values);
    // Never more elements than the array holds.
    const uint32_t taken = count < 0 ? 0 : static_cast<uint32_t>(count > length ? length : count);
    const void* data = taken > 0 ? ScriptingArrayElementPtr(values, 0, 1) : nullptr;
    return {channel, format, dimension, data, taken};
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                 ScriptingArrayPtr values, int32_t count)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    const Mesh::ScriptChannelData c = ChannelData(channel, format, dimension, values, count);
    mesh.SetChannelFromScript(c.channel, c.channelType, c.dimension, c.data, c.count);
}

// Several channels in one call: four numbers per channel (channel, type, dimension, count) and
// the arrays in the same order.
void Mesh_SetArraysForChannelsImpl(ScriptingObjectPtr self, ScriptingArrayPtr descriptions, ScriptingArrayPtr values)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    const int64_t described = ScriptingArrayLengthSafe(descriptions) / 4;
    const int64_t given = ScriptingArrayLengthSafe(values);
    const int64_t n = described < given ? described : given;
    std::vector<Mesh::ScriptChannelData> channels;
    channels.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i)
    {
        int32_t d[4];
        std::memcpy(d, ScriptingArrayElementPtr(descriptions, i * 4, 4), sizeof(d));
        channels.push_back(ChannelData(d[0], d[1], d[2], ScriptingArrayLoadReference(values, i), d[3]));
    }
    mesh.SetChannelsFromScript(channels.data(), uint32_t(channels.size()));
}

// The script's CombineInstance: a mesh reference, the sub-mesh index and the matrix.
struct ScriptCombineInstance
{
    ScriptingObjectPtr mesh;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptCombineInstance) == 80 && offsetof(ScriptCombineInstance, transform) == 12,
              "the script's CombineInstance layout");

// The script side passes each instance's sub-mesh already clamped (-1 for none); a null or
// destroyed mesh reaches the native check as a null source.
bool Mesh_CombineMeshesImpl(ScriptingObjectPtr self, ScriptingArrayPtr combine, int32_t channelMask)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    const int64_t count = ScriptingArrayLengthSafe(combine);
    std::vector<Mesh::CombineSource> sources(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptCombineInstance instance;
        std::memcpy(static_cast<void*>(&instance), ScriptingArrayElementPtr(combine, i, sizeof(ScriptCombineInstance)),
                    sizeof(instance));
        sources[size_t(i)] = {static_cast<const Mesh*>(ScriptingObjectGetCachedPtrInline(instance.mesh)),
                              instance.subMeshIndex, instance.transform};
    }
    return mesh.CombineTransformed(sources.data(), uint32_t(sources.size()), uint32_t(channelMask));
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                    int32_t dimension)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    uint32_t elementSize = 0;
    if (!mesh.GetChannelFormatForScript(channel, format, dimension, elementSize))
        return nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    ScriptingClassPtr klass;
    if (channel == kShaderChannelColor)
        klass = format != 0 ? classes.color32 : classes.color;
    else
        klass = dimension == 4 ? classes.vector4 : (dimension == 3 ? classes.vector3 : classes.vector2);
    // Written straight into the new array: created zeroed, as a channel the mesh lacks reads,
    // unless the copy writes every element.
    ScriptingArrayPtr array = mesh.ExtractChannelWritesAllForScript(channel, format, dimension)
                                  ? NewArrayForWriting(klass, mesh.GetVertexCount())
                                  : ScriptingArrayNew(klass, elementSize, mesh.GetVertexCount());
    if (array != nullptr && mesh.GetVertexCount() != 0)
        mesh.ExtractChannelForScript(channel, format, dimension, ScriptingArrayElementPtr(array, 0, elementSize));
    return array;
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    return channel != -1 && mesh.GetVertexData().HasChannel(channel);
}

ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    // A generic list's first field is its items array.
    ScriptingArrayPtr items;
    std::memcpy(&items, reinterpret_cast<const char*>(list) + kScriptingObjectHeaderSize, sizeof(items));
    return items;
}

ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    // A triangle list is its own triangles: widened straight into the array, without a list
    // between. Every other case (all sub-meshes, other topologies, bad numbers) goes the long way.
    if (subMesh >= 0 && subMesh < mesh.GetSubMeshCount() && mesh.GetSubMesh(subMesh).topology == kPrimitiveTriangles)
    {
        const uint16_t* indices = mesh.GetSubMeshIndexData(subMesh);
        const uint32_t count = indices != nullptr ? mesh.GetSubMesh(subMesh).indexCount : 0;
        ScriptingArrayPtr array = NewArrayForWriting(Int32Class(), count);
        if (array != nullptr && count != 0)
        {
            int32_t* out = static_cast<int32_t*>(ScriptingArrayElementPtr(array, 0, 4));
            for (uint32_t i = 0; i < count; ++i)
                out[i] = indices[i];
        }
        return array;
    }
    std::vector<uint32_t> triangles;
    mesh.GetTrianglesForScript(subMesh, triangles);
    return IndexArray(triangles);
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    std::vector<uint32_t> indices;
    GetNativeOrRaise<Mesh>(self).GetIndicesForScript(subMesh, indices);
    return IndexArray(indices);
}

void SetIndicesFromScript(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr values,
                          int32_t count, bool calculateBounds)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    const int64_t length = ScriptingArrayLengthSafe(values);
    const uint32_t taken = count < 0 ? 0 : static_cast<uint32_t>(count > length ? length : count);
    const int32_t* indices = taken > 0 ? static_cast<const int32_t*>(ScriptingArrayElementPtr(values, 0, 4)) : nullptr;
    static const int32_t kNone = 0;
    mesh.SetTrianglesFromScript(subMesh, topology, indices != nullptr ? indices : &kNone, taken, calculateBounds);
}

void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, ScriptingArrayPtr values, int32_t count,
                           bool calculateBounds)
{
    SetIndicesFromScript(self, subMesh, kPrimitiveTriangles, values, count, calculateBounds);
}

void Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr values,
                         int32_t count, bool calculateBounds)
{
    SetIndicesFromScript(self, subMesh, topology, values, count, calculateBounds);
}

void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, ScriptBounds* out)
{
    const AABB& bounds = GetNativeOrRaise<Mesh>(self).GetBounds();
    *out = {bounds.m_Center, bounds.m_Extent};
}

void Mesh_INTERNAL_set_bounds(ScriptingObjectPtr self, const ScriptBounds* bounds)
{
    GetNativeOrRaise<Mesh>(self).SetBounds(AABB(bounds->center, bounds->extents));
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    if (mesh.GetIsReadable())
        mesh.RecalculateBounds();
    else
        LogError(FormatString("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()),
                 mesh.GetInstanceID());
}

void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    Mesh& mesh = GetNativeOrRaise<Mesh>(self);
    if (mesh.GetIsReadable())
        mesh.RecalculateNormals();
    else
        LogError(FormatString("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName()),
                 mesh.GetInstanceID());
}

int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<Mesh>(self).GetVertexCount());
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Mesh>(self).GetSubMeshCount();
}
} // namespace

void RegisterMeshInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    RegisterInternalCall("QuellinEngine.Mesh::Clear", &Mesh_Clear);
    RegisterInternalCall("QuellinEngine.Mesh::get_canAccess", &Mesh_get_canAccess);
    RegisterInternalCall("QuellinEngine.Mesh::PrintErrorCantAccessMesh", &Mesh_PrintErrorCantAccessMesh);
    RegisterInternalCall("QuellinEngine.Mesh::PrintErrorCantAccessMeshForIndices",
                         &Mesh_PrintErrorCantAccessMeshForIndices);
    RegisterInternalCall("QuellinEngine.Mesh::PrintErrorBadSubmeshIndexTriangles",
                         &Mesh_PrintErrorBadSubmeshIndexTriangles);
    RegisterInternalCall("QuellinEngine.Mesh::PrintErrorBadSubmeshIndexIndices",
                         &Mesh_PrintErrorBadSubmeshIndexIndices);
    RegisterInternalCall("QuellinEngine.Mesh::SetArrayForChannelImpl", &Mesh_SetArrayForChannelImpl);
    RegisterInternalCall("QuellinEngine.Mesh::SetArraysForChannelsImpl", &Mesh_SetArraysForChannelsImpl);
    RegisterInternalCall("QuellinEngine.Mesh::CombineMeshesImpl", &Mesh_CombineMeshesImpl);
    RegisterInternalCall("QuellinEngine.Mesh::GetAllocArrayFromChannelImpl", &Mesh_GetAllocArrayFromChannelImpl);
    RegisterInternalCall("QuellinEngine.Mesh::HasChannel", &Mesh_HasChannel);
    RegisterInternalCall("QuellinEngine.Mesh::ExtractArrayFromList", &Mesh_ExtractArrayFromList);
    RegisterInternalCall("QuellinEngine.Mesh::GetTrianglesImpl", &Mesh_GetTrianglesImpl);
    RegisterInternalCall("QuellinEngine.Mesh::GetIndicesImpl", &Mesh_GetIndicesImpl);
    RegisterInternalCall("QuellinEngine.Mesh::SetTrianglesImpl", &Mesh_SetTrianglesImpl);
    RegisterInternalCall("QuellinEngine.Mesh::SetIndicesImpl", &Mesh_SetIndicesImpl);
    RegisterInternalCall("QuellinEngine.Mesh::INTERNAL_get_bounds", &Mesh_INTERNAL_get_bounds);
    RegisterInternalCall("QuellinEngine.Mesh::INTERNAL_set_bounds", &Mesh_INTERNAL_set_bounds);
    RegisterInternalCall("QuellinEngine.Mesh::RecalculateBounds", &Mesh_RecalculateBounds);
    RegisterInternalCall("QuellinEngine.Mesh::RecalculateNormals", &Mesh_RecalculateNormals);
    RegisterInternalCall("QuellinEngine.Mesh::get_vertexCount", &Mesh_get_vertexCount);
    RegisterInternalCall("QuellinEngine.Mesh::get_subMeshCount", &Mesh_get_subMeshCount);
}
