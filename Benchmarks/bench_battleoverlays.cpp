// The battle HUD's overlays. One HUD frame of 24 unit status displays over 24 moving ships (each
// display's screen marker placed and its own update: the on-screen test, the arrow hidden; the
// health fill set), then the canvas update, against one plain loop setting the same 24
// rectangles to the same screen points and the same 24 fills, then the same canvas update; and
// DrawRangeRing of 128 segments with its two labels (then cleared), against building the same
// strip mesh with Mesh calls and instantiating the two label prefabs plainly (then destroyed).

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::BattleHudController;
using Game::UnitStatusDisplay;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;
namespace UI = QuellinEngine::UI;

constexpr int kShips = 24;

Ref<GameObject> NewObject(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    o->AddComponent<QuellinEngine::RectTransform>();
    if (parent)
        o->get_transform()->SetParent(parent, false);
    return o;
}

template<class T>
Ref<T> NewGraphic(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = NewObject(name, parent);
    o->AddComponent<QuellinEngine::CanvasRenderer>();
    Ref<T> graphic = o->AddComponent<T>();
    if constexpr (std::is_same_v<T, UI::Text>)
        graphic->UseBuiltinFont();
    return graphic;
}

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<QuellinEngine::Camera> eye;
    static inline Ref<BattleHudController> hud;
    static inline std::vector<Ref<Transform>> ships;
    static inline std::vector<Ref<UnitStatusDisplay>> displays;
    static inline std::vector<Ref<Game::ScreenMarker>> markers;
    static inline Ref<GameObject> labelPrefab;
    static inline Ref<Transform> labels;
};

// A display as the content's: the body with frame, team marker, health bar and texts, the details
// panel and the arrow.
Ref<GameObject> MakeDisplay(Ref<Transform> parent)
{
    Ref<GameObject> o = NewObject("StatusDisplay", parent);
    o->AddComponent<Game::ScreenMarker>();
    Ref<UnitStatusDisplay> d = o->AddComponent<UnitStatusDisplay>();
    Ref<Transform> t = o->get_transform();
    d->body = NewObject("Body", t);
    Ref<Transform> b = d->body->get_transform();
    d->frame = NewGraphic<UI::Image>("Frame", b);
    d->teamMarker = NewGraphic<UI::Image>("Team", b);
    d->healthBar = NewGraphic<UI::Image>("Health", b);
    d->healthBar->set_type(UI::ImageType::Filled);
    d->nameText = NewGraphic<UI::Text>("Name", b);
    d->nameText->set_text("Kestrel"_s);
    d->classText = NewGraphic<UI::Text>("Class", b);
    d->classText->set_text("DESTROYER"_s);
    d->statusText = NewGraphic<UI::Text>("Status", b);
    d->detailsPanel = NewObject("Details", t);
    d->detailsPanel->SetActive(false);
    d->arrow = NewObject("Arrow", t);
    NewGraphic<UI::Image>("ArrowImage", d->arrow->get_transform());
    return o;
}

