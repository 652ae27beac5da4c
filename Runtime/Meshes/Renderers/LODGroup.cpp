#include "Runtime/Meshes/Renderers/LODGroup.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(LODGroup, 205, "", false, &LODGroup::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

namespace
{
double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double (*s_Clock)() = &MonotonicSeconds;

// Every camera's culling asks for the levels its position selects.
const uint8_t* ProvideLODMasks(Camera& camera, const CullingParameters& parameters, const float*& outFades)
{
    outFades = nullptr;
    LODGroupManager& lods = GetLODGroupManager();
    if (lods.GetGroupCount() <= 1)
        return nullptr;
    const float inverse = GetCameraHooks().getInverseDeltaTime != nullptr ? GetCameraHooks().getInverseDeltaTime() : 0;
    const float delta = inverse > 0 ? 1.0f / inverse : 0.0f;
    const double now = s_Clock();
    lods.RemoveStaleCameras(now);
    const LODCameraParameters view = {parameters.isOrthographic, parameters.lodPosition, parameters.lodFieldOfView,
                                      parameters.orthoSize};
    const LODCameraData& data = lods.GetCameraLODData(view, camera.GetInstanceID(), delta, now);
    outFades = data.fades.data();
    return data.masks.data();
}

void HandleTransformChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<LODGroup*>(receiver)->UpdateWorldPlacement();
}

Renderer* ResolveRenderer(const LODRenderer& entry)
{
    Renderer* renderer = entry.renderer.Resolve();
    return renderer;
}
} // namespace

void LODGroup::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<LODGroup>(), kOnTransformChanged, &HandleTransformChanged,
                                                nullptr);
    SetLODMaskProvider(&ProvideLODMasks);
}

LODGroup::LODGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LocalReferencePoint(0, 0, 0)
    , m_Size(1.0f)
    , m_FadeMode(0)
    , m_AnimateCrossFading(false)
    , m_LODs(kMemRenderer)
    , m_ManagerIndex(0)
{
}

LODGroup::~LODGroup()
{
    Unregister();
}

void LODGroup::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    // Loaded or edited data: a group in the manager takes the new levels.
    if (IsAddedToManager())
    {
        Unregister();
        Register();
    }
}

void LODGroup::AddToManager()
{
    Register();
}

void LODGroup::RemoveFromManager()
{
    Unregister();
}

void LODGroup::SetLODs(const dynamic_array<LODLevel>& levels)
{
    Unregister();
    m_LODs = levels;
    if (IsAddedToManager())
        Register();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    UpdateWorldPlacement();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    UpdateWorldPlacement();
}

bool LODGroup::Validate() const
{
    if (m_LODs.size() > kMaximumLODLevels)
    {
        LogMessage(FormatString("LODGroup '%s' has %d levels; at most %d are allowed.", GetName(), int(m_LODs.size()),
                                int(kMaximumLODLevels))
                       .c_str(),
                   0, "", __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    float previous = 1.0f;
    for (size_t i = 0; i < m_LODs.size(); ++i)
    {
        const float h = m_LODs[i].screenRelativeHeight;
        if (!(h > 0.0f) || !(h <= 1.0f) || (i > 0 && !(h < previous)) || !(m_LODs[i].fadeTransitionWidth >= 0.0f))
        {
            LogMessage(FormatString("LODGroup '%s': level %d has the screen relative height %g; heights must lie in "
                                    "(0, 1] and decrease from level 0.",
                                    GetName(), int(i), double(h))
                           .c_str(),
                       0, "", __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
        previous = h;
    }
    return true;
}

void LODGroup::Describe(LODGroupDescription& description, Vector3f& point, float& size) const
{
    for (const LODLevel& level : m_LODs)
        description.levels.push_back({level.screenRelativeHeight, level.fadeTransitionWidth});
    description.fadeMode = m_FadeMode;
    description.animateCrossFading = m_AnimateCrossFading;
    description.instanceID = GetInstanceID();
    Transform* t =
        GetGameObjectPtr() != nullptr ? static_cast<Transform*>(GetGameObject().GetTransformComponent()) : nullptr;
    point = t != nullptr ? t->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
    float scale = 1.0f;
    if (t != nullptr)
    {
        const Vector3f s = t->GetWorldScaleLossy();
        scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    size = m_Size * scale;
}

void LODGroup::Register()
{
    if (m_ManagerIndex != 0 || m_LODs.empty() || !Validate())
        return;
    LODGroupDescription description;
    Vector3f point;
    float size;
    Describe(description, point, size);
    m_ManagerIndex = GetLODGroupManager().AddLODGroup(description, point, size, this);
    ApplyRendererReferences(m_ManagerIndex);
}

void LODGroup::Unregister()
{
    if (m_ManagerIndex == 0)
        return;
    ApplyRendererReferences(0);
    const uint32_t index = m_ManagerIndex;
    m_ManagerIndex = 0;
    if (auto* moved = static_cast<LODGroup*>(GetLODGroupManager().RemoveLODGroup(index)))
    {
        moved->m_ManagerIndex = index;
        moved->ApplyRendererReferences(index);
    }
}

void LODGroup::ApplyRendererReferences(uint32_t index)
{
    for (const LODLevel& level : m_LODs)
        for (const LODRenderer& entry : level.renderers)
            if (Renderer* renderer = ResolveRenderer(entry))
                renderer->SetLODReference(index, index != 0 ? GetRendererLODMask(*renderer) : 0);
}

uint8_t LODGroup::GetRendererLODMask(const Renderer& renderer) const
{
    uint8_t mask = 0;
    const int32_t id = renderer.GetInstanceID();
    for (size_t i = 0; i < m_LODs.size() && i < kMaximumLODLevels; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= uint8_t(1u << i);
    return mask;
}

void LODGroup::UpdateWorldPlacement()
{
    if (m_ManagerIndex == 0)
        return;
    LODGroupDescription description;
    Vector3f point;
    float size;
    Describe(description, point, size);
    GetLODGroupManager().UpdateLODGroup(m_ManagerIndex, description, point, size);
}

void SetLODGroupClock(double (*clock)())
{
    s_Clock = clock != nullptr ? clock : &MonotonicSeconds;
}
