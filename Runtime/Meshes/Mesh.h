#pragma once
// Mesh (class 43): the geometry asset. It owns one SharedMeshData (vertices, 16-bit indices,
// sub-meshes, bind poses, bone weights) and one SharedMeshRenderingData (device buffers), both
// copy-on-write, plus blend shapes, bone name hashes, bounds and flags. Every edit makes the CPU
// block exclusive first and marks what the next upload must send; users (renderers) hear
// "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete".
//
//     Mesh* mesh = NewMesh();                                  // readable, one empty sub-mesh
//     mesh->SetVertices(positions, 4);
//     mesh->SetIndices32(indices, 6, 0, kPrimitiveTriangles, true);
//     mesh->RecalculateNormals();
//     MeshBuffers buffers;
//     mesh->GetMeshBuffers(buffers, shaderChannels, nullptr, false);   // uploads pending changes
//
// Limits: at most 65535 vertices; 32-bit index input is narrowed after its range check. Main
// thread only; readers elsewhere hold references to the shared blocks.
//
// Sections of Mesh.cpp: object life cycle and awake; whole-mesh operations; notifications.
// MeshEditing.cpp: channels, indices, sub-meshes, bounds, normals, script accessors.
// MeshUpload.cpp: device upload, drawing buffers, GPU skin buffers. MeshTransfer.cpp: stored form.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedMeshData.h"

class Component;
class GfxBuffer;

enum : uint8_t
{
    kMeshVerticesDirty = 1 << 0,
    kMeshIndicesDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshStreamHint = 1 << 3,
    kMeshColorsInDeviceOrder = 1 << 4,
};

// A listener told after the mesh's bounds change.
class MeshBoundsListener
{
public:
    virtual ~MeshBoundsListener() = default;
    virtual void OnMeshBoundsChanged(class Mesh& mesh) = 0;
};

// Draw parameters of one sub-mesh.
struct SubMeshDrawParameters
{
    int32_t topology;
    uint32_t firstByte;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// The collision data the physics module cooked from a mesh (opaque to the mesh), made on first
// request through the physics module interface and released with the mesh.
struct PhysicsShapeCache
{
    uint64_t reserved0;
    uint64_t reserved1;
    void* triangleData;
    void* convexData;
    uint8_t dirty;

    void Clear()
    {
        reserved0 = reserved1 = 0;
        triangleData = convexData = nullptr;
        dirty = 0;
    }
    // Cooked data no longer matches the mesh.
    void MarkDirty()
    {
        if (triangleData != nullptr || convexData != nullptr)
            dirty = 1;
    }
};

class Mesh : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Mesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Mesh() override;

    // ---- Object -------------------------------------------------------------------------------
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeAfterLoadThreaded();
    bool GetClassQueryFlag() const override { return true; }
    void ResetToDefaults() override;

