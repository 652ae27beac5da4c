// The small scene behaviours on a virtual clock, with keys held and pressed through the input
// manager: the keyboard turners, the boat with its wake flipbooks and guns, the flipbook's pace
// and wrapping; and the clock and column-layout records.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/InputManager.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/DateTime.h"

namespace
{
using namespace Game::ScriptAssembly;
using QuellinEngine::KeyCode;

class SceneBehaviours : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(true);
        made = List<Ref<GameObject>>::New();
        if (GetInputManager() == nullptr)
        {
            input = static_cast<InputManager*>(
                ::Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            input->ResetToDefaults();
            SetManagerPtrInContext(ManagerContext::kInputManager, input);
        }
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < made->get_Count(); ++i)
            if (made->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made = nullptr;
        for (const char* name : {"Shell(Clone)", "Flare(Clone)"})
            while (Ref<GameObject> clone = GameObject::Find(System::String::FromUTF8(name)))
                QuellinEngine::Object::DestroyImmediate(clone);
        Hold(KeyCode::None, false);
        if (input != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            ::Object::Destroy(input);
        }
        world.Stop();
    }
    Ref<GameObject> Make(const char* name)
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8(name));
        made->Add(o);
        return o;
    }
    // Keys stay down until released; KeyCode::None with false lets every key go.
    void Hold(KeyCode key, bool down)
    {
        if (key == KeyCode::None)
        {
            for (KeyCode k : {KeyCode::W, KeyCode::S, KeyCode::A, KeyCode::D, KeyCode::UpArrow, KeyCode::DownArrow,
                              KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::LeftControl})
                GetInputManager()->SetKeyState(int32_t(k), false);
            return;
        }
        GetInputManager()->SetKeyState(int32_t(key), down);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            world.Frame();
            GetInputManager()->EndFrame();
        }
    }
    // One frame with `key` going down in it.
    void Press(KeyCode key)
    {
        Hold(key, true);
        world.Frame();
        GetInputManager()->EndFrame();
        Hold(key, false);
        world.Frame();
        GetInputManager()->EndFrame();
    }
    static float Euler(const Ref<GameObject>& o, int axis)
    {
        const Vector3 e = o->get_transform()->get_localEulerAngles();
        const float v = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
        return v > 180 ? v - 360 : v;
    }

    VirtualFrameWorld world;
    InputManager* input = nullptr;
    static inline Ref<List<Ref<GameObject>>> made;
};

using KeyboardTurners = SceneBehaviours;
using BoatControllerTest = SceneBehaviours;
using TextureFlipbookTest = SceneBehaviours;

TEST_F(KeyboardTurners, PitchStopsAtMinusFiveWithWAndAtFortyFiveWithS)
{
    Ref<GameObject> gun = Make("Gun");
    Ref<KeyboardPitch> pitch = gun->AddComponent<KeyboardPitch>();
    EXPECT_FLOAT_EQ(pitch->speed, 15);
    Hold(KeyCode::W, true);
    Frames(40); // 0.3 degrees a frame
    EXPECT_LE(pitch->angle, -5);
    EXPECT_GT(pitch->angle, -5.31f);
    EXPECT_NEAR(Euler(gun, 0), -pitch->angle, 1e-3f);
    const float stopped = pitch->angle;
    Frames(5);
    EXPECT_FLOAT_EQ(pitch->angle, stopped);
    Hold(KeyCode::W, false);
    Hold(KeyCode::S, true);
    Frames(200);
    EXPECT_GE(pitch->angle, 45);
    EXPECT_LT(pitch->angle, 45.31f);
    EXPECT_NEAR(Euler(gun, 0), -pitch->angle, 1e-2f);
}

TEST_F(KeyboardTurners, YawTurnsRightWithDAndLeftWithA)
{
    Ref<GameObject> turret = Make("Turret");
    turret->AddComponent<KeyboardYaw>();
    Hold(KeyCode::D, true);
    Frames(50); // one second at 30 degrees a second
    EXPECT_NEAR(Euler(turret, 1), 30, 1e-2f);
    Hold(KeyCode::A, true); // both: they cancel
    Frames(10);
    EXPECT_NEAR(Euler(turret, 1), 30, 1e-2f);
    Hold(KeyCode::D, false);
    Frames(100);
    EXPECT_NEAR(Euler(turret, 1), -30, 1e-2f);
}

