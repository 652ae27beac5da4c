#include "Runtime/Meshes/Renderers/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
float AsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t AsBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool IsMarker(uint32_t bits)
{
    return bits == kLODFadeInterpolated || bits == kLODFadeAnimatedFirst || bits == kLODFadeAnimatedLater;
}

bool IsAnimated(uint32_t bits)
{
    return bits == kLODFadeAnimatedFirst || bits == kLODFadeAnimatedLater;
}

// Moves an animated cross-fade of level mask m on; false when the visible mask is not part of
// such a fade (the caller then shows the level alone).
bool AnimatedStep(uint32_t marker, uint32_t m, uint8_t& visible, float& fade, float step)
{
    if (step <= 0)
        return false;
    const uint32_t v = visible;
    if (marker == kLODFadeAnimatedLater)
    {
        if (v == (m >> 1))
        {
            visible = uint8_t(m | (m >> 1));
            fade = 1.0f;
            return true;
        }
        if (v == (m | (m >> 1)))
        {
            fade -= step;
            if (fade <= 0)
            {
                visible = uint8_t(m);
                fade = 0;
            }
            return true;
        }
    }
    if (v == ((m << 1) & 0xFF))
    {
        visible = uint8_t(m | (m << 1));
        fade = 0;
        return true;
    }
    if (v == ((m | (m << 1)) & 0xFF))
    {
        fade += step;
        if (fade >= 1)
        {
            visible = uint8_t(m);
            fade = 0;
        }
        return true;
    }
    return false;
}
} // namespace

LODGroupManager::LODGroupManager()
{
    m_Records.push_back(LODGroupRecord{});
    m_Owners.push_back(nullptr);
}

uint32_t LODGroupManager::AddLODGroup(const LODGroupDescription& group, const Vector3f& referencePoint, float worldSize,
                                      void* owner)
{
    const uint32_t index = static_cast<uint32_t>(m_Records.size());
    m_Records.push_back(LODGroupRecord{});
    m_Owners.push_back(owner);
    UpdateLODGroup(index, group, referencePoint, worldSize);
    for (LODCameraData& camera : m_Cameras)
    {
        camera.masks.push_back(0);
        camera.fades.push_back(0);
    }
    m_Records[index].forcedMask = 0;
    return index;
}

void LODGroupManager::UpdateLODGroup(uint32_t index, const LODGroupDescription& group, const Vector3f& referencePoint,
                                     float worldSize)
{
    LODGroupRecord& record = m_Records[index];
    record.worldReferencePoint = referencePoint;
    record.worldSize = worldSize;
    record.largestThreshold = 0;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(group.levels.size(), kMaximumLODLevels));
    record.levelCount = n;
    uint32_t firstFaded = 0;
    if (group.fadeMode == 2 && n > 0)
        firstFaded = group.endsInBillboard ? (n >= 2 ? n - 2 : 0) : n - 1;
    bool animated = group.animateCrossFading;
    if (animated && group.levels.size() == kMaximumLODLevels)
    {
        LogMessage(
            FormatString("Animated Cross-fading is disabled for LODGroups with %d LODs.", kMaximumLODLevels).c_str(), 0,
            "", __LINE__, kLogModeWarning, group.instanceID);
        animated = false;
    }
    for (uint32_t i = 0; i < kMaximumLODLevels; ++i)
    {
        record.thresholds[i] = 0;
        record.fades[i] = 0;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const LODGroupDescription::Level& level = group.levels[i];
        record.thresholds[i] = worldSize / level.screenRelativeHeight;
        if (std::fabs(worldSize) > 1e-6f)
        {
            if (i >= firstFaded && group.fadeMode != 0)
            {
                if (animated)
                    record.fades[i] = i == firstFaded ? kLODFadeAnimatedFirst : kLODFadeAnimatedLater;
                else if (level.fadeTransitionWidth > 1e-5f)
                {
                    const float previous = i == 0 ? 1.0f : group.levels[i - 1].screenRelativeHeight;
                    const float h = level.screenRelativeHeight;
                    record.fades[i] =
                        AsBits(record.thresholds[i] - worldSize / (h + level.fadeTransitionWidth * (previous - h)));
                }
            }
            else if (i < firstFaded && group.fadeMode == 2)
                record.fades[i] = kLODFadeInterpolated;
        }
        record.largestThreshold = std::max(record.largestThreshold, record.thresholds[i]);
    }
}

void* LODGroupManager::RemoveLODGroup(uint32_t index)
{
    const uint32_t last = static_cast<uint32_t>(m_Records.size()) - 1;
    if (index == 0 || index > last)
        return nullptr;
    m_Records[index] = m_Records[last];
    m_Owners[index] = m_Owners[last];
    m_Records.pop_back();
    m_Owners.pop_back();
    for (LODCameraData& camera : m_Cameras)
    {
        camera.masks[index] = camera.masks[last];
        camera.fades[index] = camera.fades[last];
        camera.masks.pop_back();
        camera.fades.pop_back();
    }
    return index != last ? m_Owners[index] : nullptr;
}

void LODGroupManager::SetGroupCount(uint32_t count)
{
    m_Records.resize(std::max(count, 1u), LODGroupRecord{});
    m_Owners.resize(m_Records.size(), nullptr);
    for (LODCameraData& camera : m_Cameras)
    {
        camera.masks.resize(m_Records.size(), 0);
        camera.fades.resize(m_Records.size(), 0);
    }
}

void LODGroupManager::ClearGroups()
{
    SetGroupCount(1);
}

