#include "Game/ScriptAssembly/KeyboardYaw.h"

#include "ScriptAPI/Input.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::KeyboardYaw, "Game.ScriptAssembly", SCRIPT_FIELD(speed), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
using QuellinEngine::Input;
using QuellinEngine::KeyCode;

void KeyboardYaw::Update()
{
    const float step = speed * QuellinEngine::Time::get_deltaTime();
    if (Input::GetKey(KeyCode::D))
        get_transform()->Rotate(0, step, 0);
    if (Input::GetKey(KeyCode::A))
        get_transform()->Rotate(0, -step, 0);
}
} // namespace Game::ScriptAssembly