class Boat : public BoatControllerTest
{
protected:
    void SetUp() override
    {
        BoatControllerTest::SetUp();
        Ref<GameObject> hull = Make("Launch");
        wakeA = Make("Launch wake A")->AddComponent<TextureFlipbook>();
        wakeB = Make("Launch wake B")->AddComponent<TextureFlipbook>();
        Ref<GameObject> muzzle = Make("Muzzle");
        muzzle->get_transform()->SetParent(hull->get_transform(), false);
        muzzle->get_transform()->set_localPosition(Vector3(0, 1, 2));
        hull->SetActive(false);
        boat = hull->AddComponent<BoatController>();
        boat->firePoint = muzzle->get_transform();
        boat->shotA = Make("Shell");
        boat->shotB = Make("Flare");
        hull->SetActive(true); // Start finds the wakes
        world.Frame();
        GetInputManager()->EndFrame();
    }
    void TearDown() override
    {
        boat = nullptr;
        wakeA = nullptr;
        wakeB = nullptr;
        BoatControllerTest::TearDown();
    }
    void ExpectWakes(int32_t modeA, int32_t modeB, float speed)
    {
        EXPECT_EQ(wakeA->mode, modeA);
        EXPECT_EQ(wakeB->mode, modeB);
        if (speed >= 0)
        {
            EXPECT_NEAR(wakeA->speed, speed, 1e-4f);
            EXPECT_NEAR(wakeB->speed, speed, 1e-4f);
        }
    }
    static inline Ref<BoatController> boat;
    static inline Ref<TextureFlipbook> wakeA;
    static inline Ref<TextureFlipbook> wakeB;
};

TEST_F(Boat, FindsItsWakesAndAcceleratesToItsTopSpeed)
{
    EXPECT_EQ(boat->flipbookA.get(), wakeA.get());
    EXPECT_EQ(boat->flipbookB.get(), wakeB.get());
    Hold(KeyCode::UpArrow, true);
    Frames(50); // a second at 5 a second
    EXPECT_NEAR(boat->speed, 5, 1e-3f);
    ExpectWakes(1, 1, boat->speed);
    Frames(300);
    EXPECT_GE(boat->speed, 25);
    EXPECT_LE(boat->speed, 25 + 5 * 0.02f + 1e-4f);
    const float z = boat->get_transform()->get_position().z;
    EXPECT_GT(z, 100);
    // Astern: the speed falls through zero and the wakes run backward.
    Hold(KeyCode::UpArrow, false);
    Hold(KeyCode::DownArrow, true);
    Frames(300);
    EXPECT_LT(boat->speed, 0);
    ExpectWakes(2, 2, -boat->speed);
    // Let go: it drifts to rest, and the wakes stand still.
    Hold(KeyCode::DownArrow, false);
    Frames(300);
    EXPECT_EQ(boat->speed, 0);
    ExpectWakes(0, 0, -1);
}

TEST_F(Boat, ACreepingBoatStopsDeadEitherWay)
{
    struct Case
    {
        float speed, acceleration;
    };
    // Below 0.05 stops at once; a drift step larger than the speed stops at rest, not past it.
    for (const Case c : {Case{0.04f, 5}, Case{-0.03f, 5}, Case{0.07f, 5}, Case{-0.2f, 8}, Case{0.06f, 1}})
    {
        boat->acceleration = c.acceleration;
        boat->speed = c.speed;
        wakeA->mode = 1;
        wakeB->mode = 2;
        Frames(1);
        EXPECT_EQ(boat->speed, 0) << c.speed;
        ExpectWakes(0, 0, -1);
    }
}