void LODGroupManager::ComputeLODForGroup(const LODGroupRecord& record, uint32_t start, uint32_t startMask,
                                         uint8_t& mask, float& fade, float distance, float step)
{
    if (record.forcedMask != 0)
    {
        mask = uint8_t(record.forcedMask);
        fade = 0;
        return;
    }
    const uint32_t n = record.levelCount;
    if (start >= n || distance >= record.largestThreshold)
    {
        if (n == 0 || !IsAnimated(record.fades[n - 1]))
        {
            mask = 0;
            fade = 0;
            return;
        }
        // The last level fades out through "last level plus the culled bit" (animated fades are
        // refused for 8 levels, so the culled bit fits the byte).
        const uint32_t culled = 1u << n;
        const uint32_t last = culled >> 1;
        if (step <= 0)
            mask = uint8_t(culled);
        else if (mask == last)
        {
            mask = uint8_t(culled | last);
            fade = 1.0f;
        }
        else if (mask == (culled | last))
        {
            fade -= step;
            if (fade <= 0)
            {
                mask = uint8_t(culled);
                fade = 0;
            }
        }
        else
        {
            mask = uint8_t(culled);
            fade = 0;
        }
        return;
    }
    uint32_t m = startMask;
    uint32_t selected = n;
    for (uint32_t i = start; i < n; ++i, m <<= 1)
        if (record.thresholds[i] > distance)
        {
            selected = i;
            break;
        }
    if (selected == n)
    {
        mask = 0;
        fade = 0;
        return;
    }
    const uint32_t bits = record.fades[selected];
    const float f = AsFloat(bits);
    if (!IsMarker(bits) && f > 0)
    {
        const float left = record.thresholds[selected] - distance;
        if (left < f)
        {
            mask = uint8_t(m | (m << 1));
            fade = left / f;
        }
        else
        {
            mask = uint8_t(m);
            fade = 0;
        }
        return;
    }
    if (bits == kLODFadeInterpolated)
    {
        const float h = selected == 0 ? record.worldSize : record.thresholds[selected - 1];
        mask = uint8_t(m);
        fade = (distance - h) / (record.thresholds[selected] - h);
        return;
    }
    if (IsAnimated(bits) && AnimatedStep(bits, m, mask, fade, step))
        return;
    mask = uint8_t(m);
    fade = 0;
}

LODCameraData& LODGroupManager::GetCameraLODData(const LODCameraParameters& camera, int32_t cameraID, float deltaTime,
                                                 double now)
{
    auto found = std::find_if(m_Cameras.begin(), m_Cameras.end(),
                              [cameraID](const LODCameraData& data) { return data.cameraID == cameraID; });
    if (found == m_Cameras.end())
    {
        LODCameraData data;
        data.cameraID = cameraID;
        // Never updated: the first request always selects.
        data.lastUpdate = -1e30;
        data.masks.assign(m_Records.size(), 0);
        data.fades.assign(m_Records.size(), 0.0f);
        m_Cameras.push_back(std::move(data));
        found = m_Cameras.end() - 1;
    }
    LODCameraData& data = *found;
    if (now - data.lastUpdate <= 0.001)
        return data;
    data.lastUpdate = now;
    const float k =
        camera.orthographic ? camera.orthographicSize : std::tan(camera.fieldOfView * 3.14159265358979f / 360.0f);
    const float scale = 2.0f * k / m_LODBias;
    data.fades[0] = 0;
    const uint32_t start = static_cast<uint32_t>(std::max(m_MaximumLODLevel, 0));
    const uint32_t startMask = 1u << std::min<uint32_t>(start, 7u);
    const float step = m_CrossFadeDuration > 0 ? deltaTime / m_CrossFadeDuration : 1.0f;
    const size_t count = m_Records.size();
    const LODGroupRecord* records = m_Records.data();
    uint8_t* masks = data.masks.data();
    float* fades = data.fades.data();
    for (size_t i = 1; i < count; ++i)
    {
        const LODGroupRecord& record = records[i];
        float distance = scale;
        if (!camera.orthographic)
        {
            const Vector3f d = camera.position - record.worldReferencePoint;
            distance = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        // The common case in place: nothing forced, on screen, and a level without any fade.
        if (record.forcedMask == 0 && start < record.levelCount && distance < record.largestThreshold)
        {
            uint32_t level = start;
            uint32_t m = startMask;
            while (level < record.levelCount && !(record.thresholds[level] > distance))
            {
                ++level;
                m <<= 1;
            }
            if (level < record.levelCount && record.fades[level] == 0)
            {
                masks[i] = uint8_t(m);
                fades[i] = 0;
                continue;
            }
        }
        ComputeLODForGroup(record, start, startMask, masks[i], fades[i], distance, step);
    }
    return data;
}

const LODCameraData* LODGroupManager::FindCameraLODData(int32_t cameraID) const
{
    for (const LODCameraData& data : m_Cameras)
        if (data.cameraID == cameraID)
            return &data;
    return nullptr;
}

void LODGroupManager::RemoveCamera(int32_t cameraID)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        if (m_Cameras[i].cameraID == cameraID)
        {
            m_Cameras[i] = std::move(m_Cameras.back());
            m_Cameras.pop_back();
            return;
        }
}

void LODGroupManager::RemoveStaleCameras(double now)
{
    for (size_t i = 0; i < m_Cameras.size();)
        if (now - m_Cameras[i].lastUpdate > m_CrossFadeDuration)
        {
            m_Cameras[i] = std::move(m_Cameras.back());
            m_Cameras.pop_back();
        }
        else
            ++i;
}

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager s_Manager;
    return s_Manager;
}
