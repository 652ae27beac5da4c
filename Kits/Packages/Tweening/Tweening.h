#pragma once
// Tweening: a small fluent tween package for transforms and plain values, run by one hidden
// driver object in the engine's update.
//
//     Tweens::LocalRotateAdd(hull, Vector3{4, 0, 0}, 1.5f)->SetEase(Ease::InOutSine)->SetLoops(-1, LoopType::Yoyo);
//     Tweens::Move(hull, Vector3{0, -6, 0}, 4.0f)->SetEase(Ease::InQuart)->OnComplete(Lambda(...));
//     Tweens::Kill(hull);                              // every tween on the transform, no completion
//     Tweens::AnchorPos(panel, Vector2{0, 92}, 0.5f);  // a rect transform's anchored position
//     Tweens::Fade(group, 0.0f, 0.3f);                 // a canvas group's alpha
//     Tweens::ToColor(getter, setter, Color(1, 1, 1, 0), 1.0f);   // any colour (a UI graphic's)
//
// Start values are taken when a tween starts (after its delay), so tweens queued behind one
// another start where the previous one left the object. Rotate turns the shortest way to the
// target orientation; LocalRotateAdd turns by the given angles about the object's local axes.
// Speed-based tweens take their duration as units (or degrees) per second. Loops: a count, or -1
// for endless; Restart jumps back at each loop, Yoyo runs back. The completion callback runs once
// after the last loop (never for endless loops, never when killed). A finished or killed tween
// leaves the active list at once. Time is the engine's scaled frame time. Main thread only.
#include <cstdint>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace Tweening
{
using scriptrt::Ref;

enum class Ease : int32_t
{
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce
};
SCRIPT_ENUM(Ease, "Tweening", Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic,
            InOutCubic, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo,
            InCirc, OutCirc, InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce,
            OutBounce, InOutBounce);

enum class LoopType : int32_t
{
    Restart,
    Yoyo
};
SCRIPT_ENUM(LoopType, "Tweening", Restart, Yoyo);

SCRIPT_DELEGATE(TweenCallback, "Tweening", void());
SCRIPT_DELEGATE(FloatGetter, "Tweening", float());
SCRIPT_DELEGATE(FloatSetter, "Tweening", void(float));
SCRIPT_DELEGATE(ColorGetter, "Tweening", QuellinEngine::Color());
SCRIPT_DELEGATE(ColorSetter, "Tweening", void(QuellinEngine::Color));

// The eased fraction of t (0 to 1) for each curve: 0 at 0, 1 at 1.
float Evaluate(Ease ease, float t);

class Tween : public System::Object
{
    SCRIPT_CLASS(Tween, System::Object);

public:
    enum class Kind : int32_t
    {
        Move,
        LocalMove,
        Rotate,
        LocalRotateAdd,
        Scale,
        Value,
        AnchorPos, // the target is a rect transform; x and y of the values
        SizeDelta, // likewise
        Fade,      // a canvas group's alpha in x of the values
        ColorValue // through the colour getter and setter
    };

    Ref<Tween> SetEase(Ease value);
    Ref<Tween> SetDelay(float seconds);
    Ref<Tween> SetSpeedBased(bool value);
    Ref<Tween> SetLoops(int32_t count, LoopType type);
    Ref<Tween> OnComplete(Ref<TweenCallback> callback);
    void Pause();
    void Play();
    void Kill(); // removes the tween without completing it
    bool IsActive() const { return active; }
    bool IsPlaying() const { return active && playing; }
    int32_t CompletedLoops() const { return loopsDone; }

    // Internal: one frame of `dt` seconds; false once the tween is over.
    bool Advance(float dt);
    static Ref<Tween> Make(Kind kind, Ref<QuellinEngine::Transform> target, QuellinEngine::Vector3 end, float duration);

    Ref<QuellinEngine::Transform> target;
    Ref<FloatGetter> getter;
    Ref<FloatSetter> setter;
    Ref<TweenCallback> onComplete;
    Ref<QuellinEngine::CanvasGroup> group;
    Ref<ColorGetter> colorGetter;
    Ref<ColorSetter> colorSetter;
    QuellinEngine::Color startColor;
    QuellinEngine::Color endColor;
    QuellinEngine::Vector3 startValue;
    QuellinEngine::Vector3 endValue;
    QuellinEngine::Quaternion startRotation;
    QuellinEngine::Quaternion endRotation;
    float duration;
    float delay;
    float elapsed;
    int32_t kind;
    int32_t ease;
    int32_t loops;
    int32_t loopType;
    int32_t loopsDone;
    bool speedBased;
    bool started;
    bool playing;
    bool active;

private:
    void Begin();
    void ApplyAt(float fraction);
};

class Tweens : public System::Object
{
    SCRIPT_CLASS(Tweens, System::Object);

public:
    using Vector3 = QuellinEngine::Vector3;
    static Ref<Tween> Move(Ref<QuellinEngine::Transform> target, Vector3 end, float duration);
    static Ref<Tween> LocalMove(Ref<QuellinEngine::Transform> target, Vector3 end, float duration);
    static Ref<Tween> Rotate(Ref<QuellinEngine::Transform> target, Vector3 endAngles, float duration);
    static Ref<Tween> LocalRotateAdd(Ref<QuellinEngine::Transform> target, Vector3 angles, float duration);
    static Ref<Tween> Scale(Ref<QuellinEngine::Transform> target, Vector3 end, float duration);
    static Ref<Tween> To(Ref<FloatGetter> getter, Ref<FloatSetter> setter, float end, float duration);
    static Ref<Tween> AnchorPos(Ref<QuellinEngine::RectTransform> target, QuellinEngine::Vector2 end, float duration);
    static Ref<Tween> SizeDelta(Ref<QuellinEngine::RectTransform> target, QuellinEngine::Vector2 end, float duration);
    static Ref<Tween> Fade(Ref<QuellinEngine::CanvasGroup> group, float alpha, float duration);
    static Ref<Tween> ToColor(Ref<ColorGetter> getter, Ref<ColorSetter> setter, QuellinEngine::Color end,
                              float duration);
    // Kills every tween on the transform, without completion; the number killed.
    static int32_t Kill(Ref<QuellinEngine::Transform> target);
    static int32_t KillAll();
    static int32_t ActiveCount();

    // Internal: the active list and its driver.
    struct Statics
    {
        Ref<System::Collections::Generic::List<Ref<Tween>>> active;
        Ref<QuellinEngine::GameObject> driver;
    };
    static Statics& S();
    static Ref<Tween> Add(Ref<Tween> tween);
    static void Step(float dt);
};

// The hidden object's behaviour that steps every active tween once per frame.
class TweenDriver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TweenDriver, QuellinEngine::CodeBehaviour);

public:
    void Update();
};
} // namespace Tweening
