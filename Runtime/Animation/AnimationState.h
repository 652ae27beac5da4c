#pragma once
// AnimationState: one clip playing inside a legacy Animation component. It owns the state's
// clock (the unwrapped time, advanced by the global time delta times the playback speed, and the
// wrapped time in clip coordinates by the wrap mode), its weight with the fade toward a target,
// the automatic fade-out and stop of clips that do not loop, and the firing of the clip events
// the time passes, in either direction, across loop and ping-pong boundaries.
//
//     state.Init("Walk", clip, kWrapLoop, false, now);
//     state.SetEnabled(true);
//     state.SetupFade(false, 1.0f, 0.3f);                 // fade in over 0.3 s
//     bool stopped = state.UpdateTime(now + dt, &component);
//
// The component (Animation.h) creates, orders, plays and samples the states. Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

class Animation;

// Wrap modes of clips, components and states.
enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapClamp = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampHold = 8,
};

// The wrapped time of `time` in [start, stop] under the wrap mode (invalid modes as kWrapDefault).
float WrapTime(float start, float stop, int32_t mode, float time);

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopWhenFaded = 0x0004,
        kAutoDestroy = 0x0008,
        kOwnsCurves = 0x0010,
        kAutoFadeOutStarted = 0x0020,
        kDestroyPending = 0x0040,
        kHasEvents = 0x0080,
        kIsClone = 0x0100,
        kTimeSet = 0x0200,
        kEventIndexLost = 0x0400,
    };

    enum BlendMode : int32_t
    {
        kBlendNormal = 0,
        kBlendAdditive = 1,
    };

    // One curve of the clip per bound curve of the component (null: the state does not drive it).
    typedef dynamic_array<const void*> Curves;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const char* name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime);
    void SetWrapMode(int32_t mode);
    // A disabled state that is enabled takes the current time as its last global time.
    void SetEnabled(bool enabled);
    // Rewinds to time 0; the weight stays. An enabled queued clone becomes destroy-pending.
    void Stop();
    void SetupFade(bool stopWhenFaded, float target, float length);
    bool UpdateFade(bool snap, float dt);
    // Advances time, fires events and fades; true when the state stopped itself.
    bool UpdateTime(double globalTime, Animation* component);
    bool UpdateAutoStop(float dt);

    // ---- Fields
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    uint16_t GetFlags() const { return m_Flags; }
    bool IsEnabled() const { return HasFlag(kEnabled); }

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    double GetTime() const { return m_Time; }
    // A time set from outside: the wrapped time follows and the event index is derived again.
    void SetTime(double time);
    void SetTimeRaw(double time) { m_Time = time; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    void SetLastGlobalTime(double time) { m_LastGlobalTime = time; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetPlaybackSpeed() const { return m_PlaybackSpeed; }
    void SetPlaybackSpeed(float speed) { m_PlaybackSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetAutoFadeOutLength() const { return m_AutoFadeOutLength; }
    void SetAutoFadeOutLength(float length) { m_AutoFadeOutLength = length; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    int32_t GetEventIndex() const { return m_EventIndex; }
    int32_t GetDirtyBits() const { return m_DirtyBits; }
    void SetDirtyBits(int32_t bits) { m_DirtyBits = bits; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }
    float GetClipStartTime() const { return m_ClipStartTime; }
    float GetClipStopTime() const { return m_ClipStopTime; }
    AnimationClip* GetClip() const { return m_Clip; }
    const EngineString& GetName() const { return m_Name; }
    const EngineString& GetParentName() const { return m_ParentName; }
    void SetParentName(const char* name) { m_ParentName = name; }
    // The handle of the state's script object plus 1, 0 when it has none; freed with the state
    // through the scripting hooks.
    uint32_t GetScriptHandle() const { return m_ScriptHandle; }
    void SetScriptHandle(uint32_t handle) { m_ScriptHandle = handle; }

    // The clip was reloaded (range and events again) or destroyed (null: the state forgets it).
    void OnClipChanged(AnimationClip* clip);

    Curves* GetCurves() const { return m_Curves; }
    // Frees an owned array and takes the given one (owned or shared).
    void SetCurves(Curves* curves, bool owns);

    // Transform instance ID → recursive. Empty: every transform is animated.
    std::map<int32_t, bool>& GetMixingTransforms() { return m_MixingTransforms; }
    const std::map<int32_t, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

private:
    float Wrap(float time) const { return WrapTime(m_ClipStartTime, m_ClipStopTime, m_WrapMode, time); }
    // Fires the events between the event index and limit; false when a handler set the time.
    bool FireEvents(bool forward, Animation* component, bool reverse, float limit, float base, double offset,
                    float previousWrapped);

    uint32_t m_ScriptHandle;
    Curves* m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int32_t m_Layer;
    float m_Speed;
    float m_PlaybackSpeed;
    float m_StopTime;
    float m_AutoFadeOutLength;
    float m_FadeTarget;
    uint16_t m_Flags;
    int32_t m_EventIndex;
    int32_t m_DirtyBits;
    int32_t m_WrapMode;
    int32_t m_BlendMode;
    float m_FadeSpeed;
    float m_SavedWrappedTime;
    float m_SavedWeight;
    float m_ClipStartTime;
    float m_ClipStopTime;
    AnimationClip* m_Clip;
    LegacyClipUserNode m_ClipUser;
    EngineString m_Name;
    EngineString m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
};
