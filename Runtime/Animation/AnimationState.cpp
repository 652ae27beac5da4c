#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}
} // namespace

float WrapTime(float start, float stop, int32_t mode, float t)
{
    if (start <= t && t < stop)
        return t;
    const float length = stop - start;
    switch (mode)
    {
        case kWrapClamp:
        case kWrapClampHold: return t < start ? start : stop;
        case kWrapLoop: return start + ((t - start) - length * std::floor((t - start) / length));
        case kWrapPingPong:
        {
            float x = t - start;
            x = x - 2.0f * length * std::floor(x / (2.0f * length));
            x = x - length;
            return start + (length - std::fabs(x));
        }
        default: return t;
    }
}

AnimationState::AnimationState()
    : m_ScriptHandle(0)
    , m_Curves(nullptr)
    , m_Weight(0.0f)
    , m_WrappedTime(0.0f)
    , m_Time(0.0)
    , m_LastGlobalTime(0.0)
    , m_Layer(0)
    , m_Speed(1.0f)
    , m_PlaybackSpeed(1.0f)
    , m_StopTime(0.0f)
    , m_AutoFadeOutLength(0.0f)
    , m_FadeTarget(0.0f)
    , m_Flags(0)
    , m_EventIndex(-1)
    , m_DirtyBits(3)
    , m_WrapMode(0)
    , m_BlendMode(kBlendNormal)
    , m_FadeSpeed(0.0f)
    , m_SavedWrappedTime(0.0f)
    , m_SavedWeight(0.0f)
    , m_ClipStartTime(0.0f)
    , m_ClipStopTime(0.0f)
    , m_Clip(nullptr)
{
    m_ClipUser.state = this;
}

AnimationState::~AnimationState()
{
    const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
    if (m_ScriptHandle != 0 && hooks != nullptr && hooks->releaseStateHandle != nullptr)
        hooks->releaseStateHandle(m_ScriptHandle - 1);
    m_ClipUser.Unlink();
    SetCurves(nullptr, false);
}

void AnimationState::SetCurves(Curves* curves, bool owns)
{
    if (HasFlag(kOwnsCurves) && m_Curves != curves)
        delete m_Curves;
    m_Curves = curves;
    SetFlag(kOwnsCurves, owns);
}

void AnimationState::Init(const char* name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime)
{
    SetFlag(kIsClone, isClone);
    m_Clip = clip;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStartTime = range.first;
        m_ClipStopTime = range.second;
        m_ClipUser.InsertBefore(clip->GetLegacyUsers());
        m_Name = name;
        SetFlag(kHasEvents, clip->HasEvents());
    }
    m_BlendMode = kBlendNormal;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_AutoFadeOutLength = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_PlaybackSpeed = 1.0f;
    SetFlag(kFading | kEnabled | kStopWhenFaded | kAutoDestroy | kAutoFadeOutStarted | kDestroyPending |
                kEventIndexLost,
            false);
    SetFlag(kTimeSet, true);
    SetWrapMode(wrapMode);
    m_WrappedTime = Wrap(0.0f);
    m_DirtyBits = 3;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = Wrap(static_cast<float>(m_Time));
    if (mode == kWrapDefault || mode == kWrapClamp)
        m_StopTime = m_Speed >= 0.0f ? m_ClipStopTime : m_ClipStartTime;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    SetWrapMode(m_WrapMode); // the stop time follows the direction
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !IsEnabled())
        m_LastGlobalTime = GetGameClock().GetCurTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = Wrap(static_cast<float>(time));
    SetFlag(kTimeSet, true);
    SetFlag(kEventIndexLost, false);
}

void AnimationState::Stop()
{
    if (HasFlag(kEnabled) && HasFlag(kAutoDestroy))
        SetFlag(kDestroyPending, true);
    m_Time = 0.0;
    m_WrappedTime = Wrap(0.0f);
    SetFlag(kFading | kEnabled | kStopWhenFaded | kEventIndexLost, false);
    SetFlag(kTimeSet, true);
}

