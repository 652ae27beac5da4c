#include "Game/ScriptAssembly/BoatController.h"

#include <algorithm>
#include <cmath>

#include "Game/ScriptAssembly/TextureFlipbook.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::BoatController, "Game.ScriptAssembly", SCRIPT_FIELD(flipbookA),
               SCRIPT_FIELD(flipbookB), SCRIPT_FIELD(acceleration), SCRIPT_FIELD(speed), SCRIPT_FIELD(maxSpeed),
               SCRIPT_FIELD(turnSpeed), SCRIPT_FIELD(firePoint), SCRIPT_FIELD(shotB), SCRIPT_FIELD(shotA),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
namespace
{
using QuellinEngine::Input;
using QuellinEngine::KeyCode;

Ref<TextureFlipbook> FlipbookNamed(Text name)
{
    Ref<GameObject> found = GameObject::Find(name);
    return found != nullptr ? found->GetComponent<TextureFlipbook>() : Ref<TextureFlipbook>();
}

void Run(Ref<TextureFlipbook> flipbook, float speed, int32_t mode)
{
    flipbook->speed = speed;
    flipbook->mode = mode;
}
} // namespace

void BoatController::Start()
{
    Text name = get_gameObject()->get_name();
    flipbookA = FlipbookNamed(System::String::Concat(name, FlipbookSuffixA()));
    flipbookB = FlipbookNamed(System::String::Concat(name, FlipbookSuffixB()));
}

void BoatController::Update()
{
    const float dt = QuellinEngine::Time::get_deltaTime();
    const bool astern = Input::GetKey(KeyCode::DownArrow);
    if (Input::GetKey(KeyCode::UpArrow))
    {
        if (speed <= maxSpeed)
            speed += acceleration * dt;
    }
    else if (astern)
    {
        if (speed >= -maxSpeed)
            speed -= acceleration * dt;
    }
    // Drifting stops at rest: a step past zero would swing a creeping boat to and fro for ever.
    else if (speed > 0)
        speed = std::max(speed - acceleration * dt, 0.0f);
    else if (speed < 0)
        speed = std::min(speed + acceleration * dt, 0.0f);
    if (std::fabs(speed) <= 0.05f)
        speed = 0;

    get_transform()->Translate(0, 0, speed * dt);

    if (speed > 0)
    {
        Run(flipbookA, speed, 1);
        Run(flipbookB, speed, 1);
    }
    else if (speed < 0)
    {
        Run(flipbookA, -speed, 2);
        Run(flipbookB, -speed, 2);
    }
    else
    {
        flipbookA->mode = 0;
        flipbookB->mode = 0;
    }

    // Turning churns the two wakes against each other; astern the helm and the wakes reverse.
    const float turn = turnSpeed * dt;
    if (Input::GetKey(KeyCode::LeftArrow))
    {
        get_transform()->Rotate(0, astern ? turn : -turn, 0);
        Run(flipbookA, turnSpeed, astern ? 1 : 2);
        Run(flipbookB, turnSpeed, astern ? 2 : 1);
    }
    if (Input::GetKey(KeyCode::RightArrow))
    {
        get_transform()->Rotate(0, astern ? -turn : turn, 0);
        Run(flipbookA, turnSpeed, astern ? 2 : 1);
        Run(flipbookB, turnSpeed, astern ? 1 : 2);
    }

    if (Input::GetButtonDown(FireButton()))
    {
        const Vector3 at = firePoint->get_position();
        const QuellinEngine::Quaternion facing = firePoint->get_rotation();
        QuellinEngine::Object::Instantiate(shotA, at, facing);
        QuellinEngine::Object::Instantiate(shotB, at, facing);
    }
}
} // namespace Game::ScriptAssembly