TEST_F(Boat, TurningSetsTheWakesAgainstEachOtherSwappedAstern)
{
    struct Case
    {
        KeyCode helm;
        bool astern;
        int32_t modeA, modeB;
        float turn; // degrees in one second
    };
    for (const Case c : {Case{KeyCode::LeftArrow, false, 2, 1, -30}, Case{KeyCode::RightArrow, false, 1, 2, 30},
                         Case{KeyCode::LeftArrow, true, 1, 2, 30}, Case{KeyCode::RightArrow, true, 2, 1, -30}})
    {
        boat->speed = 0;
        boat->get_transform()->set_rotation(QuellinEngine::Quaternion::get_identity());
        Hold(c.helm, true);
        Hold(KeyCode::DownArrow, c.astern);
        Frames(50);
        EXPECT_NEAR(Euler(boat->get_gameObject(), 1), c.turn, 1e-2f) << int(c.helm) << c.astern;
        ExpectWakes(c.modeA, c.modeB, 30);
        Hold(KeyCode::None, false);
    }
}

TEST_F(Boat, TheFireButtonClonesBothShotsAtTheFirePoint)
{
    boat->get_transform()->set_position(Vector3(10, 0, 20));
    Press(KeyCode::LeftControl); // "Fire1"
    Ref<GameObject> shell = GameObject::Find("Shell(Clone)"_s);
    Ref<GameObject> flare = GameObject::Find("Flare(Clone)"_s);
    ASSERT_TRUE(shell);
    ASSERT_TRUE(flare);
    for (const Ref<GameObject>& shot : {shell, flare})
    {
        const Vector3 at = shot->get_transform()->get_position();
        EXPECT_NEAR(at.x, 10, 1e-4f);
        EXPECT_NEAR(at.y, 1, 1e-4f);
        EXPECT_NEAR(at.z, 22, 1e-4f);
    }
    // Held, it fires once.
    Hold(KeyCode::LeftControl, true);
    Frames(5);
    int shells = 0;
    for (const Ref<GameObject>& o : *QuellinEngine::Object::FindObjectsOfType<GameObject>())
        shells += o->get_name()->ToUTF8() == "Shell(Clone)";
    EXPECT_EQ(shells, 2);
}

class Flipbook : public TextureFlipbookTest
{
protected:
    void SetUp() override
    {
        TextureFlipbookTest::SetUp();
        Ref<GameObject> o = Make("Wake");
        o->SetActive(false);
        Ref<QuellinEngine::MeshRenderer> renderer = o->AddComponent<QuellinEngine::MeshRenderer>();
        renderer->set_sharedMaterial(Material::New(""_s));
        book = o->AddComponent<TextureFlipbook>();
        textures = Array<Ref<QuellinEngine::Texture>>::New(3);
        for (int i = 0; i < 3; ++i)
            (*textures)[i] = Texture2D::New(2, 2);
        o->SetActive(true);
    }
    void TearDown() override
    {
        book = nullptr;
        textures = nullptr;
        TextureFlipbookTest::TearDown();
    }
    static inline Ref<TextureFlipbook> book;
    static inline Ref<Array<Ref<QuellinEngine::Texture>>> textures;
};

TEST_F(Flipbook, WrapsForwardAndBackwardAndRaisesASlowSpeedToOne)
{
    book->frames = textures;
    book->mode = 1;
    book->frame = 2;
    book->speed = 0.5f;
    book->nextTime = 0;
    Frames(1);
    EXPECT_EQ(book->frame, 0);
    EXPECT_FLOAT_EQ(book->speed, 1);
    // Speed 1: 4 / (1000 / 3600 * 100) = 0.144 s a frame.
    EXPECT_NEAR(book->nextTime - QuellinEngine::Time::get_time(), 0.144f, 1e-4f);

    book->mode = 2;
    book->frame = 0;
    book->nextTime = 0;
    Frames(1);
    EXPECT_EQ(book->frame, 2);
}