void AnimationState::SetupFade(bool stopWhenFaded, float target, float length)
{
    float speed = double(length) > 0.001 ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    if (!(HasFlag(kFading) && std::fabs(m_FadeTarget - target) <= 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed)))
        m_FadeSpeed = speed;
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    SetFlag(kFading | kStopWhenFaded | kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

bool AnimationState::UpdateFade(bool snap, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    const bool finished =
        snap || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!finished)
        return false;
    m_Weight = m_FadeTarget;
    const bool stop = HasFlag(kStopWhenFaded);
    SetFlag(kFading | kAutoFadeOutStarted, false);
    if (!stop)
        return false;
    m_SavedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateAutoStop(float dt)
{
    bool result = false;
    if (!HasFlag(kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapClamp))
    {
        const float remaining = m_Speed >= 0.0f
                                    ? static_cast<float>(m_Time - (double(m_StopTime) - double(m_AutoFadeOutLength)))
                                    : static_cast<float>((double(m_StopTime) + double(m_AutoFadeOutLength)) - m_Time);
        if (remaining > 0.0f)
        {
            SetupFade(true, 0.0f, m_AutoFadeOutLength);
            SetFlag(kAutoFadeOutStarted, true);
            result = UpdateFade(m_AutoFadeOutLength == 0.0f, remaining);
        }
    }
    if (HasFlag(kFading))
        result = UpdateFade(false, dt);
    return result;
}

bool AnimationState::FireEvents(bool forward, Animation* component, bool reverse, float limit, float base,
                                double offset, float previousWrapped)
{
    if (m_Clip == nullptr || component == nullptr)
        return true;
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int32_t count = static_cast<int32_t>(events.size());
    if (HasFlag(kTimeSet) && !HasFlag(kEventIndexLost))
    {
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[i].time >= previousWrapped)
                    found = i;
        }
        else
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= previousWrapped)
                    found = i;
        SetFlag(kTimeSet, false);
        if (found >= 0)
        {
            m_EventIndex = found;
            SetFlag(kEventIndexLost, false);
        }
        else
            SetFlag(kEventIndexLost, true);
    }
    if (m_EventIndex < 0)
        return true;
    const float speedBefore = m_PlaybackSpeed;
    while (m_EventIndex < static_cast<int32_t>(m_Clip->GetEvents().size()))
    {
        // A handler may change the clip's events: read the event again after each call.
        AnimationEvent& event = m_Clip->GetEvents()[m_EventIndex];
        if ((forward && event.time > limit) || (!forward && event.time < limit))
            return true;
        const float eventTime = event.time;
        FireAnimationEvent(event, *component, this, nullptr, nullptr);
        if (m_Clip == nullptr)
            return true;
        if (!HasFlag(kTimeSet) || HasFlag(kEventIndexLost))
        {
            m_EventIndex += forward ? 1 : -1;
            if (m_EventIndex < 0)
                return true;
            continue;
        }
        // The handler set the time. Only a reversal of direction that kept the wrapped time is
        // continued from the event itself.
        if (Sign(m_PlaybackSpeed) == Sign(speedBefore) || m_WrappedTime != previousWrapped)
            return false;
        const double along = double(eventTime) - double(base);
        m_Time = reverse ? -along + offset : offset + along;
        m_WrappedTime = eventTime;
        if (m_PlaybackSpeed == 0.0f)
        {
            SetFlag(kTimeSet, true);
            SetFlag(kEventIndexLost, true);
        }
        else
        {
            m_EventIndex += forward ? -1 : 1;
            SetFlag(kTimeSet, false);
            SetFlag(kEventIndexLost, false);
        }
        return false;
    }
    return true;
}

