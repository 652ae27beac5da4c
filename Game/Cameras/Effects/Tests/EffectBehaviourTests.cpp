// The effect behaviours, each with its edge cases: self-destructs, light fade and flicker,
// sprite-sheet decals, motion (rotation, sway, the returning effect, body pushes), pointer movers
// and the selection marker, billboards, effect scale and marker appearance, the floating bob and
// the repeating button.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Cameras/Effects/CameraFacingBillboard.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Cameras/Effects/EffectScale.h"
#include "Game/Cameras/Effects/LightEffects.h"
#include "Game/Cameras/Effects/MotionEffects.h"
#include "Game/Cameras/Effects/PointerMovers.h"
#include "Game/Cameras/Effects/SceneBehaviours.h"
#include "Game/Cameras/Effects/SelfDestructs.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Game/Foundation/EventMessenger.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/TrailRenderer.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;
using QuellinEngine::Time;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

class Effects : public EffectsScene
{
protected:
    // A component of `T` added to an inactive object, so that the test's settings are in place
    // before its start-up messages run; `Activate` then wakes it.
    template<class T>
    Ref<T> Prepare(const char* name, Vector3 position = {})
    {
        Ref<GameObject> object = Make(name, position);
        object->SetActive(false);
        return object->AddComponent<T>();
    }
    static void Activate(const Ref<QuellinEngine::Component>& c) { c->get_gameObject()->SetActive(true); }
    static bool Alive(const Ref<GameObject>& object) { return object != nullptr; }
};

// ---- Lifetime ----

TEST_F(Effects, DelayedSelfDestructEndsItsObjectAfterTheDelay)
{
    Ref<Game::DelayedSelfDestruct> flash = Prepare<Game::DelayedSelfDestruct>("Flash");
    flash->delay = 0.5f;
    Ref<GameObject> object = flash->get_gameObject();
    Activate(flash);
    Run(0.4);
    EXPECT_TRUE(Alive(object));
    Run(0.2);
    EXPECT_FALSE(Alive(object));
}

TEST_F(Effects, CountdownSelfDestructCountsFrameTimeAndStopsWithTheClock)
{
    struct Case
    {
        float lifetime;
        float timeScale;
        int framesSurvived; // frames of 0.02 s, the start frame first (at most 100 are run)
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0}, Case{0.05f, 1.0f, 2}, Case{0.0f, 0.0f, 100}})
    {
        SCOPED_TRACE(c.timeScale);
        Time::set_timeScale(c.timeScale);
        Ref<Game::CountdownSelfDestruct> c0 = Prepare<Game::CountdownSelfDestruct>("Smoke");
        c0->lifetime = c.lifetime;
        Ref<GameObject> object = c0->get_gameObject();
        Activate(c0);
        int survived = 0;
        for (int i = 0; i < 100; ++i)
        {
            Frame();
            if (!Alive(object))
                break;
            ++survived;
        }
        EXPECT_EQ(survived, c.framesSurvived);
        Time::set_timeScale(1.0f);
        if (Alive(object))
            QuellinEngine::Object::DestroyImmediate(object);
    }
}

// ---- Lights and decals ----

TEST_F(Effects, LightFadeRunsFromOneToZeroAndAZeroDurationLeavesTheLight)
{
    struct Case
    {
        float duration;
        float before;
        float afterHalf;
        float atEnd;
    };
    for (const Case& c : {Case{0.0f, 0.7f, 0.7f, 0.7f}, Case{1.0f, 0.7f, 0.5f, 0.0f}})
    {
        SCOPED_TRACE(c.duration);
        Ref<Game::LightFade> fade = Prepare<Game::LightFade>("Flash");
        fade->fadedLight = fade->get_gameObject()->AddComponent<QuellinEngine::Light>();
        fade->fadedLight->set_intensity(c.before);
        fade->duration = c.duration;
        Activate(fade);
        Frame(); // Start: the first step
        const float first = fade->elapsed;
        Run(0.5 - double(first) - 1e-4); // elapsed just below 0.5 after this
        Frame(0.0002);
        EXPECT_NEAR(fade->fadedLight->get_intensity(), c.afterHalf, 0.01f);
        Run(1.0);
        EXPECT_NEAR(fade->fadedLight->get_intensity(), c.atEnd, 1e-6f);
        EXPECT_TRUE(fade->fadedLight->get_enabled()) << "faded, not switched off";
    }
}