TEST_F(Flipbook, WaitsItsPaceBetweenFrames)
{
    book->frames = textures;
    book->mode = 1;
    book->speed = 36; // 4 / (36 / 3.6 * 100) = 0.004 s: a frame every frame
    book->nextTime = 0;
    Frames(3);
    EXPECT_EQ(book->frame, 0); // 1, 2, 0
    book->speed = 1.44f;       // 0.1 s a frame
    book->nextTime = 0;
    Frames(1);
    EXPECT_EQ(book->frame, 1);
    const float next = book->nextTime;
    EXPECT_NEAR(next - QuellinEngine::Time::get_time(), 0.1f, 1e-4f);
    int changes = 0;
    for (int i = 0; i < 25; ++i) // half a second
    {
        const int32_t before = book->frame;
        Frames(1);
        changes += book->frame != before;
    }
    EXPECT_GE(changes, 4); // every 0.1 s, give or take the frame the clock crosses it in
    EXPECT_LE(changes, 5);
}

TEST_F(Flipbook, StandsStillWithoutFramesOrWhenStopped)
{
    struct Case
    {
        bool withFrames;
        int32_t mode;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}, Case{true, 3}})
    {
        book->frames = c.withFrames ? textures : Array<Ref<QuellinEngine::Texture>>::New(0);
        book->mode = c.mode;
        book->frame = 1;
        book->speed = 0.5f;
        book->nextTime = 0;
        Frames(2);
        EXPECT_EQ(book->frame, 1) << c.withFrames << c.mode;
        EXPECT_FLOAT_EQ(book->speed, 0.5f);
        EXPECT_FLOAT_EQ(book->nextTime, 0);
    }
    book->frames = nullptr;
    book->mode = 1;
    Frames(1);
    EXPECT_EQ(book->frame, 1);
}

TEST(TimeOfDay, ReadsTheLocalClockAndClearsExtra)
{
    Ref<TimeOfDay> clock = TimeOfDay::New();
    clock->extra = 7;
    const System::DateTime before = System::DateTime::get_Now();
    clock->ReadClock();
    const System::DateTime after = System::DateTime::get_Now();
    EXPECT_EQ(clock->extra, 0);
    const bool matchesBefore =
        clock->day == before.get_Day() && clock->hour == before.get_Hour() && clock->minute == before.get_Minute();
    const bool matchesAfter =
        clock->day == after.get_Day() && clock->hour == after.get_Hour() && clock->minute == after.get_Minute();
    EXPECT_TRUE(matchesBefore || matchesAfter);
    EXPECT_GE(clock->day, 1);
    EXPECT_LE(clock->day, 31);
}

TEST(GuiColumnLayout, HandsOutRectanglesAtTheCursorAndAdvancesAsAsked)
{
    Ref<GuiColumnLayout> layout = GuiColumnLayout::New(3);
    ASSERT_EQ(layout->columns->get_Count(), 3);
    EXPECT_EQ(layout->columns->get_Item(2), 0);
    layout->columns->set_Item(1, 120);
    struct Case
    {
        int32_t column;
        bool advanceX, advanceY;
        float gap; // negative: NextRect
        float x, y, cursorX, cursorY;
    };
    const Case cases[] = {
        {0, false, false, -1, 0, 0, 0, 0},    // nothing advances
        {0, false, false, -1, 0, 0, 0, 0},    // the same x again
        {1, true, false, -1, 120, 0, 100, 0}, // the column's offset; x moves by the width
        {0, false, true, 5, 105, 0, 100, 20}, // after a gap; y moves by the height
        {1, true, true, 5, 225, 20, 205, 40}, // x moves by the gap and the width
    };
    for (const Case& c : cases)
    {
        const Rect r = c.gap < 0 ? layout->NextRect(c.column, c.advanceX, c.advanceY, 100, 20)
                                 : layout->NextRectAfter(c.column, c.advanceX, c.advanceY, c.gap, 100, 20);
        EXPECT_FLOAT_EQ(r.get_x(), c.x);
        EXPECT_FLOAT_EQ(r.get_y(), c.y);
        EXPECT_FLOAT_EQ(r.get_width(), 100);
        EXPECT_FLOAT_EQ(r.get_height(), 20);
        EXPECT_FLOAT_EQ(layout->cursorX, c.cursorX);
        EXPECT_FLOAT_EQ(layout->cursorY, c.cursorY);
    }
}
} // namespace