bool AnimationState::UpdateTime(double globalTime, Animation* component)
{
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = dt * m_PlaybackSpeed;
    if (delta != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += delta;
        const double T = m_Time;
        const float w0 = m_WrappedTime;
        const float start = m_ClipStartTime;
        const float stop = m_ClipStopTime;
        const float L = stop - start;
        const bool forward = m_PlaybackSpeed >= 0.0f;
        const bool events = HasFlag(kHasEvents);
        const int32_t eventCount = m_Clip != nullptr ? static_cast<int32_t>(m_Clip->GetEvents().size()) : 0;
        float w = w0 + delta;
        switch (m_WrapMode)
        {
            case kWrapDefault:
                if (events)
                    FireEvents(forward, component, false, w, start, start, w0);
                break;
            case kWrapClamp:
            case kWrapClampHold:
                w = T < start ? start : (T > stop ? stop : static_cast<float>(T));
                if (events)
                    FireEvents(forward, component, false, static_cast<float>(T), start, start, w0);
                break;
            case kWrapLoop:
            {
                if (w >= stop || w < start)
                {
                    const bool pastEnd = w >= stop;
                    const float wrapped =
                        static_cast<float>(start + ((T - start) - L * std::floor((T - start) / double(L))));
                    if (events)
                    {
                        const double o = pastEnd ? T - (wrapped - start) - L : T + (stop - wrapped);
                        if (FireEvents(forward, component, false, pastEnd ? stop : start, start, o, w0))
                        {
                            m_EventIndex = pastEnd ? 0 : eventCount - 1;
                            SetFlag(kTimeSet | kEventIndexLost, false);
                            FireEvents(forward, component, false, wrapped, start, pastEnd ? o + L : o - L, w0);
                        }
                    }
                    w = wrapped;
                }
                else if (events)
                    FireEvents(forward, component, false, w, start, T - (w - start), w0);
                break;
            }
            case kWrapPingPong:
            {
                const float x = static_cast<float>((T - start) - 2.0 * L * std::floor((T - start) / (2.0 * L)) - L);
                const float wrapped = start + (L - std::fabs(x));
                auto cycle = [&](double u) {
                    double q = (u - start) / L;
                    if (q < 0.0)
                        q += -0.99999994;
                    return static_cast<int64_t>(q);
                };
                const int64_t c0 = cycle(oldTime);
                const int64_t c1 = cycle(T);
                const bool dir = (c1 % 2 == 0) ? forward : !forward;
                if (events)
                {
                    const bool positive = m_PlaybackSpeed >= 0.0f;
                    if (c0 == c1)
                        FireEvents(dir, component, false, wrapped, start, T - (wrapped - start), w0);
                    else if (dir)
                    {
                        const double o = positive ? T - (wrapped - start) : T + (wrapped - start);
                        if (FireEvents(false, component, positive, start, start, o, w0))
                        {
                            AnimationClip::Events& list = m_Clip->GetEvents();
                            m_EventIndex = (!list.empty() && list.front().time == start) ? 1 : 0;
                            SetFlag(kTimeSet | kEventIndexLost, false);
                            FireEvents(true, component, !positive, wrapped, stop, o, w0);
                        }
                    }
                    else
                    {
                        const double o = positive ? T - (stop - wrapped) : T + (stop - wrapped);
                        if (FireEvents(true, component, !positive, stop, stop, o, w0))
                        {
                            AnimationClip::Events& list = m_Clip->GetEvents();
                            const int32_t n = static_cast<int32_t>(list.size());
                            m_EventIndex = (!list.empty() && list.back().time == stop) ? n - 2 : n - 1;
                            SetFlag(kTimeSet | kEventIndexLost, false);
                            FireEvents(false, component, positive, wrapped, start, o, w0);
                        }
                    }
                }
                w = wrapped;
                break;
            }
            default: LogErrorMessage("Unknown wrapMode"); break;
        }
        if (m_WrappedTime == w0)
            m_WrappedTime = w;
    }
    return UpdateAutoStop(dt);
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStartTime = range.first;
        m_ClipStopTime = range.second;
        SetFlag(kHasEvents, clip->HasEvents());
        SetWrapMode(m_WrapMode);
    }
    else
    {
        m_Clip = nullptr;
        m_ClipUser.Unlink();
        SetFlag(kHasEvents, false);
    }
    m_DirtyBits |= 1;
}
