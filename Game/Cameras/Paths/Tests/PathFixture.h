#pragma once
// Small camera paths built in code, in a frame world on a virtual clock: a path object whose
// default square is skipped (unless asked for), points added by position, an animator moving a
// plain object, and a receiver of the messages event points send by name.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "Game/Cameras/Paths/CameraPath.h"
#include "Game/Cameras/Paths/CameraPathAnimator.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Collections.h"

namespace PathTest
{
using Game::CameraPath;
using Game::CameraPathAnimator;
using Game::CameraPathControlPoint;
using Game::CameraPathInterpolation;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

// Receives the messages of event points: each call is written to `calls` as "Name(argument)".
class PathMessageReceiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PathMessageReceiver, QuellinEngine::CodeBehaviour);

public:
    Ref<System::Collections::Generic::List<Ref<System::String>>> calls;

    void Ping();
    void TakeFloat(float value);
    void TakeInt(int32_t value);
    void TakeText(Ref<System::String> value);
    void Record(Ref<System::String> call);
};

class PathScene : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A path of the given points (path-local positions) on a new object at `origin`.
    Ref<CameraPath> NewPath(std::initializer_list<Vector3> points,
                            CameraPathInterpolation mode = CameraPathInterpolation::Linear, bool loop = false,
                            Vector3 origin = Vector3(0, 0, 0));
    // A path object left to build its own default square.
    Ref<CameraPath> NewDefaultPath();
    // An animator on the path's object moving a new plain object; autoPlay off unless asked.
    Ref<CameraPathAnimator> NewAnimator(Ref<CameraPath> path, bool autoPlay = false);
    Ref<GameObject> Track(Ref<GameObject> object);

    VirtualFrameWorld world;
    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> objects;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = "");
} // namespace PathTest
