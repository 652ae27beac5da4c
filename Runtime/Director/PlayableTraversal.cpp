#include "Runtime/Director/PlayableTraversal.h"

#include <cstring>

namespace
{
void PrepareCallback(const FrameData& frame, Playable* playable, Playable*, DirectorPlayer*, int32_t)
{
    playable->PrepareFrame(frame);
}

void ProcessCallback(const FrameData& frame, Playable* playable, Playable*, DirectorPlayer* player, int32_t port)
{
    playable->ProcessFrame(port, frame, player);
}

uint64_t RotateLeft(uint64_t value, int32_t count)
{
    count &= 63;
    return count == 0 ? value : (value << count) | (value >> (64 - count));
}

// -0.0 and NaNs with the sign bit are not positive: compare the bit pattern as an integer.
bool IsPositive(float weight)
{
    int32_t bits;
    std::memcpy(&bits, &weight, sizeof(bits));
    return bits > 0;
}
} // namespace

PlayableTraversal PlayableTraversal::Prepare()
{
    return PlayableTraversal(&PrepareCallback, true);
}
PlayableTraversal PlayableTraversal::Process()
{
    return PlayableTraversal(&ProcessCallback, false);
}

uint64_t PlayableTraversal::HashEntry(const Playable* input, int32_t index)
{
    const uint64_t pointer = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(input));
    return RotateLeft(pointer * 0x106689D45497FDB5ull, index + 1);
}

void PlayableTraversal::Run(const FrameData& frame, Playable* root, DirectorPlayer* player, int32_t port, float weight)
{
    Visit(frame, root, nullptr, player, port, weight);
}

void PlayableTraversal::Visit(const FrameData& frame, Playable* playable, Playable* parent, DirectorPlayer* player,
                              int32_t port, float weight)
{
    if (playable == nullptr)
        return;
    if (parent == nullptr)
    {
        topologyHash = 0;
        allCanRunInJob = true;
    }
    if (allCanRunInJob && !playable->CanRunInJob())
        allCanRunInJob = false;
    if (weight > 0.0f)
        m_Callback(frame, playable, parent, player, port);
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayableInput& entry = playable->GetInputEntry(i);
        topologyHash ^= HashEntry(entry.playable, i);
        if (entry.playable == nullptr)
            continue;
        const bool playing = m_VisitPlayingInputs && entry.playable->GetPlayState() == kPlayStatePlaying;
        if (playing || IsPositive(entry.weight))
            Visit(frame, entry.playable, playable, player, port, weight * entry.weight);
    }
}
