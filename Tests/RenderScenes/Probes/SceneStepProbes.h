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
#include "ScriptAPI/GameObject.h"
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

namespace Probes
{
// DemoCollisionProbe: the sound demonstration's collisions in a scene of their own. At frame
// `spawnFrame` it seeds the script generator with `seed` (the debris draws its fall and drift) and
// makes active copies of its inactive templates: one piece of debris at `fallingAt` (over the
// ship), one at `struckAt` and a shot at `shotAt` (under that one). From then on, every `logEvery`
// frames it logs "listing: frame <n> ship on|off falling here|gone struck here|gone shot here|gone":
// the physics contacts decide, so the listing shows the shot taking the debris with it and the
// debris knocking the ship out until the reactivator brings it back.
class DemoCollisionProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DemoCollisionProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t seed;
    int32_t spawnFrame;
    int32_t logEvery;
    scriptrt::Ref<QuellinEngine::GameObject> ship;
    scriptrt::Ref<QuellinEngine::GameObject> debrisTemplate;
    scriptrt::Ref<QuellinEngine::GameObject> shotTemplate;
    QuellinEngine::Vector3 fallingAt;
    QuellinEngine::Vector3 struckAt;
    QuellinEngine::Vector3 shotAt;

    void Update();

private:
    scriptrt::Ref<QuellinEngine::GameObject> Copy(Ref<QuellinEngine::GameObject> original, QuellinEngine::Vector3 at);

    int32_t frames;
    scriptrt::Ref<QuellinEngine::GameObject> falling;
    scriptrt::Ref<QuellinEngine::GameObject> struck;
    scriptrt::Ref<QuellinEngine::GameObject> shot;
};

// QualityProbe: at frame `switchFrame` selects the quality level `level` with its expensive
// changes (QualitySettings.SetQualityLevel) and logs "listing: frame <n> quality <level>
// anti-aliasing <samples>" of the level then current.
class QualityProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(QualityProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t level;
    int32_t switchFrame;

    void Update();

private:
    int32_t frames;
};

// ResolutionProbe: at frame `requestFrame` asks for a rendering resolution of `width` x `height`
// (Screen.SetResolution, full screen) and logs "listing: frame <n> screen <w> x <h>" of the
// screen's size the frame after; at frame `captureFrame` (0: never) asks for a capture named
// `fileName` in the persistent data folder (Application.CaptureScreenshot at size 1).
class ResolutionProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ResolutionProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t width;
    int32_t height;
    int32_t requestFrame;
    int32_t captureFrame;
    scriptrt::Ref<System::String> fileName;

    void Update();

private:
    int32_t frames;
};
} // namespace Probes
