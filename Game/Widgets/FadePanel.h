#pragma once
// FadePanel: fades and scales a panel in whenever it is enabled, and out on request. Fading in
// takes the canvas group from alpha 0 to 1 over `fadeInSeconds` while the panel shrinks from
// scale 2 to its own; fading out takes it to 0 over `fadeOutSeconds` while it shrinks from 1.2
// to its own scale, and then deactivates `target` (the panel's own object when not set).
//
//     loadingPanel->SetActive(true);     // fades in
//     fade->FadeOut();                   // half a second later the panel is inactive
//
// The panel's own scale is the one it woke with, so a fade that interrupts another ends at the
// same scale. The scale and the fade out run on ease 18 of the tweening package (in-out
// exponential).
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
class CanvasGroup;
}

namespace Tweening
{
class Tween;
}

namespace Game
{
using scriptrt::Ref;

class FadePanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FadePanel, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kEase = 18;
    static constexpr float kFadeInStartScale = 2.0f;
    static constexpr float kFadeOutStartScale = 1.2f;

    Ref<QuellinEngine::GameObject> target;
    Ref<QuellinEngine::CanvasGroup> group;
    float fadeInSeconds;
    float fadeOutSeconds;
    QuellinEngine::Vector3 ownScale;
    bool hasOwnScale;

    void ctor();
    void Awake();
    void OnEnable();
    void FadeIn();
    void FadeOut();
    void Deactivate();

    float GetAlpha();
    void SetAlpha(float value);

private:
    void RememberScale();
    Ref<Tweening::Tween> ScaleFrom(float start, float seconds);
};
} // namespace Game
