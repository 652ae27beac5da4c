#include "Game/Toolkit/Turntable.h"

#include <cstdint>

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void Turntable::ctor()
{
    degreesPerFrame = kDefaultDegreesPerFrame;
    startFrame = 0;
    turnFrames = -1;
    updates = 0;
}

void Turntable::Update()
{
    const int32_t update = updates;
    if (updates < INT32_MAX)
        ++updates;
    if (update < startFrame || (turnFrames >= 0 && update - startFrame >= turnFrames))
        return;
    get_transform()->Rotate(QuellinEngine::Vector3{0, 1, 0}, degreesPerFrame, QuellinEngine::Space::World);
}
} // namespace Game

SCRIPT_REFLECT(Game::Turntable, "Game", SCRIPT_FIELD(degreesPerFrame), SCRIPT_FIELD(startFrame),
               SCRIPT_FIELD(turnFrames), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
