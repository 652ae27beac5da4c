#include "Game/Toolkit/Hinge.h"

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void Hinge::ctor()
{
    degreesPerFrame = kDefaultDegreesPerFrame;
}

void Hinge::Update()
{
    get_transform()->Rotate(QuellinEngine::Vector3{0, 0, 1}, degreesPerFrame, QuellinEngine::Space::Self);
}
} // namespace Game

SCRIPT_REFLECT(Game::Hinge, "Game", SCRIPT_FIELD(degreesPerFrame), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