TEST_F(Effects, LightFlickerSwitchesAtItsIntervalAndEveryFrameAtZero)
{
    struct Case
    {
        float interval;
        const char* pattern; // the light after each 0.02 s frame, from the start frame on
    };
    for (const Case& c : {Case{0.0f, "010101"}, Case{0.05f, "000111000111"}})
    {
        SCOPED_TRACE(c.interval);
        Ref<Game::LightFlicker> flicker = Prepare<Game::LightFlicker>("Beacon");
        Ref<QuellinEngine::Light> light = flicker->get_gameObject()->AddComponent<QuellinEngine::Light>();
        flicker->interval = c.interval;
        Activate(flicker);
        std::string seen;
        for (size_t i = 0; i < std::strlen(c.pattern); ++i)
        {
            Frame(0.02);
            seen += light->get_enabled() ? '1' : '0';
        }
        EXPECT_EQ(seen, c.pattern);
    }
}

class Decal : public Effects
{
protected:
    // A decal on a quad of `vertices` vertices, inactive, with a tint of alpha 1 captured.
    Ref<Game::SpriteSheetDecal> Quad(int32_t vertices, float columns, float rows)
    {
        Ref<Game::SpriteSheetDecal> decal = Prepare<Game::SpriteSheetDecal>("Scorch");
        Ref<QuellinEngine::Mesh> mesh = QuellinEngine::Mesh::New();
        Ref<scriptrt::Array<Vector3>> positions = scriptrt::Array<Vector3>::New(vertices);
        for (int32_t i = 0; i < vertices; ++i)
            (*positions)[i] = Vector3{float(i & 1), float(i >> 1), 0};
        mesh->set_vertices(positions);
        decal->get_gameObject()->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(mesh);
        decal->columns = columns;
        decal->rows = rows;
        decal->baseAlpha = 1.0f; // no tint material in this scene: the captured alpha, as a decal's would be
        decal->colour = QuellinEngine::Color(1, 1, 1, 1);
        return decal;
    }
    static Ref<scriptrt::Array<Vector2>> Uvs(const Ref<Game::SpriteSheetDecal>& decal)
    {
        return decal->GetComponent<QuellinEngine::MeshFilter>()->get_mesh()->get_uv();
    }
};

