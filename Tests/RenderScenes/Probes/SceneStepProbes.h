#pragma once
// Probes that step a scene by frame counts (Update calls from 1), through the script API alone.
//
// MoverProbe: from frame `startFrame` until before `stopFrame` moves its object by `velocity`
// (world units per second) each frame; a kinematic body on it follows its transform.
//
// AircraftStopProbe: at frame `stopFrame` stops the aircraft on its object without destroying it
// (its fall effect takes over); every `logEvery` frames logs
// "listing: <object> frame <n> height <y>" of the aircraft's model, to one decimal.
//
//     Scene source: {"script": "Probes.MoverProbe", "fields": {"velocity": {"x": 0, "y": -6, "z": 0},
//                    "startFrame": 1, "stopFrame": 20}}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Vector3.h"

namespace Probes
{
class MoverProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MoverProbe, QuellinEngine::CodeBehaviour);

public:
    QuellinEngine::Vector3 velocity;
    int32_t startFrame;
    int32_t stopFrame;

    void Update();

private:
    int32_t frames;
};

class AircraftStopProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AircraftStopProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t stopFrame;
    int32_t logEvery;

    void Update();

private:
    int32_t frames;
};
} // namespace Probes
