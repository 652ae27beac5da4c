#include "Game/Cameras/Effects/EffectPreviewTool.h"

#include "Game/BattleUnits/EffectSequence.h"
#include "Game/Cameras/Effects/SelfDestructs.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Box.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;

namespace
{
constexpr float kClickDistance = 9999.0f;

bool StartsWith(const Ref<String>& text, const char* prefix)
{
    return text != nullptr && text->ToUTF8().rfind(prefix, 0) == 0;
}

bool Contains(const Ref<String>& text, const Ref<String>& part)
{
    return text != nullptr && part != nullptr && text->ToUTF8().find(part->ToUTF8()) != std::string::npos;
}

bool Same(const Ref<String>& a, const Ref<String>& b)
{
    return a != nullptr && b != nullptr && a->ToUTF8() == b->ToUTF8();
}

void EnableRenderer(const Ref<GameObject>& object, bool on)
{
    if (object == nullptr)
        return;
    if (Ref<QuellinEngine::Renderer> r = object->GetComponent<QuellinEngine::Renderer>())
        r->set_enabled(on);
}

QuellinEngine::LayoutOptions Wide(float width)
{
    return GUILayout::Options({GUILayout::Width(width)});
}
} // namespace

Ref<String> EffectPreviewTool::GroundNameA()
{
    return "Sand"_s;
}
Ref<String> EffectPreviewTool::GroundNameB()
{
    return "Sea"_s;
}
Ref<String> EffectPreviewTool::GroundNameC()
{
    return "Rock"_s;
}
Ref<String> EffectPreviewTool::GroundNameD()
{
    return "Deck"_s;
}

void EffectPreviewTool::ctor()
{
    cameraOrbitSpeed = 10.0f;
    spawnInLine = true;
    lineStep = 1.0f;
    spawnRange = 5.0f;
    lineOffset = -5.0f;
    spawnIntervalText = "2.0"_s;
    orbitCamera = true;
    groundName = GroundNameD();
    groundNames = System::Collections::Generic::List<Ref<String>>::New();
    for (const Ref<String>& name : {GroundNameB(), GroundNameA(), GroundNameC(), GroundNameD()})
        groundNames->Add(name);
    spinTurntable = true;
}

void EffectPreviewTool::Start()
{
    StartCoroutine(SpawnLoop());
}

void EffectPreviewTool::SetActiveWithChildren(Ref<GameObject> object, bool active)
{
    if (object == nullptr)
        return;
    object->SetActive(active);
    Ref<Transform> t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        t->GetChild(i)->get_gameObject()->SetActive(active);
}

Ref<GameObject> EffectPreviewTool::SpawnCurrent()
{
    if (effects == nullptr || effects->get_Length() == 0)
        return nullptr;
    Ref<GameObject> source = (*effects)[effectIndex];
    if (source == nullptr)
        return nullptr;
    Ref<GameObject> instance = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(source));
    Ref<String> name = instance->get_name();
    if (StartsWith(name, "Placed"))
    {
        Ref<Transform> t = instance->get_transform();
        t->set_parent(source->get_transform()->get_parent());
        t->set_localPosition(source->get_transform()->get_localPosition());
        t->set_localRotation(source->get_transform()->get_localRotation());
    }
    else if (Contains(name, "Environment"_s) && environmentRoot != nullptr)
        instance->get_transform()->set_parent(environmentRoot->get_transform());
    SetActiveWithChildren(instance, true);
    // The tool spawns all day long: a copy that does not end itself goes once it has played.
    if (instance->GetComponent<ParticleAutoRelease>() == nullptr &&
        instance->GetComponent<ParticleAutoDestroy>() == nullptr &&
        instance->GetComponent<EffectSequence>() == nullptr &&
        instance->GetComponent<DelayedSelfDestruct>() == nullptr &&
        instance->GetComponent<CountdownSelfDestruct>() == nullptr)
        ParticleAutoDestroy::DestroyAfterPlay(instance);
    return instance;
}

