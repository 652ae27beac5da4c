#include "Game/Toolkit/Turntable.h"

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void Turntable::ctor()
{
    degreesPerFrame = kDefaultDegreesPerFrame;
}

void Turntable::Update()
{
    get_transform()->Rotate(QuellinEngine::Vector3{0, 1, 0}, degreesPerFrame, QuellinEngine::Space::World);
}
} // namespace Game

SCRIPT_REFLECT(Game::Turntable, "Game", SCRIPT_FIELD(degreesPerFrame), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
