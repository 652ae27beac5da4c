#pragma once
// VRNodeTracker: the poses of the nodes a VR device tracks (the eyes, the head, the hands), asked
// of the device once a frame, and the cameras that follow the head. "HMD1_CenterEye" is derived
// from the two eyes; a tracked camera keeps the local pose it had when it first followed, and
// moves as that pose offset by the centre eye.
//
//     VRNodeTracker tracker(state);               // the state's EnumerateNode feeds it
//     tracker.Update();                           // once a frame: nodes, then the centre eye
//     tracker.UpdateTrackedCameras(true);         // cameras with a target eye follow the head
//     tracker.RestoreTrackedCameras();            // the saved local poses back
//     tracker.Reset();                            // the three eye nodes at identity
//
// Main thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct VRDeviceState;

class VRNodeTracker
{
public:
    struct Pose
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        bool seen = false;
    };

    explicit VRNodeTracker(VRDeviceState* state);

    // Asks the device for its nodes (index 0, 1, ... while it answers), drops the nodes it did not
    // report, and derives the centre eye.
    void Update();
    // Sets the centre eye from the two eyes: the midpoint and the normalised half-way rotation.
    void UpdateCenterEye();
    // Every node dropped, the three eye nodes at identity; the device hears NodesReset.
    void Reset();
    // Null for a name the tracker does not hold.
    const Pose* FindNode(const char* name) const;
    void SetNode(const char* name, const Vector3f& position, const Quaternionf& rotation);
    size_t GetNodeCount() const { return m_Nodes.size(); }

    // Cameras with a target eye, while the world plays: the local pose saved once, then set to
    // the saved pose offset by the centre eye.
    void UpdateTrackedCameras(bool worldPlaying);
    // The saved local poses of the cameras that still exist, back on them.
    void RestoreTrackedCameras();
    // The saved pose of a camera's transform; false when none was saved.
    bool GetSavedPose(int32_t transformInstanceId, Vector3f& position, Quaternionf& rotation) const;
    size_t GetTrackedCameraCount() const { return m_SavedPoses.size(); }

    // Names of the controllers seen, for the connected marks.
    std::set<std::string>& GetControllerNames() { return m_ControllerNames; }

    static const char* const kLeftEye;
    static const char* const kRightEye;
    static const char* const kCenterEye;
    // The hands' nodes, as the devices name them (the right one spelled so).
    static const char* const kLeftHand;
    static const char* const kRightHand;

private:
    struct SavedPose
    {
        Vector3f position;
        Quaternionf rotation;
    };
    VRDeviceState* m_State;
    std::map<std::string, Pose> m_Nodes;
    std::map<int32_t, SavedPose> m_SavedPoses;
    std::set<std::string> m_ControllerNames;
};

// The centre eye of two eye poses: the midpoint, and the half-way rotation (the right rotation
// negated first when the two lie in opposite hemispheres), normalised.
void VRCenterEyePose(const Vector3f& left, const Quaternionf& leftRotation, const Vector3f& right,
                     Quaternionf rightRotation, Vector3f& position, Quaternionf& rotation);