float EffectPreviewTool::SpawnInterval()
{
    double seconds = 0.0;
    if (spawnIntervalText != nullptr &&
        scriptrt::ParseFloating(
            std::u16string_view(spawnIntervalText->Chars(), size_t(spawnIntervalText->get_Length())),
            System::Globalization::NumberStyles::Float, true, seconds) == scriptrt::ParseResult::Ok)
        return float(seconds);
    if (!warnedInterval)
    {
        warnedInterval = true;
        QuellinEngine::Debug::LogWarning(
            "EffectPreviewTool: the spawn interval is not a number; spawning every second"_s, get_gameObject());
    }
    return 1.0f;
}

Ref<System::Collections::IEnumerator> EffectPreviewTool::SpawnLoop()
{
    for (;;)
    {
        if (Ref<GameObject> instance = SpawnCurrent())
        {
            Ref<Transform> t = instance->get_transform();
            const Vector3 own = get_transform()->get_position();
            const float y = t->get_position().y;
            if (spawnInLine)
            {
                t->set_position(own + Vector3{lineOffset, y, 0});
                lineOffset -= lineStep;
                if (lineOffset < -spawnRange)
                    lineOffset = spawnRange;
            }
            else
                t->set_position(own + Vector3{QuellinEngine::Random::Range(-spawnRange, spawnRange), y,
                                              QuellinEngine::Random::Range(-spawnRange, spawnRange)});
        }
        co_yield QuellinEngine::WaitForSeconds::New(SpawnInterval());
    }
}

void EffectPreviewTool::Update()
{
    using QuellinEngine::Input;
    using QuellinEngine::KeyCode;
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        PreviousEffect();
    else if (Input::GetKeyDown(KeyCode::RightArrow))
        NextEffect();
    const float dt = QuellinEngine::Time::get_deltaTime();
    if (orbitCamera)
        if (Ref<QuellinEngine::Camera> eye = QuellinEngine::Camera::get_main())
            eye->get_transform()->RotateAround(Vector3{0, 0, 0}, Vector3{0, 1, 0}, cameraOrbitSpeed * dt);
    if (spinTurntable && turntable != nullptr)
        turntable->get_transform()->Rotate(Vector3{0, 40, 0} * dt, QuellinEngine::Space::World);
}

void EffectPreviewTool::PreviousEffect()
{
    const int32_t count = effects == nullptr ? 0 : int32_t(effects->get_Length());
    const int32_t before = effectIndex--;
    if (before <= 0)
        effectIndex = count - 1;
    OnEffectChanged();
}

void EffectPreviewTool::NextEffect()
{
    const int32_t count = effects == nullptr ? 0 : int32_t(effects->get_Length());
    if (++effectIndex >= count)
        effectIndex = 0;
    OnEffectChanged();
}

void EffectPreviewTool::PreviousGround()
{
    int32_t i = groundNames->IndexOf(groundName);
    if (i <= 0)
        i = groundNames->get_Count();
    groundName = groundNames->get_Item(i - 1);
    ApplyGround();
}

void EffectPreviewTool::NextGround()
{
    const int32_t i = groundNames->IndexOf(groundName);
    groundName = i + 1 < groundNames->get_Count() ? groundNames->get_Item(i + 1) : groundNames->get_Item(0);
    ApplyGround();
}

void EffectPreviewTool::ApplyGround()
{
    if (groundName == nullptr)
        return;
    Ref<QuellinEngine::Material> ground, wall;
    if (Same(groundName, GroundNameA()))
        ground = groundMaterialA, wall = wallMaterialA;
    else if (Same(groundName, GroundNameB()))
        ground = groundMaterialB, wall = wallMaterialB;
    else if (Same(groundName, GroundNameC()))
        ground = groundMaterialC, wall = wallMaterialC;
    else if (Same(groundName, GroundNameD()))
        ground = groundMaterialD, wall = wallMaterialD;
    else
        return;
    if (Ref<QuellinEngine::Renderer> own = GetComponent<QuellinEngine::Renderer>())
        own->set_material(ground);
    if (walls == nullptr)
        return;
    Ref<Transform> w = walls->get_transform();
    for (int32_t i = 0; i < 2 && i < w->get_childCount(); ++i)
        if (Ref<QuellinEngine::Renderer> r = w->GetChild(i)->GetComponent<QuellinEngine::Renderer>())
            r->set_material(wall);
}

