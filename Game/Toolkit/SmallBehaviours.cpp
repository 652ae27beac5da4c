#include "Game/Toolkit/SmallBehaviours.h"

#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game::Toolkit
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Random;
using QuellinEngine::Rect;
using QuellinEngine::Time;
using QuellinEngine::Vector3;
using scriptrt::Box;
using System::String;

namespace
{
void Label(float height, Ref<String> text)
{
    QuellinEngine::GUI::Label(Rect(20.0f, 40.0f, 640.0f, height), text);
}

Ref<GameObject> Spawn(const Ref<GameObject>& prefab, Vector3 at, Quaternion rotation)
{
    if (prefab == nullptr)
        return nullptr;
    return scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab, at, rotation));
}
} // namespace

// ---------------------------------------------------------------- menu and labels

void DemoStartMenu::OnGUI()
{
    QuellinEngine::GUI::Label(Rect(20.0f, 40.0f, 640.0f, 190.0f),
                              "The sound demonstration: move the ship with the arrow keys, fire with the mouse."_s);
    if (QuellinEngine::GUI::Button(Rect(100.0f, 150.0f, 150.0f, 100.0f), "Start"_s))
        QuellinEngine::SceneManagement::SceneManager::LoadScene(1);
}

void InstructionLabelA::OnGUI()
{
    Label(190.0f, "Move the ship left and right (arrow keys, A and D, a controller's stick): its engine sound starts "
                  "and stops with it."_s);
}
void InstructionLabelB::OnGUI()
{
    // The three labels share one rectangle: each starts a few lines lower, so they read as one text.
    Label(200.0f, "\n\n\nClick or tap to fire at the falling debris; debris that reaches the ship knocks it out "
                  "for a second."_s);
}
void InstructionLabelC::OnGUI()
{
    Label(260.0f, "\n\n\n\n\n\nThe event receiver writes a line to the log each time the ship starts or stops."_s);
}

// ---------------------------------------------------------------- particles

void ParticleAutoDestroy::Awake()
{
    set_useGUILayout(false);
    particles = GetComponent<QuellinEngine::ParticleSystem>();
}

void ParticleAutoDestroy::Update()
{
    if (particles == nullptr || !particles->IsAlive())
        QuellinEngine::Object::Destroy(get_gameObject());
}

// ---------------------------------------------------------------- debris

void FallingDebris::Awake()
{
    set_useGUILayout(false);
    ownTransform = get_transform();
    const float frame = Time::get_unscaledDeltaTime();
    fallStep = float(Random::Range(-3, -8)) * frame;
    driftStep = float(Random::Range(-3, 2)) * frame;
}

void FallingDebris::Update()
{
    Vector3 p = ownTransform->get_position();
    p.x += driftStep;
    p.y += fallStep;
    ownTransform->set_position(p);
    ownTransform->Rotate(Vector3{0.0f, -300.0f * Time::get_unscaledDeltaTime(), 0.0f});
    if (p.y < kBottom)
        QuellinEngine::Object::Destroy(get_gameObject());
}

void FallingDebris::SpawnAtPosition()
{
    Spawn(spawnPrefab, ownTransform->get_position(), Quaternion::get_identity());
}

void DebrisSpawner::Awake()
{
    set_useGUILayout(false);
    ownTransform = get_transform();
    nextSpawnTime = Time::get_time() + Random::Range(kMinPause, kMaxPause);
}

void DebrisSpawner::Update()
{
    if (!spawningEnabled || Time::get_time() < nextSpawnTime)
        return;
    const Vector3 p = ownTransform->get_position();
    const int32_t n = Random::Range(1, 3);
    float x = p.x;
    for (int32_t i = 0; i < n; ++i)
    {
        // Each spawn lands around the one before it.
        x = Random::Range(x - kSpread, x + kSpread);
        Spawn(prefab, Vector3{x, p.y, p.z},
              prefab != nullptr ? prefab->get_transform()->get_rotation() : Quaternion::get_identity());
    }
    nextSpawnTime = Time::get_time() + Random::Range(kMinPause, kMaxPause);
}

// ---------------------------------------------------------------- the ship and its shots

Ref<String> PlayerProjectile::TargetPrefix()
{
    return "Debris"_s;
}

void PlayerProjectile::Awake()
{
    set_useGUILayout(false);
    ownTransform = get_transform();
}

void PlayerProjectile::Update()
{
    Vector3 p = ownTransform->get_position();
    p.y += kSpeed * Time::get_unscaledDeltaTime();
    ownTransform->set_position(p);
    if (p.y > kTop)
        QuellinEngine::Object::Destroy(get_gameObject());
}