TEST_F(Decal, FrameSevenOfAFourByTwoAtlasIsColumnThreeOfRowOne)
{
    Ref<Game::SpriteSheetDecal> decal = Quad(4, 4, 2);
    ASSERT_TRUE(decal->ShowFrame(7));
    Ref<scriptrt::Array<Vector2>> uvs = Uvs(decal);
    ASSERT_EQ(uvs->get_Length(), 4);
    const Vector2 expected[4] = {{0.75f, 0.5f}, {0.75f, 1.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ((*uvs)[k].x, expected[k].x) << k;
        EXPECT_FLOAT_EQ((*uvs)[k].y, expected[k].y) << k;
    }
}

TEST_F(Decal, ABadMeshOrAtlasIsReportedOnceAndLeftAlone)
{
    struct Case
    {
        int32_t vertices;
        float columns, rows;
    };
    for (const Case& c : {Case{3, 4, 2}, Case{6, 4, 2}, Case{4, 0, 2}, Case{4, 4, 0.5f}})
    {
        SCOPED_TRACE(c.vertices * 100 + int(c.columns * 10) + int(c.rows));
        Ref<Game::SpriteSheetDecal> decal = Quad(c.vertices, c.columns, c.rows);
        LogRecorder log;
        Activate(decal);
        decal->get_gameObject()->SetActive(false);
        Activate(decal);
        EXPECT_EQ(log.Count(kLogTypeWarning, "sprite-sheet decal"), 1u);
        EXPECT_EQ(Uvs(decal)->get_Length(), 0) << "the mesh keeps its (empty) texture coordinates";
        EXPECT_NEAR(decal->timeLeft, decal->lifetime, 0.1f) << "the rest of the activation still runs";
    }
}

TEST_F(Decal, TheFadeCoversItsShareOfTheLifetime)
{
    struct Case
    {
        float fadePercent;
        float alphaAtStart; // after the activation's first step (0.02 s)
        float alphaAtHalf;  // after half the lifetime
        float alphaNearEnd; // one frame before the end
    };
    // Lifetime 1 s in 0.02 s frames: 100 % fades linearly; 0 stays opaque until the last frame.
    for (const Case& c : {Case{100, 0.98f, 0.5f, 0.02f}, Case{0, 1.0f, 1.0f, 1.0f}, Case{80, 1.0f, 0.625f, 0.025f}})
    {
        SCOPED_TRACE(c.fadePercent);
        Ref<Game::SpriteSheetDecal> decal = Quad(4, 2, 2);
        decal->lifetime = 1.0f;
        decal->fadePercent = c.fadePercent;
        Frame(0.02); // the frame time the activation's first step sees
        Activate(decal);
        EXPECT_NEAR(decal->colour.a, c.alphaAtStart, 1e-4f);
        EXPECT_FLOAT_EQ(decal->fadeDuration, c.fadePercent / 100.0f);
        Run(0.48);
        EXPECT_NEAR(decal->colour.a, c.alphaAtHalf, 1e-4f);
        Run(0.48);
        EXPECT_NEAR(decal->colour.a, c.alphaNearEnd, 1e-4f);
        Run(0.06);
        EXPECT_EQ(decal->colour.a, 0.0f) << "transparent at the end, never NaN";
        EXPECT_TRUE(decal->get_gameObject()->get_activeSelf()) << "left in place";
    }
}

TEST_F(Decal, APooledDecalActivatedAgainStartsAFreshLifetime)
{
    Ref<Game::SpriteSheetDecal> decal = Quad(4, 4, 4);
    decal->lifetime = 1.0f;
    decal->fadePercent = 100.0f;
    Frame(0.02);
    Random::set_seed(3);
    Activate(decal);
    Ref<scriptrt::Array<Vector2>> first = Uvs(decal);
    Run(0.8);
    EXPECT_LT(decal->colour.a, 0.3f);
    decal->get_gameObject()->SetActive(false);
    Random::set_seed(3);
    Activate(decal);
    EXPECT_NEAR(decal->timeLeft, 0.98f, 1e-5f);
    EXPECT_NEAR(decal->colour.a, 0.98f, 1e-5f);
    Ref<scriptrt::Array<Vector2>> again = Uvs(decal);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((*again)[k].x, (*first)[k].x) << "the same seed, the same frame choice";
    Run(0.48);
    EXPECT_NEAR(decal->colour.a, 0.5f, 1e-4f) << "only the new fade runs";
}

// ---- Motion ----

TEST_F(Effects, AutoRotateSpinsAfterAResetAndNotWhileOff)
{
    struct Case
    {
        bool reset;
        bool aroundForward;
        Vector3 axis;
        float degrees; // after one second
    };
    for (const Case& c :
         {Case{false, false, {0, 1, 0}, 0}, Case{true, false, {0, 1, 0}, 15}, Case{true, true, {0, 0, 1}, 15}})
    {
        SCOPED_TRACE(c.degrees + (c.aroundForward ? 100 : 0));
        Ref<Game::AutoRotate> spin = Prepare<Game::AutoRotate>("Spinner");
        if (c.reset)
            spin->Reset();
        spin->aroundForward = c.aroundForward;
        Activate(spin);
        Frame(); // the start frame turns too
        Run(1.0 - double(Time::get_deltaTime()));
        const Quaternion expected = QuellinEngine::Quaternion::AngleAxis(c.degrees, c.axis);
        const Quaternion got = spin->get_transform()->get_rotation();
        EXPECT_NEAR(std::fabs(QuellinEngine::Quaternion::Dot(got, expected)), 1.0f, 1e-4f);
    }
}

TEST_F(Effects, SwayDrawsFromTheSeededRandomAndMovesBySineEveryFrame)
{
    Ref<Game::Sway> sway = Prepare<Game::Sway>("Buoy", Vector3{0, 0, 0});
    sway->amplitudeMin = 0.5f;
    sway->amplitudeMax = 1.5f;
    sway->frequencyMin = 1.0f;
    sway->frequencyMax = 3.0f;
    sway->swayRight = true;
    sway->swayUp = true;
    sway->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(0, 90, 0));
    Random::set_seed(11);
    const float amplitude = Random::Range(0.5f, 1.5f);
    const float frequency = Random::Range(1.0f, 3.0f);
    Random::set_seed(11);
    Activate(sway);
    Frame(); // Start and the first update
    EXPECT_EQ(sway->amplitude, amplitude);
    EXPECT_EQ(sway->frequency, frequency);
    const Vector3 before = sway->get_transform()->get_position();
    Frame();
    const float s = std::sin(frequency * Time::get_time()) * amplitude;
    const Vector3 step = sway->get_transform()->get_position() - before;
    // The object's right is world -z after a quarter turn about y; its up stays world y.
    EXPECT_TRUE(Near(step, Vector3{0, s, -s}, 1e-3f)) << step.x << " " << step.y << " " << step.z;
}