void EffectPreviewTool::OnEffectChanged()
{
    if (effects == nullptr || effects->get_Length() == 0 || (*effects)[effectIndex] == nullptr)
        return;
    Ref<String> n = (*effects)[effectIndex]->get_name();
    EnableRenderer(turntable, StartsWith(n, "Turntable"));
    EnableRenderer(secondProp, StartsWith(n, "Prop"));
    const bool shown = StartsWith(n, "Walls");
    SetActiveWithChildren(walls, shown);
    if (environmentRoot != nullptr)
    {
        Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> renderers =
            environmentRoot->GetComponentsInChildren<QuellinEngine::Renderer>(true);
        for (const Ref<QuellinEngine::Renderer>& r : *renderers)
            r->set_enabled(shown);
    }
    Ref<String> look;
    if (Contains(n, GroundNameA()))
        look = GroundNameA();
    else if (Contains(n, GroundNameB()))
        look = GroundNameB();
    else if (Contains(n, GroundNameC()))
        look = GroundNameC();
    else if (Contains(n, "Hull"_s) || Contains(n, "Gun"_s) || Contains(n, "Ship"_s) || Same(n, "Default"_s))
        look = GroundNameD();
    else
        return;
    groundName = look;
    ApplyGround();
}

void EffectPreviewTool::ToggleSlowMotion()
{
    QuellinEngine::Time::set_timeScale(slowMotion ? 1.0f : 0.33f);
    slowMotion = !slowMotion;
}

void EffectPreviewTool::OnMouseDown()
{
    Ref<QuellinEngine::Camera> eye = QuellinEngine::Camera::get_main();
    Ref<QuellinEngine::Collider> own = GetComponent<QuellinEngine::Collider>();
    if (eye == nullptr || own == nullptr)
        return;
    QuellinEngine::RaycastHit hit{};
    if (!own->Raycast(eye->ScreenPointToRay(QuellinEngine::Input::get_mousePosition()), hit, kClickDistance))
        return;
    Ref<GameObject> instance = SpawnCurrent();
    if (instance == nullptr || StartsWith(instance->get_name(), "Placed"))
        return;
    Ref<Transform> t = instance->get_transform();
    t->set_position(hit.get_point() + t->get_position());
}

void EffectPreviewTool::OnGUI()
{
    using QuellinEngine::GUI;
    const float width = float(QuellinEngine::Screen::get_width()) - 10.0f;
    GUILayout::BeginArea(Rect(5, 20, width, 60));
    GUILayout::BeginHorizontal();
    Ref<GameObject> source = effects == nullptr || effects->get_Length() == 0 ? nullptr : (*effects)[effectIndex];
    GUILayout::Label(String::Concat("Effect: "_s, source == nullptr ? ""_s : source->get_name()), Wide(280));
    if (GUILayout::Button("<"_s, Wide(30)))
        PreviousEffect();
    if (GUILayout::Button(">"_s, Wide(30)))
        NextEffect();
    GUILayout::FlexibleSpace();
    GUILayout::Label("Click the ground to place the effect"_s);
    GUILayout::FlexibleSpace();
    if (GUILayout::Button(orbitCamera ? "Stop orbit"_s : "Orbit camera"_s, Wide(110)))
        orbitCamera = !orbitCamera;
    Ref<QuellinEngine::Renderer> own = GetComponent<QuellinEngine::Renderer>();
    const bool groundShown = own != nullptr && own->get_enabled();
    if (GUILayout::Button(groundShown ? "Hide ground"_s : "Show ground"_s, Wide(90)) && own != nullptr)
        own->set_enabled(!groundShown);
    if (GUILayout::Button(slowMotion ? "Normal speed"_s : "Slow motion"_s, Wide(100)))
        ToggleSlowMotion();
    GUILayout::EndHorizontal();
    GUILayout::BeginHorizontal();
    GUILayout::Label(String::Concat("Ground: "_s, groundName == nullptr ? ""_s : groundName), Wide(160));
    if (GUILayout::Button("<"_s, Wide(30)))
        PreviousGround();
    if (GUILayout::Button(">"_s, Wide(30)))
        NextGround();
    GUILayout::EndHorizontal();
    GUILayout::EndArea();

    Ref<QuellinEngine::Renderer> table =
        turntable == nullptr ? nullptr : turntable->GetComponent<QuellinEngine::Renderer>();
    if (table == nullptr || !table->get_enabled())
        return;
    GUILayout::BeginArea(Rect(5, float(QuellinEngine::Screen::get_height()) - 100.0f, width, 90));
    spinTurntable = GUILayout::Toggle(spinTurntable, "Spin the turntable"_s, Wide(250));
    GUI::set_enabled(!spinTurntable);
    const Vector3 e = turntable->get_transform()->get_localEulerAngles();
    const float x = GUILayout::HorizontalSlider(SliderFromAngle(e.x), 0, 179, Wide(256));
    const float y = GUILayout::HorizontalSlider(e.y, 0, 359, Wide(256));
    const float z = GUILayout::HorizontalSlider(e.z, 0, 359, Wide(256));
    if (GUI::get_changed())
    {
        const float angle = AngleFromSlider(x);
        turntable->get_transform()->set_localEulerAngles(Vector3{angle, y, z});
        QuellinEngine::Debug::Log(scriptrt::Box(angle));
    }
    GUI::set_enabled(true);
    GUILayout::EndArea();
}

