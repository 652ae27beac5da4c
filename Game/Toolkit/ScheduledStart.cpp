#include "Game/Toolkit/ScheduledStart.h"

#include "ScriptAPI/AudioSettings.h"
#include "ScriptAPI/AudioSource.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ScheduledStart::Start()
{
    scriptrt::Ref<QuellinEngine::AudioSource> source = GetComponent<QuellinEngine::AudioSource>();
    if (source == nullptr)
        return;
    if (delaySamples > 0)
        source->Play(static_cast<uint64_t>(delaySamples));
    else
        source->PlayScheduled(QuellinEngine::AudioSettings::get_dspTime() + delay);
}
} // namespace Game

SCRIPT_REFLECT(Game::ScheduledStart, "Game", SCRIPT_FIELD(delay), SCRIPT_FIELD(delaySamples), SCRIPT_METHOD(Start));
