#pragma once
// HashTween: the game's tweening library. A tween is described by an argument table (a hash table
// from lower-case keys to boxed values, usually built with Hash) and runs as one HashTween
// component on the animated game object, driven by the engine's update messages.
//
//     HashTween::LaunchPreset(ship, Hash({"extent"_s, Box(Vector3{0, 0, 80}), "duration"_s, Box(4.0f),
//                                         "onend"_s, "Arrived"_s}));
//     HashTween::TurnOffset(ship, Vector3{0, 30, 0}, 2.0f);
//
// Entry points normalize the table (keys lower-cased, ints and doubles turned into floats, also in
// the caller's table), write `kind` and `mode`, register the table (newest first) and add the
// component, whose Awake reads the table at once. Start waits `wait` seconds of scaled time and
// begins the run: callbacks `onbegin`, `onstep` and `onend` are messages sent by name. Every run
// of the same kind and mode on one object settles conflicts when it begins: an exact repeat is
// dropped, a tween with other arguments retires the older one.
//
// Tints fade GUI textures, GUI texts' materials, every material of a renderer (the colour named by
// `tintslot`) or lights, the first of these the object has; sound tweens fade an audio source's
// volume and pitch; a oneshot plays a clip once and lasts as long as it. The screen fades tint an
// overlay made with AddFadeOverlay.
//
// Curves: numbers 0-31 select one easing function each (16 the default, 21 the datum default); 32
// marks kicks, which do not ease. Main thread only.
#include <cstdint>
#include <initializer_list>

#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class HashTween : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HashTween, QuellinEngine::CodeBehaviour);

