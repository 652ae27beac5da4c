// Tracked nodes and the cameras that follow the head (see VRNodeTracker.h).
#include "Runtime/Player/VR/VRNodeTracker.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Player/VR/VRDeviceRecords.h"

const char* const VRNodeTracker::kLeftEye = "HMD1_LeftEye";
const char* const VRNodeTracker::kRightEye = "HMD1_RightEye";
const char* const VRNodeTracker::kCenterEye = "HMD1_CenterEye";
const char* const VRNodeTracker::kLeftHand = "HMD1_LeftHand";
const char* const VRNodeTracker::kRightHand = "HMD1_Righthand";

namespace
{
const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

Transform* CameraTransform(const Camera& camera)
{
    GameObject* owner = camera.GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
}

template<class Visit>
void ForEachStereoCamera(Visit visit)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
        for (int32_t id : *list)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || !object->IsDerivedFrom<Camera>())
                continue;
            Camera& camera = *static_cast<Camera*>(object);
            if (camera.GetTargetEye() != 0)
                visit(camera);
        }
}
} // namespace

void VRCenterEyePose(const Vector3f& left, const Quaternionf& leftRotation, const Vector3f& right,
                     Quaternionf rightRotation, Vector3f& position, Quaternionf& rotation)
{
    position = (left + right) * 0.5f;
    if (Dot(leftRotation, rightRotation) < 0.0f)
        rightRotation = Quaternionf(-rightRotation.x, -rightRotation.y, -rightRotation.z, -rightRotation.w);
    rotation = NormalizeSafe(leftRotation + rightRotation);
}

VRNodeTracker::VRNodeTracker(VRDeviceState* state) : m_State(state)
{
    Reset();
}

void VRNodeTracker::SetNode(const char* name, const Vector3f& position, const Quaternionf& rotation)
{
    Pose& pose = m_Nodes[name];
    pose.position = position;
    pose.rotation = rotation;
    pose.seen = true;
}

const VRNodeTracker::Pose* VRNodeTracker::FindNode(const char* name) const
{
    auto it = m_Nodes.find(name);
    return it != m_Nodes.end() ? &it->second : nullptr;
}

void VRNodeTracker::Update()
{
    if (m_State == nullptr || m_State->enumerateNode == nullptr)
        return;
    for (auto& node : m_Nodes)
        node.second.seen = false;
    VRNodeRecord record;
    for (int32_t index = 0;; ++index)
    {
        std::memset(&record, 0, sizeof(record));
        if (!m_State->enumerateNode(index, &record))
            break;
        record.name[sizeof(record.name) - 1] = '\0';
        SetNode(record.name, Vector3f(record.position[0], record.position[1], record.position[2]),
                Quaternionf(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]));
    }
    UpdateCenterEye();
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
        it = it->second.seen ? std::next(it) : m_Nodes.erase(it);
}

void VRNodeTracker::UpdateCenterEye()
{
    const Pose* left = FindNode(kLeftEye);
    const Pose* right = FindNode(kRightEye);
    if (left == nullptr || right == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    VRCenterEyePose(left->position, left->rotation, right->position, right->rotation, position, rotation);
    SetNode(kCenterEye, position, rotation);
}

void VRNodeTracker::Reset()
{
    m_Nodes.clear();
    for (const char* name : {kLeftEye, kRightEye, kCenterEye})
        SetNode(name, Vector3f(0.0f, 0.0f, 0.0f), kIdentity);
    if (m_State != nullptr && m_State->nodesReset != nullptr)
        m_State->nodesReset();
}

void VRNodeTracker::UpdateTrackedCameras(bool worldPlaying)
{
    if (!worldPlaying)
        return;
    const Pose* center = FindNode(kCenterEye);
    const Vector3f nodePosition = center != nullptr ? center->position : Vector3f(0.0f, 0.0f, 0.0f);
    const Quaternionf nodeRotation = center != nullptr ? center->rotation : kIdentity;
    ForEachStereoCamera([&](Camera& camera) {
        Transform* transform = CameraTransform(camera);
        if (transform == nullptr)
            return;
        const int32_t id = transform->GetInstanceID();
        auto it = m_SavedPoses.find(id);
        if (it == m_SavedPoses.end())
        {
            SavedPose saved = {transform->GetLocalPosition(), transform->GetLocalRotation()};
            it = m_SavedPoses.emplace(id, saved).first;
            if (m_State != nullptr && m_State->transformRegistered != nullptr)
            {
                const float pose[7] = {saved.position.x, saved.position.y, saved.position.z, saved.rotation.x,
                                       saved.rotation.y, saved.rotation.z, saved.rotation.w};
                m_State->transformRegistered(id, pose);
            }
        }
        const SavedPose& saved = it->second;
        transform->SetLocalPosition(saved.position + RotateVectorByQuat(saved.rotation, nodePosition));
        transform->SetLocalRotation(saved.rotation * nodeRotation);
    });
}

void VRNodeTracker::RestoreTrackedCameras()
{
    for (const auto& entry : m_SavedPoses)
    {
        Object* object = Object::IDToPointer(entry.first);
        if (object == nullptr || !object->IsDerivedFrom<Transform>())
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        transform.SetLocalPosition(entry.second.position);
        transform.SetLocalRotation(entry.second.rotation);
    }
    m_SavedPoses.clear();
}

bool VRNodeTracker::GetSavedPose(int32_t transformInstanceId, Vector3f& position, Quaternionf& rotation) const
{
    auto it = m_SavedPoses.find(transformInstanceId);
    if (it == m_SavedPoses.end())
        return false;
    position = it->second.position;
    rotation = it->second.rotation;
    return true;
}
