#pragma once
// Two small scene behaviours.
//
// FloatingBob: bobs its object about the world height it started at, `bobAmplitude` units at
// `bobFrequency` radians per second of game time, with a roll of at most 3 degrees that leads
// the bob by 1.5 radians.
//
// RepeatMessageSender: on a button held down, sends `messageName` to `receiver` once with false
// at the press, then, after `repeatDelay` seconds, with true at most `repeatRate` times a second
// (one per frame at most) until released. Real time, so a paused game keeps repeating. Receivers
// without the method ignore it.
//
//     sender->receiver = panel; sender->messageName = "StepHeading"_s;
//     sender->PressDown();  ...  sender->Release();
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class FloatingBob : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FloatingBob, QuellinEngine::CodeBehaviour);

public:
    float baseHeight;
    float bobFrequency; // radians per second; default 1
    float bobAmplitude; // world units; default 0.2

    void ctor()
    {
        bobFrequency = 1.0f;
        bobAmplitude = 0.2f;
    }
    void Start();
    void Update();
};

class RepeatMessageSender : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RepeatMessageSender, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> receiver;
    Ref<System::String> messageName;
    float repeatDelay; // seconds before repeats start; default 0.5
    float repeatRate;  // repeats per second; default 24
    bool pressed;
    float pressTime;    // real time since start-up at the press
    float lastSendTime; // real time of the last message

    void ctor()
    {
        repeatDelay = 0.5f;
        repeatRate = 24.0f;
    }
    void PressDown();
    void SetPressed(bool value);
    void Release() { pressed = false; }
    void ReleaseWithLog();
    void Update();

private:
    void Send(bool repeat);
};
} // namespace Game
