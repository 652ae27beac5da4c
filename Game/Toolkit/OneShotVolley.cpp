#include "Game/Toolkit/OneShotVolley.h"

#include "ScriptAPI/AudioSource.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void OneShotVolley::Update()
{
    scriptrt::Ref<QuellinEngine::AudioSource> source = GetComponent<QuellinEngine::AudioSource>();
    const int32_t frame = m_Frame++;
    if (source == nullptr)
        return;
    if (interval > 0 && frame % interval == 0 && frame / interval < count)
        source->PlayOneShot(source->get_clip());
    if (stopAt > 0 && frame == stopAt)
        source->Stop();
}
} // namespace Game

SCRIPT_REFLECT(Game::OneShotVolley, "Game", SCRIPT_FIELD(count), SCRIPT_FIELD(interval), SCRIPT_FIELD(stopAt),
               SCRIPT_PRIVATE_FIELD(m_Frame), SCRIPT_METHOD(Update));
