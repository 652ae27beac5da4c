#pragma once
// TimeManager: the global manager (table index 7, class 5) that owns game time. Once per frame
// Update turns the monotonic clock (GetMonotonicSeconds) into the frame's time and delta, scaled
// by the time scale and capped by the maximum allowed timestep; the player loop then calls
// StepFixedTime while it answers true and runs the fixed-update phases once per step, during
// which the fixed record is the active one (what GetCurTime and the delta readers answer).
//
//     TimeManager* time = GetTimeManager();           // null while the table has none
//     time->Update();                                 // frame start
//     while (time->StepFixedTime()) { ...fixed-update phases... }
//     float dt = time->GetDeltaTime();
//
// Its four settings ("Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum
// Particle Timestep") come from the global managers file. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"

class GameClock;

// One time line: the fixed, the dynamic (frame) and the active record share this layout.
struct TimeRecord
{
    double currentTime = 0.0;
    double previousTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kMinimumFixedDeltaTime = 0.0001f;
    static constexpr float kMaximumFixedDeltaTime = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // Fixed delta 0.02, time scale 1, maximum allowed timestep 1/3, maximum particle timestep 0.03.
    void ResetToDefaults() override;
    // Settings read from a file: non-finite or negative ones go back to their defaults, the fixed
    // delta is clamped to [0.0001, 10], both maximums are raised to it, a scale outside 0-100 is 1.
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t mode) override;

    // Time 0 on both records, counters 0, the clock's base taken now; the next update does not
    // advance, the one after takes the nominal step, and the next fixed step runs at once.
    void ResetTime(bool worldPlaying);
    // The frame update (frame start).
    virtual void Update();
    // True when a fixed step starts; false (the frame's time restored) when none is due.
    bool StepFixedTime();
    // A level was activated: time since level load restarts, the next update keeps the time and
    // the one after advances by the nominal step.
    void SyncToLevelLoad();
    // Any change of the pause state: the next advancing update takes the nominal step.
    void NotifyPauseChanged(bool paused);

    // Clamped to [0.0001, 10]; raises the maximum allowed timestep to it. NaN keeps the old value.
    void SetFixedDeltaTime(float seconds);
    // 0-100; anything else (NaN too) is refused with an error and the scale is kept.
    void SetTimeScale(float scale);
    // Never below the fixed delta; NaN keeps the old value.
    void SetMaximumDeltaTime(float seconds);
    void SetMaximumParticleDeltaTime(float seconds);

    // Seconds of the process clock since the start time (live).
    double GetRealtime() const;

    // The active record: the fixed one inside a fixed step, the dynamic one otherwise.
    double GetCurTime() const { return m_ActiveTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    const TimeRecord& GetActiveTime() const { return m_ActiveTime; }
    // The fixed and the dynamic (frame) current times.
    double GetFixedTime() const { return m_FixedTime.currentTime; }
    double GetFrameTime() const { return m_DynamicTime.currentTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }

    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }

private:
    TimeRecord m_FixedTime;
    TimeRecord m_DynamicTime;
    TimeRecord m_ActiveTime;
    bool m_SkipNextUpdate = true;
    bool m_NominalNextStep = true;
    bool m_FirstFixedStep = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_UnscaledTime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
};

// The manager at table index 7; null while the table has none.
TimeManager* GetTimeManager();
// The clock the object model reads (GameClock.h), answering from the table's time manager and 0
// without one. The engine start-up installs it.
const GameClock& GetTimeManagerClock();

void RegisterClass_TimeManager();
