#pragma once
// LODGroupManager: the compact records of the level-of-detail groups and, per camera, which
// levels each group shows and how far a cross-fade has gone. A group lists up to 8 levels, each
// visible while the group's world size divided by its distance (scaled by the camera's field of
// view and the LOD bias) stays above the level's screen-relative height.
//
//     LODGroupManager& lods = GetLODGroupManager();
//     uint32_t group = lods.AddLODGroup(description, referencePoint, worldSize);
//     LODCameraData& data = lods.GetCameraLODData(parameters, cameraID, deltaTime, now);
//     if (data.masks[group] & (1u << level)) ... the level is shown
//
// Group index 0 is a placeholder meaning "no group". Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Vector3.h"

enum
{
    kMaximumLODLevels = 8,
};

// What a group's owner hands the manager: its levels and fade settings.
struct LODGroupDescription
{
    struct Level
    {
        float screenRelativeHeight; // decreasing from level 0
        float fadeTransitionWidth;
    };
    std::vector<Level> levels;
    int32_t fadeMode = 0; // 0 none, 1 cross-fade, 2 interpolating fade
    bool animateCrossFading = false;
    bool endsInBillboard = false; // the last level is one billboard renderer
    int32_t instanceID = 0;       // for messages
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint;
    float worldSize;
    float largestThreshold;
    uint32_t levelCount;
    float thresholds[kMaximumLODLevels];
    uint32_t fades[kMaximumLODLevels]; // a positive float, 0, or one of the markers below
    uint32_t forcedMask;
};

enum : uint32_t
{
    kLODFadeInterpolated = 0x80000000u,
    kLODFadeAnimatedFirst = 0x80000001u,
    kLODFadeAnimatedLater = 0x80000003u,
};

struct LODCameraParameters
{
    bool orthographic;
    Vector3f position;
    float fieldOfView; // vertical, degrees
    float orthographicSize;
};

struct LODCameraData
{
    int32_t cameraID;
    double lastUpdate;
    std::vector<uint8_t> masks;
    std::vector<float> fades;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // `owner` is handed back by RemoveLODGroup when its record moves.
    uint32_t AddLODGroup(const LODGroupDescription& group, const Vector3f& referencePoint, float worldSize,
                         void* owner = nullptr);
    // The last group takes the removed one's index; returns its owner (null when none moved).
    void* RemoveLODGroup(uint32_t index);
    void UpdateLODGroup(uint32_t index, const LODGroupDescription& group, const Vector3f& referencePoint,
                        float worldSize);
    void SetGroupCount(uint32_t count);
    void ClearGroups();
    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_Records.size()); }
    const LODGroupRecord& GetRecord(uint32_t index) const { return m_Records[index]; }
    void SetForcedMask(uint32_t index, uint32_t mask) { m_Records[index].forcedMask = mask; }

    // Selects the levels of every group for the camera (at most every millisecond of `now`).
    LODCameraData& GetCameraLODData(const LODCameraParameters& camera, int32_t cameraID, float deltaTime, double now);
    // The camera's data, or null when it never selected.
    const LODCameraData* FindCameraLODData(int32_t cameraID) const;
    void RemoveCamera(int32_t cameraID);
    // Drops the data of cameras that have not selected for longer than the cross-fade duration.
    void RemoveStaleCameras(double now);
    size_t GetCameraCount() const { return m_Cameras.size(); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetCrossFadeDuration() const { return m_CrossFadeDuration; }

    // The selection of one group from start level `start` (start mask `startMask`), at relative
    // distance `distance`, advancing animated fades by `step`.
    static void ComputeLODForGroup(const LODGroupRecord& record, uint32_t start, uint32_t startMask, uint8_t& mask,
                                   float& fade, float distance, float step);

private:
    std::vector<LODGroupRecord> m_Records;
    std::vector<void*> m_Owners;
    std::vector<LODCameraData> m_Cameras;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeDuration = 0.5f;
};

// The global manager.
LODGroupManager& GetLODGroupManager();

// CalculateLODFade (the fade a renderer's shader gets) is the culling's: CullResults.h.
