#include "Runtime/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Assets/Misc/WeldVertices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshCollider, 64, "", false, &MeshCollider::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

const char* const MeshCollider::kConcaveTriggerText =
    "Non-convex MeshCollider cannot be used as a trigger in Quellin 5.\nIf you want to use this mesh as a trigger you "
    "have to make the MeshCollider convex.";
const char* const MeshCollider::kConcaveDynamicText =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Quellin 5.\nIf you want to use a "
    "non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const MeshCollider::kConcaveTriggerRefusedText = "Triggers on concave MeshColliders are not supported";
const char* const MeshCollider::kNeedsReadableText =
    "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";

namespace
{
const float kMinSkinWidth = 1e-20f;
const float kMaxSkinWidth = 3.4028233e38f;

const char* TopologyName(int32_t topology)
{
    static const char* const names[] = {"kPrimitiveTriangles", "kPrimitiveTriangleStrip", "kPrimitiveQuads",
                                        "kPrimitiveLines",     "kPrimitiveLineStrip",     "kPrimitivePoints"};
    return topology >= 0 && topology <= 5 ? names[topology] : "Unknown type";
}

// " <owner path>, Mesh asset path \"\" Mesh name \"<name>\"".
std::string MeshDescription(Mesh& mesh)
{
    std::string text;
    if (Object* owner = Object::IDToPointer(mesh.GetOwnerInstanceID()))
    {
        const EngineString path = DescribeScenePath(owner);
        if (!path.empty())
        {
            text += path.c_str();
            text += ", ";
        }
    }
    text += "Mesh asset path \"\" Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    return text;
}

void LogMeshError(Mesh& mesh, const std::string& message)
{
    const std::string text = message + " " + MeshDescription(mesh);
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}

// Transform type bits of a world scale matrix: 1 scaled, 2 not uniform (or sheared), 4 mirrored.
uint32_t TransformTypeOf(const Matrix3x3f& m)
{
    uint32_t type = 0;
    const float sx = m.Get(0, 0), sy = m.Get(1, 1), sz = m.Get(2, 2);
    bool offDiagonal = false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0)
                offDiagonal = true;
    if (offDiagonal || sx != sy || sy != sz)
        type |= 2;
    else if (sx != 1)
        type |= 1;
    const float det = sx * (sy * sz - m.Get(1, 2) * m.Get(2, 1)) -
                      m.Get(0, 1) * (m.Get(1, 0) * sz - m.Get(1, 2) * m.Get(2, 0)) +
                      m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - sy * m.Get(2, 0));
    if (det < 0)
        type |= 4;
    return type;
}

void HandleMeshDelete(Component* receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

void HandleMeshModified(Component* receiver, int32_t, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->MarkMeshModified();
}

// Keeps the cooking parameter block for one cook and puts the previous one back afterwards.
struct CookingParamsScope
{
    physkit::Cooking* cooking;
    physkit::CookingParams saved;
    explicit CookingParamsScope(physkit::Cooking* c) : cooking(c)
    {
        if (cooking != nullptr)
            saved = cooking->getParams();
    }
    ~CookingParamsScope()
    {
        if (cooking != nullptr)
            cooking->setParams(saved);
    }
};
} // namespace

// ---- collision-mesh pipeline ------------------------------------------------------------------------

bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (mesh.GetVertexData().GetData() == nullptr || !mesh.GetVertexData().HasChannel(kShaderChannelVertex))
    {
        LogMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    mesh.GetVerticesAsFloat3(vertices.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            char text[256];
            std::snprintf(text, sizeof(text),
                          "Failed extracting collision mesh because vertex at index %i contains a non-finite value "
                          "(%f, %f, %f).",
                          static_cast<int>(i), v.x, v.y, v.z);
            LogMeshError(mesh, text);
            return false;
        }
    }
    indices.clear();
    const SharedMeshData& data = mesh.GetSharedMeshData();
    for (int32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexData(s);
        // Indices the buffer does not hold count as none.
        const size_t available = source != nullptr ? (data.m_IndexBuffer.size() - subMesh.firstByte) / 2 : 0;
        if (source == nullptr || available < subMesh.indexCount)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "Failed getting triangles. Submesh %u has no indices.",
                          static_cast<unsigned>(s));
            LogMeshError(mesh, text);
            return false;
        }
        if (subMesh.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), source, (subMesh.indexCount / 3) * 3);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
            DestripifyToArray(source, static_cast<int>(subMesh.indexCount), indices);
        else
        {
            char text[512];
            std::snprintf(text, sizeof(text),
                          "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". "
                          "Please use either \"%s\" or \"%s\".%s",
                          static_cast<unsigned>(s), TopologyName(subMesh.topology), "TriangleStrip", "Triangles",
                          subMesh.topology == kPrimitiveQuads
                              ? " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings."
                              : "");
            LogMeshError(mesh, text);
            return false;
        }
    }
    WeldVertices(vertices, indices, remap);
    if (remap.size() != vertexCount)
    {
        // Nothing merged: every vertex keeps its index.
        remap.resize_uninitialized(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            remap[i] = static_cast<uint16_t>(i);
    }
    return true;
}

bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix, uint32_t transformType,
                       physkit::OutputStream& stream)
{
    physkit::Cooking* cooking = GetPhysicsGlobals().cooking;
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemPhysics);
    dynamic_array<uint16_t> indices(kMemPhysics), remap(kMemPhysics);
    if (!ExtractCollisionMeshData(mesh, vertices, indices, remap))
        return false;
    if (transformType != 0 && matrix != nullptr)
        for (Vector3f& v : vertices)
            v = matrix->MultiplyPoint3(v);
    if (!convex)
    {
        physkit::TriangleMeshDesc desc;
        desc.points.count = static_cast<uint32_t>(vertices.size());
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = vertices.data();
        desc.triangles.count = static_cast<uint32_t>(indices.size() / 3);
        desc.triangles.stride = 6;
        desc.triangles.data = indices.data();
        desc.flags = physkit::kMesh16BitIndices | ((transformType & 4) ? physkit::kMeshFlipNormals : 0);
        desc.convexEdgeThreshold = 0.001f;
        return cooking->cookTriangleMesh(desc, stream);
    }
    physkit::ConvexMeshDesc desc;
    desc.points.count = static_cast<uint32_t>(vertices.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = vertices.data();
    desc.flags = physkit::kConvexComputeConvex | (inflate ? physkit::kConvexInflate : 0);
    desc.vertexLimit = 256;
    const bool cooked = cooking->cookConvexMesh(desc, stream);
    if (!cooked)
    {
        char text[512];
        std::snprintf(
            text, sizeof(text),
            "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth "
            "surface regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on "
            "Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
            mesh.GetName());
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
    }
    return cooked;
}

void* CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix, uint32_t transformType,
                            float skinWidth)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr || globals.cooking == nullptr)
        return nullptr;
    MemoryStream stream(0u);
    CookingParamsScope scope(globals.cooking);
    physkit::CookingParams params = scope.saved;
    params.skinWidth = skinWidth;
    globals.cooking->setParams(params);
    void* kitMesh = nullptr;
    if (CookCollisionMesh(mesh, convex, inflate, matrix, transformType, stream))
    {
        if (convex)
            kitMesh = globals.physics->createConvexMesh(stream);
        else
            kitMesh = globals.physics->createTriangleMesh(stream);
    }
    return kitMesh;
}

void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool targetFlag, std::vector<uint8_t>& out)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    out.clear();
    if (globals.cooking == nullptr)
    {
        out.shrink_to_fit();
        return;
    }
    MemoryStream stream(0u);
    CookingParamsScope scope(globals.cooking);
    physkit::CookingParams params = scope.saved;
    params.targetPlatform = targetFlag ? 2 : 0;
    globals.cooking->setParams(params);
    if (CookCollisionMesh(mesh, convex, inflate, nullptr, 0, stream))
        out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    else
        out.shrink_to_fit();
}

void* CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t length)
{
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (globals.physics == nullptr || bytes == nullptr || length == 0)
        return nullptr;
    MemoryStream stream(const_cast<uint8_t*>(bytes), length);
    if (convex)
        return globals.physics->createConvexMesh(stream);
    return globals.physics->createTriangleMesh(stream);
}

// ---- the component ----------------------------------------------------------------------------------

void MeshCollider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMeshDelete, &HandleMeshDelete, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshCollider>(), kOnDidModifyMesh, &HandleMeshModified, nullptr);
}

MeshCollider::MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Message.collider = this;
    m_Message.warning = false;
}

MeshCollider::~MeshCollider()
{
    UnlinkNodes();
}

