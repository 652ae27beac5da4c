#include "Game/ScriptAssembly/TextureFlipbook.h"

#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TextureFlipbook, "Game.ScriptAssembly", SCRIPT_FIELD(frame), SCRIPT_FIELD(frames),
               SCRIPT_FIELD(speed), SCRIPT_FIELD(nextTime), SCRIPT_FIELD(mode), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
void TextureFlipbook::Update()
{
    if ((mode != 1 && mode != 2) || frames == nullptr || frames->get_Length() == 0)
        return;
    if (speed < 1)
        speed = 1;
    const float time = QuellinEngine::Time::get_time();
    if (time <= nextTime)
        return;
    const int32_t count = int32_t(frames->get_Length());
    if (mode == 1)
        frame = frame + 1 >= count ? 0 : frame + 1;
    else
        frame = frame <= 0 || frame > count ? count - 1 : frame - 1;
    GetComponent<QuellinEngine::Renderer>()->get_material()->set_mainTexture((*frames)[frame]);
    nextTime = time + 4 / (speed * 1000 / 3600 * 100);
}
} // namespace Game::ScriptAssembly
