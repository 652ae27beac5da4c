#include "Game/ScriptAssembly/KeyboardPitch.h"

#include "ScriptAPI/Input.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::KeyboardPitch, "Game.ScriptAssembly", SCRIPT_FIELD(speed), SCRIPT_FIELD(angle),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
using QuellinEngine::Input;
using QuellinEngine::KeyCode;

void KeyboardPitch::Update()
{
    const float step = speed * QuellinEngine::Time::get_deltaTime();
    if (Input::GetKey(KeyCode::W) && angle > -5)
    {
        get_transform()->Rotate(step, 0, 0);
        angle -= step;
    }
    if (Input::GetKey(KeyCode::S) && angle < 45)
    {
        get_transform()->Rotate(-step, 0, 0);
        angle += step;
    }
}
} // namespace Game::ScriptAssembly
