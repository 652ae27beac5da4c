#include "Runtime/Player/TimeManager.h"

#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(TimeManager, 5, "")

namespace
{
// The step of an update that must not show a gap (after a reset, a level load or a pause).
constexpr float kNominalStep = 0.02f;
// Updates closer than this still advance time by it (times the scale).
constexpr float kMinimumStep = 0.00001f;

void SetFixedDelta(TimeRecord& fixed, float seconds)
{
    fixed.deltaTime = seconds;
    fixed.smoothDeltaTime = seconds;
    fixed.inverseDeltaTime = 1.0f / seconds;
}

float ClampFixedDelta(float seconds)
{
    if (seconds < TimeManager::kMinimumFixedDeltaTime)
        return TimeManager::kMinimumFixedDeltaTime;
    if (seconds > TimeManager::kMaximumFixedDeltaTime)
        return TimeManager::kMaximumFixedDeltaTime;
    return seconds;
}

// A setting read from a file that no clamp can repair (NaN, infinite, negative).
bool IsUnusable(float value)
{
    return !std::isfinite(value) || value < 0.0f;
}

class TimeManagerClock final : public GameClock
{
public:
    double GetFixedTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFixedTime() : 0.0;
    }
    double GetFrameTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFrameTime() : 0.0;
    }
    double GetCurTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetCurTime() : 0.0;
    }
    int32_t GetFrameCount() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
    float GetDeltaTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetDeltaTime() : 0.0f;
    }
    float GetUnscaledDeltaTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
    }
};

const TimeManagerClock s_Clock;
} // namespace

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetFixedDelta(m_FixedTime, kDefaultFixedDeltaTime);
    ResetTime(IsWorldPlaying());
}

void TimeManager::ResetToDefaults()
{
    SetFixedDelta(m_FixedTime, kDefaultFixedDeltaTime);
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::CheckConsistency()
{
    // A NaN setting would pass every clamp below and make StepFixedTime answer true for ever.
    float fixed = m_FixedTime.deltaTime;
    if (IsUnusable(fixed))
        fixed = kDefaultFixedDeltaTime;
    fixed = ClampFixedDelta(fixed);
    m_FixedTime.deltaTime = fixed;
    if (IsUnusable(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (m_MaximumTimestep < fixed)
        m_MaximumTimestep = fixed;
    if (IsUnusable(m_MaximumParticleTimestep))
        m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    if (m_MaximumParticleTimestep < fixed)
        m_MaximumParticleTimestep = fixed;
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= kMaximumTimeScale))
        m_TimeScale = 1.0f;
}

void TimeManager::AwakeAfterLoad(int32_t mode)
{
    SetFixedDelta(m_FixedTime, m_FixedTime.deltaTime);
}

void TimeManager::ResetTime(bool worldPlaying)
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.previousTime = 0.0;
    m_DynamicTime.deltaTime = worldPlaying ? kNominalStep : 0.0f;
    m_DynamicTime.inverseDeltaTime = worldPlaying ? 1.0f / kNominalStep : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;
    m_FixedTime.currentTime = 0.0;
    m_FixedTime.previousTime = 0.0;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_ActiveTime = m_DynamicTime;
    m_SkipNextUpdate = true;
    m_NominalNextStep = true;
    m_FirstFixedStep = true;
    m_InFixedStep = false;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_ZeroTime = GetMonotonicSeconds();
    m_StartTime = m_ZeroTime;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    const double now = GetMonotonicSeconds();
    const double unscaled = now - m_StartTime;
    m_UnscaledDeltaTime = unscaled - m_UnscaledTime;
    m_UnscaledTime = unscaled;
    if (m_SkipNextUpdate)
    {
        m_SkipNextUpdate = false;
        return;
    }

    const double current = m_DynamicTime.currentTime;
    double next;
    if (m_NominalNextStep)
    {
        next = current + static_cast<double>(m_TimeScale * kNominalStep);
    }
    else
    {
        const double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > static_cast<double>(m_MaximumTimestep))
            next = current + static_cast<double>(m_TimeScale * m_MaximumTimestep);
        else if (elapsed < static_cast<double>(kMinimumStep))
            next = current + static_cast<double>(m_TimeScale * kMinimumStep);
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime;
        else
            next = current + elapsed * static_cast<double>(m_TimeScale);
    }

    const float delta = static_cast<float>(next - current);
    m_DynamicTime.previousTime = current;
    m_DynamicTime.currentTime = next;
    m_DynamicTime.deltaTime = delta;
    m_DynamicTime.inverseDeltaTime = delta > kMinimumStep ? 1.0f / delta : 1.0f;
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    const float share = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = delta * share + m_DynamicTime.smoothDeltaTime * (1.0f - share);
    m_ActiveTime = m_DynamicTime;
    // Re-base on the clock, so a clamped or scaled frame leaves no debt for the next one.
    m_ZeroTime = now - next;
    if (m_NominalNextStep)
    {
        m_NominalNextStep = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double fixed = m_FixedTime.currentTime;
    const double delta = static_cast<double>(m_FixedTime.deltaTime);
    if (fixed + delta > m_DynamicTime.currentTime && !m_FirstFixedStep)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.previousTime = fixed;
    if (!m_FirstFixedStep)
        m_FixedTime.currentTime = fixed + delta;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    return true;
}

void TimeManager::SyncToLevelLoad()
{
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_SkipNextUpdate = true;
    m_NominalNextStep = true;
}

void TimeManager::NotifyPauseChanged(bool paused)
{
    m_NominalNextStep = true;
}

void TimeManager::SetFixedDeltaTime(float seconds)
{
    if (std::isnan(seconds))
        return;
    const float fixed = ClampFixedDelta(seconds);
    SetFixedDelta(m_FixedTime, fixed);
    if (fixed > m_MaximumTimestep)
        m_MaximumTimestep = fixed;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
    {
        m_TimeScale = scale;
        return;
    }
    LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", __LINE__, kLogModeError, 0);
}

void TimeManager::SetMaximumDeltaTime(float seconds)
{
    if (std::isnan(seconds))
        return;
    m_MaximumTimestep = seconds < m_FixedTime.deltaTime ? m_FixedTime.deltaTime : seconds;
}

void TimeManager::SetMaximumParticleDeltaTime(float seconds)
{
    if (std::isnan(seconds))
        return;
    m_MaximumParticleTimestep = seconds < m_FixedTime.deltaTime ? m_FixedTime.deltaTime : seconds;
}

double TimeManager::GetRealtime() const
{
    return GetMonotonicSeconds() - m_StartTime;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

TimeManager* GetTimeManager()
{
    return static_cast<TimeManager*>(GetGlobalManager(ManagerContext::kTimeManager));
}

const GameClock& GetTimeManagerClock()
{
    return s_Clock;
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)
