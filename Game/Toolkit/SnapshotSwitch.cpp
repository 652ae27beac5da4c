#include "Game/Toolkit/SnapshotSwitch.h"

#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void SnapshotSwitch::Update()
{
    if (m_Done || snapshot == nullptr || QuellinEngine::Time::get_timeSinceLevelLoad() < at)
        return;
    m_Done = true;
    snapshot->TransitionTo(seconds);
}
} // namespace Game

SCRIPT_REFLECT(Game::SnapshotSwitch, "Game", SCRIPT_FIELD(snapshot), SCRIPT_FIELD(at), SCRIPT_FIELD(seconds),
               SCRIPT_PRIVATE_FIELD(m_Done), SCRIPT_METHOD(Update));
