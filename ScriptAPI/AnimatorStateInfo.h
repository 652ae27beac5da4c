#pragma once
// QuellinEngine.AnimatorStateInfo: a state of an animator layer as the Animator reports it and as
// state machine behaviours receive it: its three name hashes (short name, name, full path), where
// it is (normalized time, length in seconds), how fast it plays and its tag. Names are tested by
// their hash, the Animator's StringToHash.
//
//     if (stateInfo.IsName("Base.Move"_s) && stateInfo.get_normalizedTime() > 0.5f) ...
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

struct AnimatorStateInfo
{
    SCRIPT_STRUCT(AnimatorStateInfo);

    // True when the name's hash is the full path's, the short name's or the name's (in that order).
    bool IsName(Ref<System::String> name) const;
    bool IsTag(Ref<System::String> tag) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    // The older name of the path hash (use fullPathHash).
    int32_t get_nameHash() const { return m_Path; }
    int32_t get_shortNameHash() const { return m_Name; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    float get_speed() const { return m_Speed; }
    float get_speedMultiplier() const { return m_SpeedMultiplier; }
    int32_t get_tagHash() const { return m_Tag; }
    bool get_loop() const { return m_Loop != 0; }

private:
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    int32_t m_FullPath = 0;
    float m_NormalizedTime = 0;
    float m_Length = 0;
    float m_Speed = 0;
    float m_SpeedMultiplier = 0;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;
};
} // namespace QuellinEngine