Vector3 ShipAt(int i, int64_t step)
{
    const float a = float(i) * 0.26f + float(step) * 0.001f;
    return Vector3{std::cos(a) * (300.0f + 10.0f * i), 0.0f, 1200.0f + std::sin(a) * 300.0f};
}

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battleoverlays");
        CameraHooks hooks = GetCameraHooks();
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 1280;
            h = 720;
        };
        SetCameraHooks(hooks);
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<GameObject> lens = GameObject::New(Game::ScreenMarker::InterfaceCameraName());
        Scene::eye = lens->AddComponent<QuellinEngine::Camera>();
        Scene::eye->set_pixelRect(QuellinEngine::Rect(0, 0, 1280, 720));
        Scene::eye->set_farClipPlane(20000.0f);
        lens->get_transform()->set_position(Vector3{0, 600, -400});
        lens->get_transform()->LookAt(Vector3{0, 0, 1200});
        Game::AppBootstrap::get_Instance()->layer10 = 22;

        // The HUD's canvas; the controller on an object of its own that is never woken.
        Ref<GameObject> canvas = NewObject("Canvas", nullptr);
        canvas->AddComponent<QuellinEngine::Canvas>();
        Ref<GameObject> holder = GameObject::New("Hud"_s);
        holder->SetActive(false);
        Ref<BattleHudController> hud = holder->AddComponent<BattleHudController>();
        hud->canvasRect = canvas->GetComponent<QuellinEngine::RectTransform>();
        hud->arrowContainer = NewObject("Arrows", canvas->get_transform())->get_transform();
        hud->unitDisplayContainer = NewObject("Displays", canvas->get_transform())->get_transform();
        BattleHudController::S().instance = hud;
        Scene::hud = hud;
        for (int i = 0; i < kShips; ++i)
        {
            Ref<GameObject> ship = GameObject::New("Ship"_s);
            ship->get_transform()->set_position(ShipAt(i, 0));
            Scene::ships.push_back(ship->get_transform());
            Ref<GameObject> display = MakeDisplay(hud->unitDisplayContainer);
            Ref<UnitStatusDisplay> d = display->GetComponent<UnitStatusDisplay>();
            d->target = ship->get_transform();
            Ref<Game::ScreenMarker> marker = display->GetComponent<Game::ScreenMarker>();
            marker->set_Target(ship->get_transform());
            Scene::displays.push_back(d);
            Scene::markers.push_back(marker);
        }
        // The range label prefab: a marker and a text and a graphic on each side.
        Ref<GameObject> label = NewObject("RangeLabel", nullptr);
        label->AddComponent<Game::ScreenMarker>();
        NewGraphic<UI::Text>("LeftText", label->get_transform());
        NewGraphic<UI::Image>("LeftGraphic", label->get_transform());
        NewGraphic<UI::Text>("RightText", label->get_transform());
        NewGraphic<UI::Image>("RightGraphic", label->get_transform());
        label->SetActive(false);
        Scene::labelPrefab = label;
        hud->rangeLabelPrefab = label;
        Scene::labels = NewObject("RangeLabels", canvas->get_transform())->get_transform();
        hud->rangeLabelContainer = Scene::labels;
        hud->anchorPrefab = GameObject::New("Anchor"_s);
        hud->rangeAnchors = Game::PrefabPool::New(hud->anchorPrefab, 8, nullptr);
        Scene::world->Frame(); // the displays start: their camera and arrows
        QuellinEngine::Canvas::ForceUpdateCanvases();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void MoveShips(int64_t step)
{
    for (int i = 0; i < kShips; ++i)
        Scene::ships[i]->set_position(ShipAt(i, step));
}