public:
    using Table = System::Collections::Hashtable;
    using TableList = System::Collections::Generic::List<Ref<Table>>;
    using Vector3 = QuellinEngine::Vector3;

    enum class RepeatMode : int32_t
    {
        Once = 0,
        Restart = 1,
        Bounce = 2
    };

    // Curve numbers; each of 0-31 selects one function exactly once.
    enum class CurveKind : int32_t
    {
        Linear = 0,
        Springy,
        QuadIn,
        QuadOut,
        QuadInOut,
        CubicIn,
        CubicOut,
        CubicInOut,
        QuartIn,
        QuartOut,
        QuartInOut,
        QuintIn,
        QuintOut,
        QuintInOut,
        SineIn,
        SineOut,
        SineInOut, // 16: the library default
        ExpoIn,
        ExpoOut,
        ExpoInOut,
        CircIn,
        CircOut, // 21: the default of datum tweens
        CircInOut,
        BounceIn,
        BounceOut,
        BounceInOut,
        BackIn,
        BackOut,
        BackInOut,
        ElasticIn,
        ElasticOut,
        ElasticInOut,
        Kick // 32: no function
    };
    static constexpr int32_t kDefaultCurve = 16;
    static constexpr int32_t kDatumCurve = 21;
    static constexpr int32_t kKickCurve = 32;

    // The apply step bound by preparation (none until a kind and mode matched).
    enum class ApplyStep : int32_t
    {
        None = 0,
        DatumScalar,
        DatumPair,
        DatumTriple,
        DatumTint,
        DatumArea,
        PlaceMove,
        OffsetMove,
        RouteMove,
        Resize,
        TurnGoal,
        TurnOffset,
        Face,
        JitterPlace,
        JitterSize,
        JitterAngles,
        KickPlace,
        KickAngles,
        KickSize,
        Tint,
        Sound,
        Oneshot
    };

    // The material colour properties a tint tween on a renderer drives, by their own names; the
    // first is the default.
    enum class TintSlot : int32_t
    {
        _Color = 0,
        _TintColor,
        _EmissionColor
    };

    struct StandardValues
    {
        static constexpr float duration = 1.0f;
        static constexpr float wait = 0.0f;
        static constexpr int32_t curveKind = kDefaultCurve;
        static constexpr int32_t refSpace = 1; // Self
        static constexpr bool localCoords = false;
        static constexpr bool realtime = false;
        static constexpr float faceAhead = 0.05f;
        static constexpr float followFraction = 0.05f;
        static constexpr float followTime = 0.05f;
        static constexpr int32_t tintSlot = 0;
        static constexpr int32_t overlayDepth = 999999;
        static Vector3 upward() { return Vector3{0.0f, 1.0f, 0.0f}; }
    };

    // The curve of a route move: a copy of its control points, taken when it is made.
    class RouteSpline : public System::Object
    {
        SCRIPT_CLASS(RouteSpline, System::Object);

    public:
        static Ref<RouteSpline> Make(Ref<scriptrt::Array<Vector3>> controlPoints);
        Vector3 PointAt(float t);

    private:
        Ref<scriptrt::Array<Vector3>> points;
    };

    struct Statics
    {
        Ref<TableList> registry;
        // The screen-fade overlay; present while it names a live object.
        Ref<QuellinEngine::GameObject> fadeOverlay;
    };
    static Statics& S();
    static Ref<TableList> get_Registry() { return S().registry; }

    // ---- tables and launch
    static Ref<Table> Hash(std::initializer_list<Ref<System::Object>> items);
    static Ref<Table> Hash(Ref<scriptrt::Array<Ref<System::Object>>> items);
    static Ref<Table> NormalizeArgs(Ref<Table> args);
    // NormalizeArgs for a table nothing else holds: the table itself when its keys are lower-case
    // text already (numbers rewritten in it), else the normalized copy.
    static Ref<Table> NormalizeOwnArgs(Ref<Table> own);
    // The entries every launch adds to a normalized table: kind, mode, uid and host. A table made
    // for one launch with this much room is never rebuilt on its way.
    static constexpr int32_t kLaunchEntries = 4;
    // Hash for a table that becomes a launch's own (MoveToWithOwnTable): the same entries, with
    // room for what the launch adds.
    static Ref<Table> HashForLaunch(std::initializer_list<Ref<System::Object>> items);
    static void LaunchTable(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static Ref<System::String> NewUid();

    // ---- curves (start, end, t)
    using CurveFunction = float (*)(float, float, float);
    static CurveFunction CurveFor(int32_t curveKind); // null outside 0-31
    static float Linear(float s, float e, float t);
    static float Springy(float s, float e, float t);
    static float QuadIn(float s, float e, float t);
    static float QuadOut(float s, float e, float t);
    static float QuadInOut(float s, float e, float t);
    static float CubicIn(float s, float e, float t);
    static float CubicOut(float s, float e, float t);
    static float CubicInOut(float s, float e, float t);
    static float QuartIn(float s, float e, float t);
    static float QuartOut(float s, float e, float t);
    static float QuartInOut(float s, float e, float t);
    static float QuintIn(float s, float e, float t);
    static float QuintOut(float s, float e, float t);
    static float QuintInOut(float s, float e, float t);
    static float SineIn(float s, float e, float t);
    static float SineOut(float s, float e, float t);
    static float SineInOut(float s, float e, float t);
    static float ExpoIn(float s, float e, float t);
    static float ExpoOut(float s, float e, float t);
    static float ExpoInOut(float s, float e, float t);
    static float CircIn(float s, float e, float t);
    static float CircOut(float s, float e, float t);
    static float CircInOut(float s, float e, float t);
    static float BounceIn(float s, float e, float t);
    static float BounceOut(float s, float e, float t);
    static float BounceInOut(float s, float e, float t);
    static float BackIn(float s, float e, float t);
    static float BackOut(float s, float e, float t);
    static float BackInOut(float s, float e, float t);
    static float ElasticIn(float s, float e, float t);
    static float ElasticOut(float s, float e, float t);
    static float ElasticInOut(float s, float e, float t);
    static float WrapAngleLerp(float start, float end, float t);

    // ---- path splines: a uniform Catmull-Rom curve through every point, closed when the path
    // ends where it starts; fraction 0 is the first point, 1 the last.
    static Ref<scriptrt::Array<Vector3>> BuildSplinePoints(Ref<scriptrt::Array<Vector3>> path);
    static Vector3 EvaluateSpline(Ref<scriptrt::Array<Vector3>> controlPoints, float fraction);
    static float MeasurePath(Ref<scriptrt::Array<Vector3>> path);
    static float MeasurePath(Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> path);
    static Vector3 PathPointAt(Ref<scriptrt::Array<Vector3>> path, float fraction);
    static Vector3 PathPointAt(Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> path, float fraction);
    static void PlaceOnPath(Ref<QuellinEngine::GameObject> target, Ref<scriptrt::Array<Vector3>> path, float fraction);
    static void PlaceOnPath(Ref<QuellinEngine::Transform> target, Ref<scriptrt::Array<Vector3>> path, float fraction);
    static void PlaceOnPath(Ref<QuellinEngine::GameObject> target,
                            Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> path, float fraction);
    static void PlaceOnPath(Ref<QuellinEngine::Transform> target,
                            Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> path, float fraction);

    // ---- entry points: table forms
    static void MoveTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    // MoveTo with a table made for this call alone, which becomes the run's own table instead of
    // being copied (the caller must not keep or reuse it).
    static void MoveToWithOwnTable(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void MoveBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void MoveOffset(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void LaunchPreset(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void ResizeTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void ResizeBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void ResizeOffset(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void ResizeRelative(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TurnTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TurnBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TurnOffset(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TurnRelative(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FaceTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FaceBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TweenValue(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void JitterPlace(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void JitterSize(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void JitterAngles(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void KickPlace(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void KickAngles(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void KickSize(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    // Tints and fades reach every descendant (children first, their tweens without callbacks)
    // unless `withchildren` is false; curve 21 unless one is given.
    static void TintTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void TintBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FadeAlphaTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FadeAlphaBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void SoundTo(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void SoundBack(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    // Plays `clip` once after `wait` seconds; the tween lasts the clip's length over the pitch.
    static void PlayClip(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    // Tints of the screen-fade overlay; an error and nothing else without one.
    static void ScreenFadeTo(Ref<Table> args);
    static void ScreenFadeBack(Ref<Table> args);
    // ---- entry points: convenience overloads
    static void MoveTo(Ref<QuellinEngine::GameObject> target, Vector3 place, float duration);
    static void MoveBack(Ref<QuellinEngine::GameObject> target, Vector3 place, float duration);
    static void MoveOffset(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void LaunchPreset(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void ResizeTo(Ref<QuellinEngine::GameObject> target, Vector3 size, float duration);
    static void ResizeBack(Ref<QuellinEngine::GameObject> target, Vector3 size, float duration);
    static void ResizeOffset(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void ResizeRelative(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void TurnTo(Ref<QuellinEngine::GameObject> target, Vector3 angles, float duration);
    static void TurnBack(Ref<QuellinEngine::GameObject> target, Vector3 angles, float duration);
    static void TurnOffset(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void TurnRelative(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void FaceTo(Ref<QuellinEngine::GameObject> target, Vector3 facepoint, float duration);
    static void FaceBack(Ref<QuellinEngine::GameObject> target, Vector3 facepoint, float duration);
    static void JitterPlace(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void JitterSize(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void JitterAngles(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void KickPlace(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void KickAngles(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void KickSize(Ref<QuellinEngine::GameObject> target, Vector3 extent, float duration);
    static void TintTo(Ref<QuellinEngine::GameObject> target, QuellinEngine::Color tint, float duration);
    static void TintBack(Ref<QuellinEngine::GameObject> target, QuellinEngine::Color tint, float duration);
    static void FadeAlphaTo(Ref<QuellinEngine::GameObject> target, float opacity, float duration);
    static void FadeAlphaBack(Ref<QuellinEngine::GameObject> target, float opacity, float duration);
    static void SoundTo(Ref<QuellinEngine::GameObject> target, float loudness, float tone, float duration);
    static void SoundBack(Ref<QuellinEngine::GameObject> target, float loudness, float tone, float duration);
    static void PlayClip(Ref<QuellinEngine::GameObject> target, Ref<QuellinEngine::AudioClip> clip, float wait);
    static void ScreenFadeTo(float extent, float duration);
    static void ScreenFadeBack(float extent, float duration);
    static void Prewarm(Ref<QuellinEngine::GameObject> target);

    // ---- the screen-fade overlay: one object with a GUI texture at the screen's centre, drawn
    // over the other GUI elements at its depth; it starts neutral grey at alpha 0 (invisible).
    static Ref<System::String> FadeOverlayName();
    static bool HasFadeOverlay();
    // The new overlay; null, and nothing changes, when one is present.
    static Ref<QuellinEngine::GameObject> AddFadeOverlay(Ref<QuellinEngine::Texture2D> texture, int32_t depth);
    static Ref<QuellinEngine::GameObject> AddFadeOverlay(Ref<QuellinEngine::Texture2D> texture);
    static Ref<QuellinEngine::GameObject> AddFadeOverlay(); // a black screen texture
    static void SetFadeOverlayTexture(Ref<QuellinEngine::Texture2D> texture);
    static void SetFadeOverlayDepth(int32_t depth);
    static void RemoveFadeOverlay();
    // A texture of the screen's size (ARGB32, no mip maps), every pixel `colour`.
    static Ref<QuellinEngine::Texture2D> MakeScreenTexture(QuellinEngine::Color colour);
    // The decaying swing of kicks: 0 at v = 0 and v = 1.
    static float KickWave(float strength, float v);

    // ---- per-frame follow functions: one step toward a target, no component, no state.
    static float FollowScalar(float current, float target, float rate);
    static QuellinEngine::Vector2 FollowPair(QuellinEngine::Vector2 current, QuellinEngine::Vector2 target, float rate);
    static Vector3 FollowTriple(Vector3 current, Vector3 target, float rate);
    static void FollowAngles(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FollowAngles(Ref<QuellinEngine::GameObject> target, Vector3 angles, float duration);
    static void FollowSize(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FollowSize(Ref<QuellinEngine::GameObject> target, Vector3 size, float duration);
    static void FollowPlace(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FollowPlace(Ref<QuellinEngine::GameObject> target, Vector3 place, float duration);
    static void FollowFace(Ref<QuellinEngine::GameObject> target, Ref<Table> args);
    static void FollowFace(Ref<QuellinEngine::GameObject> target, Vector3 facepoint, float duration);

    // ---- run control: by object (optionally with its descendants), by kind prefix (kind text
    // followed by mode text, compared in lower case), by label, or over the whole registry.
    static void Pause(Ref<QuellinEngine::GameObject> target);
    static void Pause(Ref<QuellinEngine::GameObject> target, bool withChildren);
    static void Pause(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix);
    static void Pause(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix, bool withChildren);
    static void Pause(Ref<System::String> kindPrefix);
    static void Pause();
    static void Resume(Ref<QuellinEngine::GameObject> target);
    static void Resume(Ref<QuellinEngine::GameObject> target, bool withChildren);
    static void Resume(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix);
    static void Resume(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix, bool withChildren);
    static void Resume(Ref<System::String> kindPrefix);
    static void Resume();
    static void Stop(Ref<QuellinEngine::GameObject> target);
    static void Stop(Ref<QuellinEngine::GameObject> target, bool withChildren);
    static void Stop(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix);
    static void Stop(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix, bool withChildren);
    static void Stop(Ref<System::String> kindPrefix);
    static void Stop();
    static void StopNamed(Ref<QuellinEngine::GameObject> target, Ref<System::String> label);
    static void StopNamed(Ref<QuellinEngine::GameObject> target, Ref<System::String> label, bool withChildren);
    static void StopNamed(Ref<System::String> label);
    static int32_t Count();
    static int32_t Count(Ref<System::String> kindPrefix);
    static int32_t Count(Ref<QuellinEngine::GameObject> target);
    static int32_t Count(Ref<QuellinEngine::GameObject> target, Ref<System::String> kindPrefix);

    // ---- engine messages
    void Awake();
    Ref<System::Collections::IEnumerator> Start();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnEnable();
    void OnDisable() {}
    void OnDestroy();

    // ---- run operations
    void ReadArgs();
    void BeginRun();
    void Step();
    void AdvanceProgress();
    void Finish();
    // The callback named by `key`, sent to the object under hostKey (this one when none) with
    // the value under argKey; the keys come interned from the callers, which run every step.
    void Notify(Ref<System::String> key, Ref<System::String> hostKey, Ref<System::String> argKey);
    void ResolveConflicts();
    void Retire();
    void RestartWait();
    void RestartLoop();
    void PauseRun();  // shortens a wait still ahead, then disables the component
    void ResumeRun(); // enables it; OnEnable restarts what remains of the wait
    Ref<System::Collections::IEnumerator> RunWait();
    Ref<System::Collections::IEnumerator> RunRestart();
    void PrepareTargets();

    // Instance fields, in declaration order.
    Ref<System::String> uid;
    Ref<System::String> kind;
    Ref<System::String> mode;
    int32_t curveKind;
    float duration;
    float wait;
    int32_t repeatMode;
    bool running;
    bool paused;
    Ref<System::String> label;
    float elapsed;
    float progress;
    float waitStartedAt;
    bool localCoords;
    bool restarted;
    bool backward;
    bool pausedDuringWait;
    bool bodyDriven;
    Ref<Table> args;
    int32_t refSpace;
    int32_t applyStep;
    Ref<QuellinEngine::AudioSource> soundSource;
    Ref<scriptrt::Array<Vector3>> points3;
    Ref<scriptrt::Array<QuellinEngine::Vector2>> points2;
    Ref<scriptrt::Array<QuellinEngine::Color>> tints;
    Ref<scriptrt::Array<QuellinEngine::Rect>> areas;
    Ref<RouteSpline> routeSpline;
    Vector3 stepBefore;
    Vector3 stepAfter;
    int32_t tintSlot;
    float lastRealtime;
    bool realtime;
    Ref<QuellinEngine::Transform> cachedTransform;

private:
    float Ease(float s, float e, float t) const;
    Vector3 EaseVector(Vector3 s, Vector3 e) const;
    float Seconds(Ref<System::String> key, float fallback);
    bool Flag(Ref<System::String> key, bool fallback);
    int32_t EnumValue(Ref<System::String> key, const scriptrt::ClassInfo* enumClass, int32_t fallback, int32_t absent);
    void SpeedRule(Vector3 from, Vector3 to);
    Vector3 CurrentPosition();
    void WritePosition(Vector3 p);
    Vector3 CurrentAngles();
    void WriteAngles(Vector3 angles);
    void HandOffPosition();
    void HandOffRotation();
    void Apply();

    void PrepareDatum();
    void PreparePlaceMove();
    void PrepareOffsetMove();
    void PrepareRouteMove();
    void StepRouteMove();
    void PrepareResize();
    void PrepareTurnGoal();
    void PrepareTurnOffset(float unit);
    void PrepareFace();
    void StepDatum();
    void StepDatumFour();
    void StepPlaceMove();
    void StepOffsetMove();
    void StepResize();
    void StepTurnGoal();
    void StepTurnOffset();
    void StepFace();
    void PrepareShake();
    void StepJitter();
    void StepKick();
    void PrepareTint();
    void StepTint();
    void WriteTint(int32_t slot);
    void PrepareSound();
    void StepSound();
    void PrepareOneshot();
};
SCRIPT_NESTED_ENUM(HashTween, RepeatMode, Once, Restart, Bounce);
SCRIPT_NESTED_ENUM(HashTween, CurveKind, Linear, Springy, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
                   QuartIn, QuartOut, QuartInOut, QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, ExpoIn,
                   ExpoOut, ExpoInOut, CircIn, CircOut, CircInOut, BounceIn, BounceOut, BounceInOut, BackIn, BackOut,
                   BackInOut, ElasticIn, ElasticOut, ElasticInOut, Kick);
SCRIPT_NESTED_ENUM(HashTween, TintSlot, _Color, _TintColor, _EmissionColor);
} // namespace Game