void MeshCollider::CleanupBeforeDestroy()
{
    UnlinkNodes();
    Super::CleanupBeforeDestroy();
}

Mesh* MeshCollider::GetMeshPtr() const
{
    Mesh* mesh = m_Mesh;
    return mesh;
}

void MeshCollider::LinkMeshUser(Mesh* mesh)
{
    if (m_MeshUser == mesh)
        return;
    if (m_MeshUser != nullptr)
        m_MeshUser->RemoveUser(this);
    m_MeshUser = mesh;
    if (mesh != nullptr)
        mesh->AddUser(this);
}

void MeshCollider::UnlinkNodes()
{
    LinkMeshUser(nullptr);
    if (m_ConcaveBody != nullptr)
        m_ConcaveBody->UnlinkConcaveMeshCollider(this);
    m_ConcaveBody = nullptr;
    UnlinkMessage(m_Message);
}

void MeshCollider::ForgetConcaveBody(Rigidbody* body)
{
    if (m_ConcaveBody == body)
        m_ConcaveBody = nullptr;
}

void MeshCollider::QueueError(const char* text)
{
    m_MessageText = text;
    if (Mesh* mesh = GetMeshPtr())
        m_MessageText += " " + MeshDescription(*mesh);
    m_Message.text = m_MessageText.c_str();
    m_Message.warning = false;
    LinkMessage(m_Message);
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = std::min(std::max(m_SkinWidth, kMinSkinWidth), kMaxSkinWidth);
}

void MeshCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    // A new mesh collider takes the mesh its game object shows.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && m_Mesh.GetInstanceID() == 0)
        if (const MeshFilter* filter = go->QueryComponent<MeshFilter>();
            filter != nullptr && filter->GetSharedMesh() != 0)
        {
            m_Mesh.SetInstanceID(filter->GetSharedMesh());
            if (go->IsActiveInHierarchy())
                Create(nullptr);
        }
    m_Convex = false;
    m_InflateMesh = false;
    m_SkinWidth = 0.01f;
    m_MeshModified = true;
}