void BM_StatusDisplaysFrame24(benchmark::State& state)
{
    EnsureScene();
    int64_t step = 0;
    for (auto _ : state)
    {
        MoveShips(++step);
        for (int i = 0; i < kShips; ++i)
        {
            Scene::markers[i]->Place();
            Scene::displays[i]->Update();
            Scene::displays[i]->SetHealthFraction(float((i + step) % 100) / 100.0f);
        }
        QuellinEngine::Canvas::ForceUpdateCanvases();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusDisplaysFrame24);

// One plain behaviour's loop: the same screen points on the same rectangles, the same fills.
void BM_PlainRectsAndFills24(benchmark::State& state)
{
    EnsureScene();
    std::vector<Ref<Transform>> rects;
    std::vector<Ref<UI::Image>> bars;
    for (const Ref<UnitStatusDisplay>& d : Scene::displays)
    {
        rects.push_back(d->get_transform());
        bars.push_back(d->healthBar);
    }
    Ref<QuellinEngine::Camera> eye = Scene::eye;
    int64_t step = 0;
    for (auto _ : state)
    {
        MoveShips(++step);
        for (int i = 0; i < kShips; ++i)
        {
            Vector3 p = eye->WorldToScreenPoint(Scene::ships[i]->get_position());
            p.z = 0;
            rects[i]->set_position(p);
            bars[i]->set_fillAmount(float((i + step) % 100) / 100.0f);
        }
        QuellinEngine::Canvas::ForceUpdateCanvases();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRectsAndFills24);

void BM_DrawRangeRing128(benchmark::State& state)
{
    EnsureScene();
    Scene::labelPrefab->SetActive(true);
    for (auto _ : state)
    {
        Scene::hud->DrawRangeRing(""_s, 800.0f, Vector3{0, 0, 1200}, Color(0, 0, 1, 0.5f));
        // The strip for the camera, as its next cull makes it.
        LineDrawing::Line::OnPreCull(Scene::eye);
        state.PauseTiming();
        Scene::hud->ClearRangeRings();
        Scene::world->Frame(); // the labels go at the end of the frame
        state.ResumeTiming();
    }
    Scene::labelPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawRangeRing128);

// The same strip (129 points, two vertices each, uv, colours, 256 triangles) built with Mesh
// calls on a new object, and the two labels instantiated and filled plainly.
void BM_PlainStripAndLabels128(benchmark::State& state)
{
    EnsureScene();
    Scene::labelPrefab->SetActive(true);
    Ref<QuellinEngine::Camera> eye = Scene::eye;
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        constexpr int n = 129;
        Ref<GameObject> holder = GameObject::New("RangeRing"_s);
        Ref<QuellinEngine::Mesh> mesh = QuellinEngine::Mesh::New();
        holder->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(mesh);
        holder->AddComponent<QuellinEngine::MeshRenderer>();
        holder->set_layer(22);
        auto vertices = scriptrt::Array<Vector3>::New(2 * n);
        auto uv = scriptrt::Array<Vector2>::New(2 * n);
        auto colours = scriptrt::Array<QuellinEngine::Color32>::New(2 * n);
        auto triangles = scriptrt::Array<int32_t>::New(6 * (n - 1));
        for (int i = 0; i < n; ++i)
        {
            const double a = 2.0 * M_PI * double(i % (n - 1)) / double(n - 1);
            const Vector3 world{float(std::cos(a) * 800.0), 10.0f, 1200.0f + float(std::sin(a) * 800.0)};
            const Vector3 s = eye->WorldToScreenPoint(world);
            (*vertices)[2 * i] = eye->ScreenToWorldPoint(Vector3{s.x, s.y + 1.5f, s.z});
            (*vertices)[2 * i + 1] = eye->ScreenToWorldPoint(Vector3{s.x, s.y - 1.5f, s.z});
            (*uv)[2 * i] = Vector2{float(i) / (n - 1), 0};
            (*uv)[2 * i + 1] = Vector2{float(i) / (n - 1), 1};
            (*colours)[2 * i] = (*colours)[2 * i + 1] = QuellinEngine::Color32(0, 0, 255, 127);
        }
        for (int i = 0; i + 1 < n; ++i)
        {
            const int v = 2 * i, t = 6 * i;
            (*triangles)[t] = v, (*triangles)[t + 1] = v + 2, (*triangles)[t + 2] = v + 1;
            (*triangles)[t + 3] = v + 1, (*triangles)[t + 4] = v + 2, (*triangles)[t + 5] = v + 3;
        }
        mesh->set_vertices(vertices);
        mesh->set_uv(uv);
        mesh->set_triangles(triangles);
        mesh->set_colors32(colours);
        made.push_back(holder);
        for (const char* side : {"LeftText", "RightText"})
        {
            Ref<GameObject> label = scriptrt::Cast<GameObject>(
                QuellinEngine::Object::Instantiate(Scene::labelPrefab, Scene::labels, false));
            label->get_transform()->Find(String::FromUTF8(side))->GetComponent<UI::Text>()->set_text("800"_s);
            label->GetComponent<Game::ScreenMarker>()->set_Target(holder->get_transform());
            made.push_back(label);
        }
        state.PauseTiming();
        for (Ref<GameObject>& o : made)
            QuellinEngine::Object::Destroy(o);
        QuellinEngine::Object::Destroy(mesh);
        made.clear();
        Scene::world->Frame();
        state.ResumeTiming();
    }
    Scene::labelPrefab->SetActive(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStripAndLabels128);
} // namespace