void PreviewClickPlacer::OnMouseDown()
{
    Ref<QuellinEngine::Camera> eye = QuellinEngine::Camera::get_main();
    Ref<QuellinEngine::Collider> own = GetComponent<QuellinEngine::Collider>();
    if (eye == nullptr || own == nullptr || tool == nullptr)
        return;
    QuellinEngine::RaycastHit hit{};
    if (!own->Raycast(eye->ScreenPointToRay(QuellinEngine::Input::get_mousePosition()), hit, kClickDistance))
        return;
    Ref<GameObject> instance = tool->SpawnCurrent();
    if (instance == nullptr)
        return;
    instance->get_transform()->set_position(hit.get_point());
    instance->get_transform()->set_rotation(
        QuellinEngine::Quaternion::FromToRotation(Vector3{0, 0, 1}, hit.get_normal()));
}
} // namespace Game

SCRIPT_REFLECT(Game::EffectPreviewTool, "Game", SCRIPT_FIELD(cameraOrbitSpeed), SCRIPT_FIELD(spawnInLine),
               SCRIPT_FIELD(lineStep), SCRIPT_FIELD(spawnRange), SCRIPT_FIELD(lineOffset), SCRIPT_FIELD(walls),
               SCRIPT_FIELD(environmentRoot), SCRIPT_FIELD(effects), SCRIPT_FIELD(effectIndex),
               SCRIPT_FIELD(spawnIntervalText), SCRIPT_FIELD(slowMotion), SCRIPT_FIELD(orbitCamera),
               SCRIPT_FIELD(groundMaterialA), SCRIPT_FIELD(groundMaterialB), SCRIPT_FIELD(groundMaterialC),
               SCRIPT_FIELD(groundMaterialD), SCRIPT_FIELD(wallMaterialA), SCRIPT_FIELD(wallMaterialB),
               SCRIPT_FIELD(wallMaterialC), SCRIPT_FIELD(wallMaterialD), SCRIPT_FIELD(groundName),
               SCRIPT_FIELD(groundNames), SCRIPT_FIELD(turntable), SCRIPT_FIELD(secondProp),
               SCRIPT_FIELD(spinTurntable), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(OnGUI), SCRIPT_METHOD(OnMouseDown), SCRIPT_METHOD(SpawnCurrent),
               SCRIPT_METHOD(SetActiveWithChildren), SCRIPT_METHOD(PreviousEffect), SCRIPT_METHOD(NextEffect),
               SCRIPT_METHOD(PreviousGround), SCRIPT_METHOD(NextGround), SCRIPT_METHOD(ApplyGround),
               SCRIPT_METHOD(OnEffectChanged), SCRIPT_METHOD(SpawnLoop), SCRIPT_METHOD(SpawnInterval),
               SCRIPT_METHOD(ToggleSlowMotion));
SCRIPT_REFLECT(Game::PreviewClickPlacer, "Game", SCRIPT_FIELD(tool), SCRIPT_METHOD(OnMouseDown));
