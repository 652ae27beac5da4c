#include "Game/Toolkit/Mover.h"

#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void Mover::Update()
{
    const float step = QuellinEngine::Time::get_deltaTime();
    auto transform = get_transform();
    transform->set_position(transform->get_position() + velocity * step);
}
} // namespace Game

SCRIPT_REFLECT(Game::Mover, "Game", SCRIPT_FIELD(velocity), SCRIPT_METHOD(Update));