void PlayerProjectile::OnCollisionEnter(Ref<QuellinEngine::Collision> collision)
{
    if (collision != nullptr)
        Hit(collision->get_gameObject());
}

void PlayerProjectile::Hit(Ref<GameObject> other)
{
    if (other == nullptr || !other->get_name()->StartsWith(TargetPrefix()))
        return;
    QuellinEngine::Object::Destroy(other);
    QuellinEngine::Object::Destroy(get_gameObject());
}

Ref<String> DemoPlayerShip::MoveStartSound()
{
    return "ShipMoveStart"_s;
}
Ref<String> DemoPlayerShip::MoveStopSound()
{
    return "ShipMoveStop"_s;
}
Ref<String> DemoPlayerShip::HorizontalAxis()
{
    return "Horizontal"_s;
}

void DemoPlayerShip::ctor()
{
    canFire = true;
}

void DemoPlayerShip::Awake()
{
    set_useGUILayout(false);
    ownTransform = get_transform();
}

void DemoPlayerShip::Update()
{
    Step(QuellinEngine::Input::GetAxis(HorizontalAxis()), QuellinEngine::Input::GetMouseButtonDown(0),
         Time::get_unscaledDeltaTime());
}

void DemoPlayerShip::Step(float axis, bool fireDown, float frameSeconds)
{
    const float move = axis * kSpeed * frameSeconds;
    Ref<String> sound;
    if (move != 0.0f && lastMove == 0.0f)
        sound = MoveStartSound();
    else if (move == 0.0f && lastMove != 0.0f)
        sound = MoveStopSound();
    Vector3 p = ownTransform->get_position();
    if (sound != nullptr)
    {
        SoundGroups::SoundGroupHub::PlayAt(sound, 1.0f, p);
        // The package's custom event of the same name tells its receivers.
        if (SoundGroups::CustomEvents::Exists(sound))
            SoundGroups::CustomEvents::Fire(sound, p);
    }
    lastMove = move;
    p.x += move;
    ownTransform->set_position(p);
    if (canFire && fireDown && projectilePrefab != nullptr)
        Spawn(projectilePrefab, p + Vector3{0.0f, 1.0f, 0.0f}, projectilePrefab->get_transform()->get_rotation());
}

void DemoPlayerShip::OnCollisionEnter(Ref<QuellinEngine::Collision> collision)
{
    if (collision != nullptr)
        Hit(collision->get_gameObject());
}