TEST_F(Effects, ReturningEffectFliesBackAndArrivesAtOnceWhenAlreadyClose)
{
    struct Case
    {
        Vector3 offset;
        float speed;
        bool destroy;
        double seconds;
        bool arrived;
        Vector3 at; // relative to the origin
    };
    const Vector3 origin{5, 0, 5};
    const std::vector<Case> cases = {
        {{1, 0, 0}, 10, true, 0.0, true, {1, 0, 0}},         // shorter than the arrival distance: never moves
        {{10.1f, 0, 0}, 10, false, 1.0, true, {1.9f, 0, 0}}, // 0.2 per frame until within 2
        {{10, 0, 0}, 0, false, 1.0, false, {10, 0, 0}},      // never arrives
        {{0, 0, -30}, 10, true, 1.0, false, {0, 0, -19.8f}}, // 51 steps: still on the way
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset.x + c.offset.z + c.speed);
        Ref<Game::ReturningEffect> effect = Prepare<Game::ReturningEffect>("Torpedo", origin);
        Ref<GameObject> impact = Make("Impact");
        effect->startOffset = c.offset;
        effect->speed = c.speed;
        effect->destroyOnArrival = c.destroy;
        effect->impactPrefab = impact;
        Ref<GameObject> object = effect->get_gameObject();
        Activate(effect);
        Frame(); // Start and the first step
        Run(c.seconds);
        if (c.destroy && c.arrived)
        {
            EXPECT_FALSE(Alive(object));
        }
        else
        {
            ASSERT_TRUE(Alive(object));
            const Vector3 at = object->get_transform()->get_position() - origin;
            EXPECT_TRUE(Near(at, c.at, 1e-3f)) << at.x << " " << at.y << " " << at.z;
        }
        Ref<scriptrt::Array<Ref<GameObject>>> all = QuellinEngine::Object::FindObjectsOfType<GameObject>();
        int impacts = 0;
        for (const Ref<GameObject>& o : *all)
            if (o->get_name()->ToUTF8() == "Impact(Clone)")
                ++impacts, QuellinEngine::Object::DestroyImmediate(o);
        EXPECT_EQ(impacts, c.arrived ? 1 : 0);
        QuellinEngine::Object::DestroyImmediate(impact);
        if (Alive(object))
            QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(Effects, PushFromPushesHarderAtTheRimAndNotBeyondItOrAtTheCentre)
{
    struct Case
    {
        Vector3 body;
        Vector3 offset;
        Vector3 velocity; // after one impulse of force 10 (factor 2), unit mass
    };
    const Vector3 centre{0, 0, 0};
    const std::vector<Case> cases = {
        {{2, 0, 0}, {0, 0, 0}, {4, 0, 0}},  {{8, 0, 0}, {0, 0, 0}, {16, 0, 0}}, // at the rim: harder
        {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}},                                      // at the shifted centre: no force
        {{11, 0, 0}, {0, 0, 0}, {0, 0, 0}},                                     // beyond the radius
        {{0, 3, 0}, {-2, 1, 0}, {4, 4, 0}},                                     // the offset bends the push
    };
    for (const Case& c : cases)
    {
        Ref<GameObject> object = Make("Crate", c.body);
        object->AddComponent<QuellinEngine::CapsuleCollider>();
        Ref<QuellinEngine::Rigidbody> body = object->AddComponent<QuellinEngine::Rigidbody>();
        Game::BodyPush::PushFrom(body, QuellinEngine::ForceMode::Impulse, 10.0f, centre, 10.0f, c.offset);
        EXPECT_TRUE(Near(body->get_velocity(), c.velocity)) << c.body.x << "," << c.body.y;
        QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(Effects, RadialImpulseBurstPushesTheBodiesFoundAtStartAfterItsDelay)
{
    Ref<GameObject> near = Make("Near", Vector3{4, 0, 0});
    near->AddComponent<QuellinEngine::CapsuleCollider>();
    Ref<QuellinEngine::Rigidbody> body = near->AddComponent<QuellinEngine::Rigidbody>();
    Ref<GameObject> plain = Make("NoBody", Vector3{-4, 0, 0});
    plain->AddComponent<QuellinEngine::CapsuleCollider>();
    Ref<Game::RadialImpulseBurst> burst = Prepare<Game::RadialImpulseBurst>("Blast");
    Activate(burst);
    Frame(); // Start: the sphere is searched now
    EXPECT_GE(burst->colliders->get_Length(), 2);
    Ref<GameObject> late = Make("Late", Vector3{0, 4, 0});
    late->AddComponent<QuellinEngine::CapsuleCollider>();
    Ref<QuellinEngine::Rigidbody> lateBody = late->AddComponent<QuellinEngine::Rigidbody>();
    Run(0.1);
    EXPECT_TRUE(Near(body->get_velocity(), Vector3{}));
    Run(0.2);
    EXPECT_GT(body->get_velocity().x, 0.0f) << "pushed away from the centre (shifted by at most 3)";
    EXPECT_TRUE(Near(lateBody->get_velocity(), Vector3{})) << "bodies that came later are not pushed";
}

// ---- Pointer movers and the selection marker ----

TEST_F(Effects, ARayAcceptsOnlyTheSurfaceTag)
{
    Ref<GameObject> ground = Make("Ground", Vector3{0, 0, 10});
    ground->set_tag("Ground"_s);
    ground->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
    Ref<GameObject> rock = Make("Rock", Vector3{0, 0, -10});
    rock->set_tag("Obstacle"_s);
    rock->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
    Frame();
    struct Case
    {
        Vector3 direction;
        bool accepted;
    };
    for (const Case& c : {Case{{0, 0, 1}, true}, Case{{0, 0, -1}, false}, Case{{1, 0, 0}, false}})
    {
        Vector3 point{99, 99, 99};
        EXPECT_EQ(
            Game::RayHitsSurface(QuellinEngine::Ray(Vector3{}, c.direction), Game::EffectNames::SurfaceTag(), point),
            c.accepted);
        if (c.accepted)
            EXPECT_NEAR(point.z, 9.0f, 1e-3f);
        else
            EXPECT_EQ(point.x, 99.0f) << "nothing changes";
    }
}

TEST_F(Effects, ClickMoveTowardsStaysWithoutAPressAndMovesAtItsSpeedAfterOne)
{
    Ref<Game::ClickMoveTowards> mover = Prepare<Game::ClickMoveTowards>("Boat", Vector3{3, 0, 4});
    Activate(mover);
    Run(0.5);
    EXPECT_TRUE(Near(mover->get_transform()->get_position(), Vector3{3, 0, 4}));
    mover->Command(Vector3{13, 0, 4});
    Frame(0.1);
    EXPECT_TRUE(Near(mover->get_transform()->get_position(), Vector3{3.5f, 0, 4}));
    Run(3.0);
    EXPECT_TRUE(Near(mover->get_transform()->get_position(), Vector3{13, 0, 4})) << "stops exactly there";
}

TEST_F(Effects, ClickGlideLeavesTheSameFractionEachFrameAndIgnoresASecondPress)
{
    Ref<Game::ClickGlide> glide = Prepare<Game::ClickGlide>("Boat", Vector3{100, 7, 0});
    Activate(glide);
    Frame();
    glide->Command(Vector3{0, 50, 0}); // the first step runs at once; the height goes to 0 as well
    EXPECT_TRUE(glide->moving);
    Vector3 last = glide->get_transform()->get_position();
    EXPECT_NEAR(last.x / 100.0f, 0.93844f, 1e-4f);
    EXPECT_NEAR(last.y / 7.0f, 0.93844f, 1e-4f);
    for (int i = 0; i < 5; ++i)
    {
        Frame(i % 2 == 0 ? 0.02 : 0.05); // independent of the frame time
        const Vector3 now = glide->get_transform()->get_position();
        EXPECT_NEAR(now.x / last.x, 0.93844f, 1e-4f);
        last = now;
    }
    glide->Command(Vector3{0, 0, 500});
    EXPECT_GT(glide->distance, 400.0f) << "the press only overwrites the distance";
    Frame();
    EXPECT_NEAR(glide->get_transform()->get_position().z, 0.0f, 1e-5f) << "not redirected";
    EXPECT_LT(glide->distance, 100.0f) << "recomputed to the running glide's target";
    Run(3.0);
    EXPECT_FALSE(glide->moving);
    EXPECT_LE(glide->distance, glide->stopDistance);
}

TEST_F(Effects, ClickGlideWithinTheStopDistanceEndsAtOnce)
{
    Ref<Game::ClickGlide> glide = Prepare<Game::ClickGlide>("Boat", Vector3{1, 0, 0});
    Activate(glide);
    Frame();
    glide->Command(Vector3{0, 0, 0});
    EXPECT_FALSE(glide->moving);
    EXPECT_TRUE(Near(glide->get_transform()->get_position(), Vector3{1, 0, 0}));
}

TEST_F(Effects, SelectionMarkerFollowsTheSelectionEvent)
{
    Ref<GameObject> marker = Make("Ring");
    Ref<Game::SelectionMarker> selection = Prepare<Game::SelectionMarker>("Selection");
    selection->marker = marker;
    Activate(selection);
    Frame();
    EXPECT_FALSE(marker->get_activeSelf()) << "hidden before any event";
    Ref<GameObject> ship = Make("Ship", Vector3{40, 0, -12});
    Game::ObjectSelectionPackage package{};
    package.selectedObject = ship;
    package.isSelected = true;
    using Messenger = Game::EventMessenger1<Game::ObjectSelectionPackage>;
    Messenger::Broadcast(Game::EffectNames::SelectionEvent(), package);
    EXPECT_TRUE(marker->get_activeSelf());
    EXPECT_TRUE(Near(marker->get_transform()->get_position(), Vector3{40, 0, -12}));
    package.isSelected = false;
    Messenger::Broadcast(Game::EffectNames::SelectionEvent(), package);
    EXPECT_FALSE(marker->get_activeSelf()) << "a clearing package hides it";
    selection->get_gameObject()->SetActive(false);
    package.isSelected = true;
    Messenger::Broadcast(Game::EffectNames::SelectionEvent(), package, Game::ListenerRequirement::Optional);
    EXPECT_FALSE(marker->get_activeSelf()) << "no longer listening once disabled";
}

// ---- Billboards ----

TEST_F(Effects, BillboardPopsInToItsSize)
{
    for (float size : {0.0f, 2.0f})
    {
        SCOPED_TRACE(size);
        Ref<Game::CameraFacingBillboard> flash = Prepare<Game::CameraFacingBillboard>("Flash");
        flash->size = size;
        flash->get_transform()->set_localScale(Vector3{5, 5, 5});
        Activate(flash);
        Frame(0.02); // Start: scale 0
        EXPECT_TRUE(Near(flash->get_transform()->get_localScale(), Vector3{}));
        Run(0.6);
        EXPECT_TRUE(Near(flash->get_transform()->get_localScale(), Vector3{size, size, size}));
    }
}

TEST_F(Effects, BillboardFacesTheCameraWithEachUpAxis)
{
    EXPECT_TRUE(Near(Game::CameraFacingBillboard::AxisVector(9), Vector3{0, 1, 0}));
    Ref<GameObject> eye = Make("Eye", Vector3{0, 10, -20});
    Ref<QuellinEngine::Camera> camera = eye->AddComponent<QuellinEngine::Camera>();
    const Quaternion r = QuellinEngine::Quaternion::Euler(20, 30, 0);
    eye->get_transform()->set_rotation(r);
    for (int32_t axis = 0; axis <= 6; ++axis)
        for (bool reverse : {false, true})
        {
            SCOPED_TRACE(axis * 10 + reverse);
            Ref<Game::CameraFacingBillboard> b = Prepare<Game::CameraFacingBillboard>("Quad", Vector3{3, 1, 2});
            b->viewCamera = camera;
            b->upAxis = axis;
            b->reverseFace = reverse;
            b->faceCamera = true;
            b->Face();
            Ref<QuellinEngine::Transform> t = b->get_transform();
            const Vector3 forward = r * (reverse ? Vector3{0, 0, 1} : Vector3{0, 0, -1});
            EXPECT_TRUE(Near(t->get_forward(), forward, 1e-4f));
            const Vector3 up = r * Game::CameraFacingBillboard::AxisVector(axis);
            if (axis == 4 || axis == 5)
                continue; // an up hint along the view: the look-at keeps a valid frame of its own
            EXPECT_TRUE(Near(t->get_up(), up, 1e-4f));
        }
}

// ---- Effect scale and marker appearance ----

TEST_F(Effects, ScaleTrailWidthsAndBillboardSize)
{
    Ref<GameObject> effect = Make("Effect");
    Ref<GameObject> child = Make("Trail");
    child->get_transform()->SetParent(effect->get_transform(), false);
    Ref<QuellinEngine::TrailRenderer> own = effect->AddComponent<QuellinEngine::TrailRenderer>();
    Ref<QuellinEngine::TrailRenderer> below = child->AddComponent<QuellinEngine::TrailRenderer>();
    for (const auto& trail : {own, below})
    {
        trail->set_startWidth(1.5f);
        trail->set_endWidth(0.25f);
    }
    Ref<Game::EffectScale> scale = effect->AddComponent<Game::EffectScale>();
    for (float factor : {2.0f, 0.0f})
    {
        Game::EffectScale::ScaleTrailWidths(scale, factor);
        for (const auto& trail : {own, below})
        {
            EXPECT_FLOAT_EQ(trail->get_startWidth(), factor == 2.0f ? 3.0f : 0.0f);
            EXPECT_FLOAT_EQ(trail->get_endWidth(), factor == 2.0f ? 0.5f : 0.0f);
        }
    }
    Game::EffectScale::ScaleBillboardSize(scale, 3); // none: nothing happens
    Ref<Game::CameraFacingBillboard> billboard = Prepare<Game::CameraFacingBillboard>("Glow");
    billboard->get_transform()->SetParent(effect->get_transform(), false);
    billboard->size = 1.5f;
    Game::EffectScale::ScaleBillboardSize(scale, 3); // an inactive billboard is not searched
    EXPECT_FLOAT_EQ(billboard->size, 1.5f);
    Activate(billboard);
    Game::EffectScale::ScaleBillboardSize(scale, 3);
    EXPECT_FLOAT_EQ(billboard->size, 4.5f);
}

// The emission follows the speed while the effect flies (speed / 10 times the authored rate), and on
// arrival comes back, or stops and the object goes after its system's duration and lifetime.
TEST_F(Effects, ReturningEffectScalesItsEmissionByItsSpeed)
{
    struct Case
    {
        const char* name;
        float speed;
        bool stopOnArrival;
        float flying, arrived; // emission rates, authored 8
        bool goesAfterPlay;
    };
    const Case cases[] = {
        {"fast, restored", 20, false, 16, 8, false},
        {"slow, stopped", 5, true, 4, 0, true},
        {"still", 0, false, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::ReturningEffect> effect = Prepare<Game::ReturningEffect>("Torpedo");
        Ref<QuellinEngine::ParticleSystem> system =
            effect->get_gameObject()->AddComponent<QuellinEngine::ParticleSystem>();
        auto* native = static_cast<::ParticleSystem*>(system->GetCachedPtr());
        native->GetMainSettings().lengthInSec = 1.0f;
        native->GetInitialModule().startLifetime.scalar = 0.5f;
        system->set_emissionRate(8);
        effect->startOffset = Vector3{3, 0, 0};
        effect->speed = c.speed;
        effect->stopEmissionOnArrival = c.stopOnArrival;
        Ref<GameObject> object = effect->get_gameObject();
        Activate(effect);
        Frame();
        EXPECT_FLOAT_EQ(system->get_emissionRate(), c.flying);
        Run(1.0); // arrived unless still
        if (c.speed > 0)
        {
            ASSERT_LE(effect->distance, effect->arrivalDistance);
        }
        EXPECT_FLOAT_EQ(system->get_emissionRate(), c.arrived);
        Run(1.6);
        EXPECT_EQ(Alive(object), !c.goesAfterPlay);
        if (Alive(object))
            QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(Effects, MarkerAppearanceSizesItsParticlesThreeTimesItsSize)
{
    Ref<Game::MarkerAppearance> look = Prepare<Game::MarkerAppearance>("Marker");
    Ref<GameObject> sparkle = GameObject::New(Game::EffectNames::MarkerParticlePart());
    sparkle->get_transform()->SetParent(look->get_transform(), false);
    Ref<QuellinEngine::ParticleSystem> system = sparkle->AddComponent<QuellinEngine::ParticleSystem>();
    look->Reset();
    look->size = 2.5f;
    Activate(look);
    Frame();
    EXPECT_FLOAT_EQ(static_cast<::ParticleSystem*>(system->GetCachedPtr())->GetInitialModule().startSize.scalar, 7.5f);
}

TEST_F(Effects, MarkerAppearanceScalesItsPartsAndReappliesOnlyOnRealChanges)
{
    Ref<Game::MarkerAppearance> look = Prepare<Game::MarkerAppearance>("Marker");
    auto part = [&](const Ref<System::String>& name) {
        Ref<GameObject> p = GameObject::New(name);
        p->get_transform()->SetParent(look->get_transform(), false);
        return p;
    };
    Ref<GameObject> plain = part(Game::EffectNames::MarkerPlainPart());
    Ref<GameObject> spinning = part(Game::EffectNames::MarkerSpinningPart());
    look->Reset();
    look->size = 2.0f;
    Activate(look);
    Frame();
    EXPECT_TRUE(Near(plain->get_transform()->get_localScale(), Vector3{2, 2, 2}));
    EXPECT_TRUE(Near(spinning->get_transform()->get_localScale(), Vector3{2, 2, 2})) << "no AutoRotate: from 1";

    Ref<Game::AutoRotate> spin = spinning->AddComponent<Game::AutoRotate>();
    spin->baseScale = Vector3{3, 1, 0.5f};
    struct Case
    {
        const char* change;
        float size;
        bool refreshFlag;
        float refreshValue;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"nothing", 2.0f, true, 15.0f, false},
        {"size by 0.0005", 2.0005f, true, 15.0f, false},
        {"size by 0.002", 2.002f, true, 15.0f, true},
        {"the flag", 2.002f, false, 15.0f, true},
        {"the value by 0.01", 2.002f, false, 15.01f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        look->size = c.size;
        look->refreshFlag = c.refreshFlag;
        look->refreshValue = c.refreshValue;
        EXPECT_EQ(look->HasChanged(), c.applied);
        spinning->get_transform()->set_localScale(Vector3{9, 9, 9});
        Frame();
        EXPECT_EQ(spinning->get_transform()->get_localScale().x == 9.0f, !c.applied);
        if (c.applied)
        {
            EXPECT_TRUE(
                Near(spinning->get_transform()->get_localScale(), Vector3{3 * c.size, 1 * c.size, 0.5f * c.size}));
        }
    }
    look->colour = QuellinEngine::Color(1, 0, 0, 1);
    EXPECT_TRUE(look->HasChanged());
    Frame();
    look->colour = QuellinEngine::Color(1, 0, 0, 1.000001f); // within the colour tolerance
    EXPECT_FALSE(look->HasChanged());
}

// ---- Floating bob and repeating button ----

TEST_F(Effects, FloatingBobAtTimeZeroSitsAtItsBaseWithALeadingRoll)
{
    Ref<Game::FloatingBob> bob = Prepare<Game::FloatingBob>("Crate", Vector3{1, 4, 2});
    bob->bobFrequency = 0.0f; // sin(t * 0): the bob's phase at t = 0 whatever the clock says
    Activate(bob);
    Frame();
    EXPECT_TRUE(Near(bob->get_transform()->get_position(), Vector3{1, 4, 2}));
    EXPECT_NEAR(bob->get_transform()->get_localEulerAngles().z, 3.0f * std::sin(1.5f), 1e-3f);
    EXPECT_NEAR(bob->get_transform()->get_localEulerAngles().z, 2.99f, 5e-3f);

    bob->bobFrequency = 2.0f;
    Frame();
    const float t = Time::get_time();
    EXPECT_NEAR(bob->get_transform()->get_position().y, 4.0f + 0.2f * std::sin(2.0f * t), 1e-4f);
}

TEST_F(Effects, RepeatMessageSenderSendsOnceThenRepeatsAfterItsDelayUntilReleased)
{
    Ref<GameObject> panel = Make("Panel");
    panel->AddComponent<EventRecorder>();
    Ref<Game::RepeatMessageSender> sender = Prepare<Game::RepeatMessageSender>("Button");
    sender->receiver = panel;
    sender->messageName = "Step"_s;
    Activate(sender);
    Frame();
    sender->PressDown();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"step(0)"});
    const double frame = 1.0 / 120.0;
    world.Run(0.49, frame);
    EXPECT_TRUE(TakeCalls().empty()) << "nothing before the delay";
    float lastSend = sender->lastSendTime;
    int repeats = 0;
    float smallestGap = 1.0f;
    for (int i = 0; i < 120; ++i) // one more second
    {
        Frame(frame);
        if (!TakeCalls().empty())
        {
            ++repeats;
            if (repeats > 1)
                smallestGap = std::min(smallestGap, sender->lastSendTime - lastSend);
            lastSend = sender->lastSendTime;
        }
    }
    EXPECT_GE(repeats, 18);
    EXPECT_LE(repeats, 24);
    EXPECT_GE(smallestGap, 1.0f / 24.0f - 1e-4f);
    sender->Release();
    world.Run(0.5, frame);
    EXPECT_TRUE(TakeCalls().empty()) << "a release stops the repeats at once";
    // Game time stopped: repeats go on in real time.
    Time::set_timeScale(0.0f);
    sender->SetPressed(true);
    world.Run(1.0, frame);
    Time::set_timeScale(1.0f);
    EXPECT_GT(TakeCalls().size(), 10u);
    LogRecorder log;
    sender->ReleaseWithLog();
    EXPECT_EQ(log.Count(kLogTypeLog, "repeat button released"), 1u);
}
} // namespace EffectsTest
