#pragma once
// Three small behaviours scenes attach to their objects: ParticleAutoDestroy removes a finished
// particle effect, ProjectileMover flies its object forward and swaps it for an effect at the end
// of its range, KeyboardFlyController flies its object with keys (acceleration, friction, a speed
// readout in km/h).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace QuellinEngine
{
class ParticleSystem;
}

namespace Game::ScriptAssembly
{
class ParticleAutoDestroy : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParticleAutoDestroy, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::ParticleSystem> particles;

    void Start();
    void Update();
    void Main();
};

class ProjectileMover : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ProjectileMover, QuellinEngine::CodeBehaviour);

public:
    float speed = 200.0f;
    float range = 400.0f;
    Ref<QuellinEngine::Object> effectPrefab;
    float travelled = 0.0f;

    void Update();
    // Reached by its name only (a message or an invoke).
    void Explode();
    void Main();
};

class KeyboardFlyController : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(KeyboardFlyController, QuellinEngine::CodeBehaviour);

public:
    float forwardSpeed = 0.0f;
    float maxForward = 40.0f;
    float sideSpeed = 40.0f;
    float maxSide = 40.0f;
    float verticalSpeed = 0.0f;
    float maxVertical = 30.0f;
    float turnSpeed = 0.0f;
    float maxTurn = 12.0f;
    float verticalStep = 10.0f;
    float forwardStep = 1.5f;
    float sideStep = 1.5f;
    float turnStep = 0.0f;
    float spareStep = 0.25f;
    float forwardKeyTime = 0.0f;
    float sideKeyTime = 0.0f;
    float verticalKeyTime = 0.0f;
    float turnKeyTime = 0.0f;
    bool moving = false;
    // 2: the friction stops the forward speed every frame.
    int32_t brakeMode = 0;
    int32_t settingA = 1;
    int32_t settingB = 100;
    float yaw = 0.0f;
    float roll = 0.0f;
    float pitch = 0.0f;
    float limitA = 20.0f;
    float limitB = 20.0f;
    Vector3 lastPosition = Vector3(0, 0, 0);
    float speedKmh = 0.0f;

    static constexpr const char* kForwardKey = "w";
    static constexpr const char* kBackwardKey = "s";
    static constexpr const char* kRightKey = "d";
    static constexpr const char* kLeftKey = "a";
    static constexpr const char* kUpKey = "e";
    static constexpr const char* kDownKey = "q";
    static constexpr const char* kTurnKey = "x";
    static constexpr const char* kOppositeTurnKey = "z";
    static constexpr const char* kMeasureMethod = "MeasureSpeed";

    void Start();
    void Update();
    void MeasureSpeed();
    void ResetKeyTimers();
    void ResetTurnTimer();
    void Main();
};
} // namespace Game::ScriptAssembly
