#pragma once
// PlayableTraversal: walks a playable tree from its root, calling a callback on every playable
// reached with a positive accumulated weight, hashing the tree's topology and telling whether
// every playable may be evaluated in a worker job.
//
//     PlayableTraversal walk(PlayableTraversal::Prepare);
//     walk.Run(frame, root, player, port);
//     if (walk.topologyHash != stored) ...

#include "Runtime/Director/Playable.h"

class PlayableTraversal
{
public:
    using Callback = void (*)(const FrameData& frame, Playable* playable, Playable* parent, DirectorPlayer* player,
                              int32_t port);

    PlayableTraversal(Callback callback, bool visitPlayingInputs)
        : m_Callback(callback), m_VisitPlayingInputs(visitPlayingInputs)
    {
    }

    // The prepare form (PrepareFrame, playing inputs of weight 0 visited) and the process form.
    static PlayableTraversal Prepare();
    static PlayableTraversal Process();

    void Run(const FrameData& frame, Playable* root, DirectorPlayer* player, int32_t port, float weight = 1.0f);

    bool allCanRunInJob = true;
    uint64_t topologyHash = 0;

    static uint64_t HashEntry(const Playable* input, int32_t index);

private:
    void Visit(const FrameData& frame, Playable* playable, Playable* parent, DirectorPlayer* player, int32_t port,
               float weight);

    Callback m_Callback;
    bool m_VisitPlayingInputs;
};