void DemoPlayerShip::Hit(Ref<GameObject> other)
{
    if (other != nullptr && other->get_name()->StartsWith(PlayerProjectile::TargetPrefix()))
        get_gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- reactivator and receiver

void DelayedReactivator::Awake()
{
    set_useGUILayout(false);
    reactivateAt = -1.0f;
}

void DelayedReactivator::Update()
{
    if (watched == nullptr || watched->get_activeInHierarchy())
        return;
    if (reactivateAt < 0.0f)
        reactivateAt = Time::get_time() + kDelay;
    if (Time::get_time() >= reactivateAt)
    {
        watched->SetActive(true);
        reactivateAt = -1.0f;
    }
}

void DemoEventReceiver::ctor()
{
    eventNames = System::Collections::Generic::List<Ref<String>>::New();
    eventNames->Add(DemoPlayerShip::MoveStartSound());
    eventNames->Add(DemoPlayerShip::MoveStopSound());
}

void DemoEventReceiver::Start()
{
    for (int32_t i = 0; i < eventNames->get_Count(); ++i)
        if (!SoundGroups::CustomEvents::Exists(eventNames->get_Item(i)))
            QuellinEngine::Debug::LogError(String::Concat("Demo events: the receiver on "_s,
                                                          get_gameObject()->get_name(),
                                                          " names a custom event the sound package does not define"_s));
}

void DemoEventReceiver::OnEnable()
{
    SoundGroups::CustomEvents::AddReceiver(Ref<SoundGroups::ICustomEventReceiver>(this), get_transform());
}

void DemoEventReceiver::OnDisable()
{
    SoundGroups::CustomEvents::RemoveReceiver(Ref<SoundGroups::ICustomEventReceiver>(this));
}

bool DemoEventReceiver::SubscribesToEvent(Ref<String> eventName)
{
    return !String::IsNullOrEmpty(eventName) && eventNames->Contains(eventName);
}

Ref<System::Collections::Generic::List<Ref<SoundGroups::CustomEventRecord>>> DemoEventReceiver::GetAllEvents()
{
    auto events = System::Collections::Generic::List<Ref<SoundGroups::CustomEventRecord>>::New();
    for (int32_t i = 0; i < eventNames->get_Count(); ++i)
    {
        Ref<SoundGroups::CustomEventRecord> e = SoundGroups::CustomEventRecord::New();
        e->eventName = eventNames->get_Item(i);
        events->Add(e);
    }
    return events;
}

void DemoEventReceiver::ReceiveEvent(Ref<String> eventName, Vector3 origin)
{
    if (eventName == DemoPlayerShip::MoveStartSound())
        QuellinEngine::Debug::Log(
            String::Concat("Demo events: "_s, get_gameObject()->get_name(), " heard the ship start moving"_s));
    else if (eventName == DemoPlayerShip::MoveStopSound())
        QuellinEngine::Debug::Log(
            String::Concat("Demo events: "_s, get_gameObject()->get_name(), " heard the ship stop"_s));
}

// ---------------------------------------------------------------- tweens on start and the link

void TweenPresetOnStart::Start()
{
    HashTween::LaunchPreset(get_gameObject(), HashTween::Hash({"xaxis"_s, Box(int32_t(2)), "Label"_s, "demo slide"_s,
                                                               "Repeat"_s, "bounce"_s, "wait"_s, Box(0.1)}));
}

void TweenEffectOnStart::Start()
{
    HashTween::TurnRelative(get_gameObject(), HashTween::Hash({"xaxis"_s, Box(0.25), "Label"_s, "demo turn"_s,
                                                               "Repeat"_s, "bounce"_s, "wait"_s, Box(0.4)}));
}

Ref<String> ExternalLinkPanel::Address()
{
    return "https://quellin.example/sound"_s;
}

void ExternalLinkPanel::OnGUI()
{
    QuellinEngine::GUILayout::Label("The sound package of this demonstration"_s);
    QuellinEngine::GUILayout::BeginHorizontal();
    QuellinEngine::GUILayout::Label("Its documentation:"_s);
    if (QuellinEngine::GUILayout::Button(Address()))
        QuellinEngine::Application::OpenURL(Address());
    QuellinEngine::GUILayout::EndHorizontal();
}
} // namespace Game::Toolkit

SCRIPT_REFLECT(Game::Toolkit::EmptyBehaviour, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::DemoStartMenu, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::InstructionLabelA, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::InstructionLabelB, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::InstructionLabelC, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::ParticleAutoDestroy, "Game.Toolkit", SCRIPT_FIELD(particles));
SCRIPT_REFLECT(Game::Toolkit::FallingDebris, "Game.Toolkit", SCRIPT_FIELD(spawnPrefab), SCRIPT_FIELD(ownTransform),
               SCRIPT_FIELD(fallStep), SCRIPT_FIELD(driftStep), SCRIPT_METHOD(SpawnAtPosition));
SCRIPT_REFLECT(Game::Toolkit::DebrisSpawner, "Game.Toolkit", SCRIPT_FIELD(prefab), SCRIPT_FIELD(spawningEnabled),
               SCRIPT_FIELD(ownTransform), SCRIPT_FIELD(nextSpawnTime));
SCRIPT_REFLECT(Game::Toolkit::PlayerProjectile, "Game.Toolkit", SCRIPT_FIELD(ownTransform));
SCRIPT_REFLECT(Game::Toolkit::DemoPlayerShip, "Game.Toolkit", SCRIPT_FIELD(projectilePrefab), SCRIPT_FIELD(canFire),
               SCRIPT_FIELD(ownTransform), SCRIPT_FIELD(lastMove));
SCRIPT_REFLECT(Game::Toolkit::DelayedReactivator, "Game.Toolkit", SCRIPT_FIELD(watched), SCRIPT_FIELD(reactivateAt));
SCRIPT_REFLECT(Game::Toolkit::DemoEventReceiver, "Game.Toolkit", SCRIPT_FIELD(eventNames),
               SCRIPT_IMPLEMENTS(SoundGroups::ICustomEventReceiver));
SCRIPT_REFLECT(Game::Toolkit::TweenPresetOnStart, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::TweenEffectOnStart, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::ExternalLinkPanel, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::MarkerAttributeA, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::MarkerAttributeB, "Game.Toolkit");
SCRIPT_REFLECT(Game::Toolkit::MarkerAttributeC, "Game.Toolkit");