void* MeshCollider::GetKitMesh(Vector3f& scale)
{
    Mesh* mesh = GetMeshPtr();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Transform* transform = GetTransformPtr();
    Matrix3x3f worldScale;
    worldScale.SetIdentity();
    if (transform != nullptr)
        worldScale = transform->GetWorldScale();
    const uint32_t transformType = TransformTypeOf(worldScale);
    if (m_InflateMesh)
        m_SkinWidthAtCook = m_SkinWidth;
    void* owned = (m_Shape != nullptr && !m_UsesSharedKitMesh)
                      ? (m_Convex ? static_cast<void*>(m_Shape->getGeometry().convexMesh)
                                  : static_cast<void*>(m_Shape->getGeometry().triangleMesh))
                      : nullptr;
    bool needsBake = false;
    if (transformType & 2)
        for (int r = 0; r < 3 && !needsBake; ++r)
            for (int c = 0; c < 3 && !needsBake; ++c)
                needsBake = r == c ? worldScale.Get(r, c) < 0 : std::fabs(worldScale.Get(r, c)) > 0.01f;
    void* kitMesh = nullptr;
    if (m_InflateMesh || needsBake || mesh->GetForceBakeCollision())
    {
        if (!mesh->GetIsReadable())
        {
            LogMessage(kNeedsReadableText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return nullptr;
        }
        m_UsesSharedKitMesh = false;
        const Matrix4x4f matrix(worldScale);
        kitMesh = CreateKitMeshFromMesh(*mesh, m_Convex, m_InflateMesh, &matrix, transformType, m_SkinWidth);
        scale = Vector3f::one();
    }
    else
    {
        scale = Vector3f(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
        m_UsesSharedKitMesh = true;
        // Cooked data older than the mesh's last edit is cooked again (shapes holding the old
        // data keep it until they go).
        if (mesh->GetPhysicsShapeCache().dirty)
        {
            mesh->ReleasePhysicsData();
            const_cast<PhysicsShapeCache&>(mesh->GetPhysicsShapeCache()).Clear();
        }
        kitMesh = m_Convex ? mesh->GetPhysicsConvexData() : mesh->GetPhysicsTriangleData();
    }
    // An owned kit mesh the shape still uses goes when the shape takes the new one (the shape
    // holds the last reference).
    (void)owned;
    return kitMesh;
}

void MeshCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    m_MeshAtCreate = m_Mesh.GetInstanceID();
    m_InflateAtCreate = m_InflateMesh;
    Vector3f scale;
    void* kitMesh = GetKitMesh(scale);
    if (kitMesh == nullptr)
        return;
    LinkMeshUser(GetMeshPtr());
    const physkit::MeshScale meshScale(physkit::Vec3(scale.x, scale.y, scale.z), physkit::Quat());
    if (m_Convex)
        CreateWithGeometry(physkit::Geometry::ConvexMeshGeometry(static_cast<physkit::ConvexMesh*>(kitMesh), meshScale),
                           ignore);
    else
    {
        Rigidbody* body = FindAttachedRigidbody(ignore);
        if (body != nullptr && body != m_ConcaveBody)
        {
            if (m_ConcaveBody != nullptr)
                m_ConcaveBody->UnlinkConcaveMeshCollider(this);
            m_ConcaveBody = body;
            body->LinkConcaveMeshCollider(this);
        }
        if (body == nullptr || body->GetIsKinematic())
        {
            if (m_IsTrigger)
                QueueError(kConcaveTriggerText);
            else
                CreateWithGeometry(
                    physkit::Geometry::TriangleMeshGeometry(static_cast<physkit::TriangleMesh*>(kitMesh), meshScale),
                    ignore);
        }
        else
            QueueError(kConcaveDynamicText);
    }
    // A collider owning its kit mesh that got no shape gives it back.
    if (m_Shape == nullptr && !m_UsesSharedKitMesh)
        static_cast<physkit::MeshBase*>(kitMesh)->release();
    else if (m_Shape != nullptr && !m_UsesSharedKitMesh)
        static_cast<physkit::MeshBase*>(kitMesh)->release(); // the shape holds its own reference
    m_MeshModified = false;
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    void* kitMesh = GetKitMesh(scale);
    if (kitMesh == nullptr)
    {
        LogMessage("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, __FILE__,
                   __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    physkit::Geometry geometry = m_Shape->getGeometry();
    geometry.meshScale = physkit::MeshScale(physkit::Vec3(scale.x, scale.y, scale.z), physkit::Quat());
    if (m_Convex)
        geometry.convexMesh = static_cast<physkit::ConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<physkit::TriangleMesh*>(kitMesh);
    m_Shape->setGeometry(geometry);
    if (!m_UsesSharedKitMesh)
        static_cast<physkit::MeshBase*>(kitMesh)->release(); // the shape holds its own reference
}

void MeshCollider::TransformChanged(uint32_t flags)
{
    TransformChangedBase(flags);
    if (m_Shape != nullptr)
    {
        TransformChangedGeometry(flags);
        return;
    }
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::Cleanup()
{
    LinkMeshUser(nullptr);
    if (m_ConcaveBody != nullptr)
        m_ConcaveBody->UnlinkConcaveMeshCollider(this);
    m_ConcaveBody = nullptr;
    UnlinkMessage(m_Message);
    // An owned kit mesh goes with the shape: the shape held the last reference.
    Super::Cleanup();
    m_MeshModified = false;
}

void MeshCollider::SetSharedMesh(int32_t meshInstanceID)
{
    if (meshInstanceID == m_MeshAtCreate && !m_MeshModified)
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    if (!convex && m_IsTrigger)
    {
        LogMessage(kConcaveTriggerRefusedText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Convex = convex;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetInflateMesh(bool inflate)
{
    m_InflateMesh = inflate;
    GameObject* go = GetGameObjectPtr();
    if (m_Convex && go != nullptr && go->IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = std::min(std::max(width, kMinSkinWidth), kMaxSkinWidth);
    GameObject* go = GetGameObjectPtr();
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_SkinWidthAtCook && go != nullptr && go->IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        LogMessage(kConcaveTriggerRefusedText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    Super::SetIsTrigger(trigger);
}

void MeshCollider::AwakeAfterLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        if (m_Convex != (m_Shape->getGeometryType() == physkit::kGeometryConvexMesh))
            SetConvex(m_Convex);
        if (m_Shape != nullptr)
        {
            SetSharedMesh(m_Mesh.GetInstanceID());
            SetSkinWidth(m_SkinWidth);
        }
    }
    Super::AwakeAfterLoad(mode);
}
