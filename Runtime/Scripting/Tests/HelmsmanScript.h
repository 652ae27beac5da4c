#pragma once
// Game.Helmsman: a small game behaviour over the script value math. At Start it casts a ray from
// its lookout onto the sea plane to pick a waypoint inside its patrol rectangle; every frame it
// steers its transform there with Vector3.SmoothDamp (reading Time.deltaTime) and turns towards
// the course with Quaternion.RotateTowards and LookRotation; after `kFrames` updates it logs its pose
// as text and keeps the line in `finalPose`.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/String.h"

namespace Game
{
class Helmsman : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Helmsman, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kFrames = 120;

    QuellinEngine::Rect patrol;
    QuellinEngine::Vector3 waypoint;
    QuellinEngine::Vector3 velocity;
    QuellinEngine::Quaternion course; // the heading towards the waypoint from where it started
    float smoothTime;
    float turnDegreesPerSecond;
    int32_t updates;
    scriptrt::Ref<System::String> finalPose;

    void Start();
    void Update();
};
} // namespace Game
