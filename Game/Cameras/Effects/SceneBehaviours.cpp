#include "Game/Cameras/Effects/SceneBehaviours.h"

#include "Game/Cameras/Effects/EffectNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Mathf;
using QuellinEngine::Time;
using QuellinEngine::Vector3;

// ---- FloatingBob ----

void FloatingBob::Start()
{
    baseHeight = get_transform()->get_position().y;
}

void FloatingBob::Update()
{
    const float t = Time::get_time();
    Ref<QuellinEngine::Transform> self = get_transform();
    const Vector3 p = self->get_position();
    self->set_position(Vector3{p.x, baseHeight + bobAmplitude * Mathf::Sin(t * bobFrequency), p.z});
    const Vector3 e = self->get_localEulerAngles();
    self->set_localEulerAngles(Vector3{e.x, e.y, 3.0f * Mathf::Sin(t * bobFrequency + 1.5f)});
}

// ---- RepeatMessageSender ----

void RepeatMessageSender::Send(bool repeat)
{
    if (receiver != nullptr && messageName != nullptr)
        receiver->SendMessage(messageName, repeat, QuellinEngine::SendMessageOptions::DontRequireReceiver);
}

void RepeatMessageSender::PressDown()
{
    pressed = true;
    pressTime = lastSendTime = Time::get_realtimeSinceStartup();
    Send(false);
}

void RepeatMessageSender::SetPressed(bool value)
{
    pressed = value;
    if (value)
        PressDown();
}

void RepeatMessageSender::ReleaseWithLog()
{
    pressed = false;
    QuellinEngine::Debug::Log(EffectNames::RepeatReleaseLogText());
}

void RepeatMessageSender::Update()
{
    if (!pressed)
        return;
    const float now = Time::get_realtimeSinceStartup();
    if (now - pressTime >= repeatDelay && now - lastSendTime >= 1.0f / repeatRate)
    {
        lastSendTime = now;
        Send(true);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::FloatingBob, "Game", SCRIPT_FIELD(baseHeight), SCRIPT_FIELD(bobFrequency),
               SCRIPT_FIELD(bobAmplitude), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::RepeatMessageSender, "Game", SCRIPT_FIELD(receiver), SCRIPT_FIELD(messageName),
               SCRIPT_FIELD(repeatDelay), SCRIPT_FIELD(repeatRate), SCRIPT_FIELD(pressed), SCRIPT_FIELD(pressTime),
               SCRIPT_FIELD(lastSendTime), SCRIPT_METHOD(ctor), SCRIPT_METHOD(PressDown), SCRIPT_METHOD(SetPressed),
               SCRIPT_METHOD(Release), SCRIPT_METHOD(ReleaseWithLog), SCRIPT_METHOD(Update));
