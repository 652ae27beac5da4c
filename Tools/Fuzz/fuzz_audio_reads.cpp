// libFuzzer target: the audio classes' stored records as their own classes read them: the audio
// manager's settings, clips, audio sources and listeners, and the six filter components. Arbitrary bytes are read into
// a fresh object of one class, checked and awoken as loading does (no kit system runs: the reads and clamps are under
// test, not the mixer), then stored again and read back. Settings, clip facts and filter values the input gives (NaN
// and infinities included) must come out clamped or refused, never read or allocate past the input.
//
// Input: one byte choosing the class (value modulo the class count), then FuzzTypedReads' option
// byte and the record.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Within(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

void UseManager(Object& object)
{
    AudioManager& manager = static_cast<AudioManager&>(object);
    manager.CheckConsistency();
    Check(Within(manager.GetVolume(), 0, 1));
    Check(manager.GetSampleRate() >= 0 && manager.GetSampleRate() <= 96000);
    Check(manager.GetDSPBufferSize() >= 0 && manager.GetDSPBufferSize() <= 8192);
}

void UseClip(Object& object)
{
    AudioClip& clip = static_cast<AudioClip&>(object);
    (void)clip.GetLength();
    (void)clip.GetSamples();
    (void)clip.GetFrequency();
}

void UseLowPass(Object& object)
{
    AudioLowPassFilter& filter = static_cast<AudioLowPassFilter&>(object);
    filter.CheckConsistency();
    Check(Within(filter.m_LowpassResonanceQ, 1, 10));
    Check(filter.GetCustomLowpassLevelCurve().GetKeyCount() >= 1);
    const float cutoff = AudioLowPassFilter::CutoffFromCurveValue(filter.GetCustomLowpassLevelCurve().GetKey(0).value);
    Check(Within(cutoff, 10, 22000));
}

void UseEcho(Object& object)
{
    AudioEchoFilter& filter = static_cast<AudioEchoFilter&>(object);
    filter.CheckConsistency();
    Check(filter.m_Delay >= 10 && filter.m_Delay <= 5000);
    Check(Within(filter.m_DecayRatio, 0, 1) && Within(filter.m_WetMix, 0, 1) && Within(filter.m_DryMix, 0, 1));
}

void UseReverb(Object& object)
{
    AudioReverbFilter& filter = static_cast<AudioReverbFilter&>(object);
    filter.CheckConsistency();
    filter.Update();
    Check(Within(filter.m_DecayTime, 0.1f, 20) && Within(filter.m_ReverbDelay, 0, 0.1f));
    Check(std::isfinite(filter.m_ReflectionsDelay));
}

// Every stored value of a source comes out in range, its curves usable at any distance.
void UseSource(Object& object)
{
    AudioSource& source = static_cast<AudioSource&>(object);
    source.CheckConsistency();
    Check(Within(source.GetVolume(), 0, 1) && Within(source.GetPitch(), -3, 3));
    Check(source.GetPriority() >= 0 && source.GetPriority() <= 256);
    Check(Within(source.GetDopplerLevel(), 0, 5));
    Check(source.GetMinDistance() >= 0 && source.GetMaxDistance() > source.GetMinDistance());
    Check(Within(source.GetSpatialBlend(), 0, 1));
    for (int c = 0; c < 4; ++c)
        Check(source.GetCustomCurve(c).GetKeyCount() >= 1);
    for (float d : {0.0f, 1.0f, 250.0f, 1.0e6f})
    {
        const float gain = CalculateRolloffGain(source, d);
        Check(Within(gain, 0, 1));
        const int room = AudioSource::ReverbRoomFromMix(source.ReadCurve(source.GetCustomCurve(3), d));
        Check(room >= -10000 && room <= 1000);
    }
}

void UseChecked(Object& object)
{
    object.CheckConsistency();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const FuzzTypedKind kinds[] = {
        {TypeOf<AudioManager>(), &UseManager},       {TypeOf<AudioClip>(), &UseClip},
        {TypeOf<AudioChorusFilter>(), &UseChecked},  {TypeOf<AudioDistortionFilter>(), &UseChecked},
        {TypeOf<AudioEchoFilter>(), &UseEcho},       {TypeOf<AudioHighPassFilter>(), &UseChecked},
        {TypeOf<AudioLowPassFilter>(), &UseLowPass}, {TypeOf<AudioReverbFilter>(), &UseReverb},
        {TypeOf<AudioSource>(), &UseSource},         {TypeOf<AudioListener>(), &UseChecked}};
    FuzzTypedReadOfKind(kinds, sizeof(kinds) / sizeof(kinds[0]), data, size);
    return 0;
}