    // ---- Data model ---------------------------------------------------------------------------
    SharedMeshData& GetSharedMeshData() { return *m_SharedMeshData; }
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedMeshData; }
    SharedMeshRenderingData& GetRenderingData() { return *m_RenderingData; }
    SharedMeshData* AcquireSharedMeshData();
    void UnshareMeshData();
    void UnshareRenderingData();
    const VertexData& GetVertexData() const { return m_SharedMeshData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedMeshData->m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedMeshData->m_VertexData.GetChannelMask(); }
    int32_t GetSubMeshCount() const { return static_cast<int32_t>(m_SharedMeshData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int32_t index) const { return m_SharedMeshData->m_SubMeshes[index]; }
    const uint16_t* GetSubMeshIndexData(int32_t index) const;
    uint32_t GetTotalIndexCount() const { return m_SharedMeshData->GetIndexCount(); }
    void RecalculateSubMeshVertexRange(int32_t index);
    void ComputeSubMeshBounds(int32_t index);
    void ComputeBounds();
    // The same with the positions' box already measured, over every vertex in order.
    void ComputeBounds(const MinMaxAABB& vertexBox);
    SubMeshDrawParameters GetSubMeshDrawParameters(int32_t index, bool tessellation) const;
    uint32_t GetPrimitiveCount() const;
    const void* GetSkinData(int32_t bonesPerVertex) { return m_SharedMeshData->GetSkinData(bonesPerVertex); }
    bool ValidateBoneIndices(int32_t boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBonesAABB();
    ChannelIterator GetTypedChannelIterator(int32_t channel, uint32_t format, uint32_t minimumDimension) const;

    const dynamic_array<Matrix4x4f>& GetBindPose() const { return m_SharedMeshData->m_BindPose; }
    void SetBindPose(const Matrix4x4f* poses, size_t count);
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_SharedMeshData->m_Skin; }
    void SetBoneWeights(const BoneInfluence* weights, size_t count);
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SetBlendShapeData(const BlendShapeData& shapes);
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count);
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

    // ---- Flags and settings ---------------------------------------------------------------------
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint8_t GetStateFlags() const { return m_StateFlags; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }
    int32_t GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    bool IsCollisionDataStale() const { return m_CollisionDataStale; }
    // Colliders always bake this mesh's scale into collision meshes of their own.
    bool GetForceBakeCollision() const { return m_ForceBakeCollision; }
    void SetForceBakeCollision(bool force) { m_ForceBakeCollision = force; }

    // ---- Collision data (through the physics module) -------------------------------------------
    void* GetPhysicsConvexData();
    void* GetPhysicsTriangleData();
    // Cooks what the usage flags ask for (value 4 convex, value 2 triangles) and is not cooked yet.
    void BakePhysicsData();
    void ReleasePhysicsData();
    const PhysicsShapeCache& GetPhysicsShapeCache() const { return m_PhysicsShapeCache; }
    const AABB& GetBounds() const { return m_LocalAABB; }

    // ---- Whole-mesh operations ---------------------------------------------------------------
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void ClearSkinCache();
    void UnloadFromGfxDevice();
    // Deletes the device buffers while their device is going (rendering data shared with other
    // meshes included) and marks the mesh for upload to the next device.
    void ReleaseDeviceBuffers();
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    void SwizzleColorsIfNeeded(bool convert);
    void UnswizzleColors(bool convert);
    void ConvertUnsupportedChannelFormats();

    // ---- Users --------------------------------------------------------------------------------
    // Components that receive this mesh's messages; each adds and removes itself.
    void AddUser(Component* user);
    void RemoveUser(Component* user);
    size_t GetUserCount() const { return m_Users.size(); }
    void AddBoundsListener(MeshBoundsListener* listener);
    void RemoveBoundsListener(MeshBoundsListener* listener);

    // ---- Editing (MeshEditing.cpp) --------------------------------------------------------------
    bool SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetUVs(int32_t set, const float* data, int32_t components, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    void GetVerticesAsFloat3(Vector3f* destination) const;
    void GetColors32(ColorRGBA32* destination) const;
    void AddChannel(int32_t channel);
    void SetChannelFormat(int32_t channel, uint8_t format, uint8_t dimension);
    void RemoveChannel(int32_t channel);
    void ResizeVertices(uint32_t count, uint32_t channelMask);
    void ResizeVerticesAndChannels(uint32_t count, uint32_t wantedChannels, uint32_t reformatChannels,
                                   const VertexChannelFormats formats, const VertexStreamsLayout& streams);
    VertexStreamsLayout GetStreamsLayout() const;
    void MarkDynamic();

    enum SetIndicesOptions : uint32_t
    {
        kIndices16Bit = 1,
        kMarkCollisionStale = 2,
        kWholeMeshRange = 4,
        kKeepSubMeshBounds = 8,
    };
    bool SetIndices32(const uint32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds);
    bool SetIndices16(const uint16_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds);
    bool SetIndices(const void* indices, uint32_t count, int32_t subMesh, int32_t topology, uint32_t options);
    void GetIndices(int32_t subMesh, std::vector<uint32_t>& out) const;
    void GetTriangles(int32_t subMesh, std::vector<uint32_t>& out) const;
    void AppendTriangles(std::vector<uint32_t>& out) const;
    void SetSubMeshCount(int32_t count, bool recalculateBounds);
    void SwapIndexBytes();

    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(int32_t index);
    void RecalculateNormals();

    // Script accessors: channel 0-7, type 0 floats or else packed colours; the values as bytes
    // (element size by channel and dimension); false when there is nothing to return.
    bool GetChannelForScript(int32_t channel, int32_t channelType, int32_t dimension, std::vector<uint8_t>& out,
                             uint32_t& elementSize) const;
    // The same in two steps, for a caller that owns the memory: the element size (false as above),
    // then the values written to GetVertexCount() elements at `destination` (left as they are
    // when the mesh has no such channel).
    bool GetChannelFormatForScript(int32_t channel, int32_t channelType, int32_t dimension,
                                   uint32_t& elementSize) const;
    void ExtractChannelForScript(int32_t channel, int32_t channelType, int32_t dimension, void* destination) const;
    // Whether ExtractChannelForScript writes every one of the elements (the channel is there, with
    // its vertices, in the format read), so that the caller need not clear them first.
    bool ExtractChannelWritesAllForScript(int32_t channel, int32_t channelType, int32_t dimension) const;
    void SetChannelFromScript(int32_t channel, int32_t channelType, int32_t dimension, const void* data,
                              uint32_t count);
    // One channel of several handed over together (the arguments of SetChannelFromScript).
    struct ScriptChannelData
    {
        int32_t channel;
        int32_t channelType;
        int32_t dimension;
        const void* data;
        uint32_t count;
    };
    // The same mesh (layout, bytes, bounds, messages) as SetChannelFromScript called for each in
    // turn, but the vertex block is laid out once for all the channels being added instead of once
    // per channel.
    void SetChannelsFromScript(const ScriptChannelData* channels, uint32_t channelCount);
    void GetTrianglesForScript(int32_t subMesh, std::vector<uint32_t>& out) const;
    void GetIndicesForScript(int32_t subMesh, std::vector<uint32_t>& out) const;
    bool SetTrianglesFromScript(int32_t subMesh, int32_t topology, const int32_t* indices, uint32_t count,
                                bool calculateBounds);

    // ---- Combining (MeshEditing.cpp) ------------------------------------------------------------
    // One mesh of a combine: its vertices under `matrix`, and the triangles of one of its sub-meshes.
    struct CombineSource
    {
        const Mesh* mesh;
        // The sub-mesh whose triangles are taken (quads and strips as triangles, as GetTriangles
        // gives them); -1 takes none, the vertices still go in.
        int32_t subMesh;
        Matrix4x4f matrix;
    };
    // Replaces this mesh's vertices and indices with the sources joined in order: each source's
    // vertices at the running vertex offset, its triangles offset by it, all in one sub-mesh of
    // triangles. The channels of `channelMask` (the positions among them) come out in floats
    // (texture coordinates as pairs, colours as four floats): positions transformed as points by
    // the matrix (divided by w), normals and tangents as directions by its inverse transpose
    // (Invert_Full, then transposed) and normalised (zero when shorter than 1e-5; tangent w
    // kept), the others copied; a source lacking a channel, or holding it in another format, gives
    // what the script getter reads of it: zeros, or its converted values.
    // The result is the mesh SetChannelsFromScript of those channels (in channel order, as one
    // run) and SetTrianglesFromScript(-1, triangles, ..., true) would make of the joined arrays,
    // after Clear(false) when the mesh has vertices or indices (with the bounds recalculated when
    // no vertices come in, so they are zero); a sub-mesh of lines or points logs
    // as GetTriangles does and gives no triangles. When the mesh is empty, no source and with no
    // users or bounds listeners, the vertices are written straight into its block, once.
    // Refused with one error and no change: null sources, a source without a mesh or unreadable, a
    // sub-mesh out of range, a mask without positions or beyond the eight channels, more than
    // 65535 vertices in all (the most 16-bit indices reach).
    bool CombineTransformed(const CombineSource* sources, uint32_t sourceCount, uint32_t channelMask);

    // ---- Upload (MeshUpload.cpp) ----------------------------------------------------------------
    void UploadMeshData();
    bool GetMeshBuffers(MeshBuffers& out, uint32_t requiredChannels, Mesh* extraMesh, bool append);
    GfxBuffer* GetGPUSkinBuffer(int32_t bonesPerVertex);
    void ReleaseGPUSkinBuffers();

    // Loads the mesh empty (no vertices, indices, skin or shapes) after logging one error that
    // names it: the stored data does not hold together.
    void RejectDamagedData(const char* reason);
    // Checks a freshly read mesh against the limits every operation relies on.
    bool ValidateLoadedData(const char** reasonOut) const;
    // Skinning blends all four bones of a vertex, weighted 0 or not: a stored index past the bind
    // poses with weight 0 is read as bone 0, after one error that names the mesh.
    void ClampUnweightedBones();

private:
    // SetIndices with, when `measuredBox` is given, the box of the positions the indices reach (in
    // index order) already measured by the caller, in place of the measuring pass.
    bool SetIndicesMeasured(const void* indices, uint32_t count, int32_t subMesh, int32_t topology, uint32_t options,
                            const MinMaxAABB* measuredBox);
    // SetChannelsFromScript for a mesh without vertices given every channel it will have, in full.
    void FillNewVerticesFromScript(const ScriptChannelData* channels, uint32_t channelCount, uint32_t vertexCount,
                                   uint32_t add, uint32_t reformat, const VertexChannelFormats formats);
    // Its two halves around the copies: the layout on a block left uncleared (false when no block
    // could be had), and what the setters do besides copying, given the positions' box.
    bool LayOutNewVerticesForOverwrite(uint32_t vertexCount, uint32_t add, uint32_t reformat,
                                       const VertexChannelFormats formats);
    void FinishNewVerticesFromScript(const ScriptChannelData* channels, uint32_t channelCount, bool filled,
                                     const MinMaxAABB& vertexBox);
    void SendToUsers(const struct MessageIdentifier& message);
    void NotifyBoundsChanged();
    void FreeCachedBonesAABB() { m_CachedBonesAABB.clear_dealloc(); }
    template<class TransferFunction>
    void TransferVersion5Vertices(TransferFunction& transfer);

    SharedMeshData* m_SharedMeshData;
    SharedMeshRenderingData* m_RenderingData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_StateFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash;
    int32_t m_MaxBoneIndex;
    GfxBuffer* m_GPUSkinBuffers[3];
    bool m_CollisionDataStale;
    int32_t m_MeshUsageFlags;
    uint32_t m_MeshHandle;
    std::vector<Component*> m_Users;
    std::vector<MeshBoundsListener*> m_BoundsCallbacks;
    int32_t m_OwnerInstanceID;
    PhysicsShapeCache m_PhysicsShapeCache;
    bool m_ForceBakeCollision = false;
};

void RegisterClass_Mesh();

// A new mesh made by the factory, with an instance identifier (label "BaseObject").
Mesh* NewMesh();

// Whether the device prefers the stored colour order for mesh colours; installed by the graphics
// setup (true until then: this engine's devices read colours as stored).
void SetDeviceUsesMeshColorOrder(bool value);
bool GetDeviceUsesMeshColorOrder();
// Whether the device reads SNorm8 vertex components (half floats: GraphicsCaps).
void SetDeviceSupportsSNorm8Vertices(bool value);
