// The VR form of the battle HUD, per frame: the HUD panel controller's selection line and gaze
// fade, the fleet panel's gaze fade, 24 follow markers and the VR pointer module's UI raycast
// (through the event system, one raycaster answering a panel), against writing the same line
// points and widths, two alphas and 24 positions plainly and one event-system raycast with its
// sort done directly.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Cameras/Vr/FleetVrPanel.h"
#include "Game/Cameras/Vr/VrGazeFade.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Kits/Packages/VrController/VrController.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace BenchVrForms
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using QuellinEngine::EventSystems::EventSystem;
using QuellinEngine::EventSystems::PointerEventInfo;
using QuellinEngine::EventSystems::RaycastResult;
using scriptrt::Ref;

constexpr int kMarkers = 24;

// Answers its panel for every ray (a world-space canvas under the pointer).
class PanelRaycaster : public QuellinEngine::EventSystems::RaycasterBase
{
    SCRIPT_CLASS(PanelRaycaster, QuellinEngine::EventSystems::RaycasterBase);

public:
    Ref<GameObject> target;
    void Raycast(Ref<PointerEventInfo>, Ref<ResultList> results) override
    {
        RaycastResult r{};
        r.Clear();
        r.m_GameObject = target;
        r.module = Ref<RaycasterBase>(this);
        r.distance = 3;
        results->Add(r);
    }
    Ref<QuellinEngine::Camera> get_eventCamera() override { return nullptr; }
};

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<Game::HudPanelController> panel;
    static inline Ref<Game::FleetVrPanel> fleet;
    static inline Ref<Game::VrPointerInputModule> module;
    static inline Ref<scriptrt::Array<Ref<Game::FollowMarker>>> markers;
    static inline Ref<Game::VrRigController> rig;
    static inline Ref<EventSystem> system;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-vrforms");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Game::PlatformFlagsTestAccess::SetVrForm(true);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::VrSceneMode::kMainScene);

        Ref<GameObject> rigObject = GameObject::New("Rig"_s);
        rigObject->get_transform()->set_localScale(Vector3{1000, 1000, 1000});
        Ref<GameObject> head = GameObject::New("Head"_s);
        Ref<GameObject> left = GameObject::New("Left"_s);
        Ref<GameObject> right = GameObject::New("Right"_s);
        for (const Ref<GameObject>& hand : {left, right})
            hand->AddComponent<VrController::VrTrackedObject>();
        right->AddComponent<VrController::VrLaserPointer>();
        Ref<VrController::VrControllerManager> controllers =
            GameObject::New("Controllers"_s)->AddComponent<VrController::VrControllerManager>();
        controllers->left = left;
        controllers->right = right;
        Scene::rig = GameObject::New("VrRig"_s)->AddComponent<Game::VrRigController>();
        Scene::rig->rig = rigObject;
        Scene::rig->controllerA = left;
        Scene::rig->controllerB = right;
        Scene::rig->headCamera = head->AddComponent<QuellinEngine::Camera>();
        Scene::rig->worldMenuAnchor = GameObject::New("LineOrigin"_s);
        Scene::rig->startScale = 1000;

        Scene::system = GameObject::New("EventSystem"_s)->AddComponent<EventSystem>();
        Ref<PanelRaycaster> raycaster = GameObject::New("Canvas"_s)->AddComponent<PanelRaycaster>();
        raycaster->target = GameObject::New("Button"_s);

        Scene::module = GameObject::New("VrInput"_s)->AddComponent<Game::VrPointerInputModule>();
        Scene::module->pointerOrigin = right;
        Scene::module->SetProcessedByEventSystem(true); // the benchmark drives it

        Ref<Game::BattleManager> manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
        Ref<GameObject> unit = GameObject::New("Unit"_s);
        unit->get_transform()->set_position(Vector3{200, 0, 300});
        manager->selectedObject = unit;

        Ref<GameObject> panelObject = GameObject::New("HudPanel"_s);
        panelObject->AddComponent<QuellinEngine::LineRenderer>();
        Scene::panel = panelObject->AddComponent<Game::HudPanelController>();
        Scene::panel->panelCanvasGroup = GameObject::New("PanelGroup"_s)->AddComponent<QuellinEngine::CanvasGroup>();
        Scene::panel->panelCanvasGroup->get_transform()->set_position(Vector3{10, 0, 50});

        Ref<GameObject> fleetObject = GameObject::New("Fleet"_s);
        Scene::fleet = fleetObject->AddComponent<Game::FleetVrPanel>();
        Scene::fleet->fadeGroup = fleetObject->AddComponent<QuellinEngine::CanvasGroup>();
        fleetObject->get_transform()->set_position(Vector3{-20, 5, 40});

        Scene::markers = scriptrt::Array<Ref<Game::FollowMarker>>::New(kMarkers);
        for (int i = 0; i < kMarkers; ++i)
        {
            Ref<GameObject> target = GameObject::New("Target"_s);
            target->get_transform()->set_position(Vector3{float(i) * 10, 0, 5});
            Ref<Game::FollowMarker> marker = GameObject::New("Marker"_s)->AddComponent<Game::FollowMarker>();
            marker->set_Target(target->get_transform());
            marker->SetVerticalOffset(3);
            (*Scene::markers)[i] = marker;
        }
        Scene::world->Frame(); // every Start
        return true;
    }();
    (void)started;
}

void BM_VrHudFrame(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
    {
        Scene::panel->UpdateSelectionLine();
        Scene::panel->UpdateGazeFade();
        Scene::fleet->UpdateFade();
        for (int i = 0; i < kMarkers; ++i)
            (*Scene::markers)[i]->Place();
        benchmark::DoNotOptimize(Scene::module->RaycastUi(1));
    }
    state.counters["alpha"] = Scene::panel->panelCanvasGroup->get_alpha();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VrHudFrame);

void BM_PlainTransformsAlphasLineAndOneRaycast(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::LineRenderer> line = Scene::panel->selectionLine;
    Ref<Transform> origin = Scene::rig->worldMenuAnchor->get_transform();
    Ref<Transform> unit = Game::BattleManager::Existing()->selectedObject->get_transform();
    Ref<Transform> head = Scene::rig->headCamera->get_transform();
    Ref<QuellinEngine::CanvasGroup> groups[] = {Scene::panel->panelCanvasGroup, Scene::fleet->fadeGroup};
    std::vector<Ref<Transform>> targets, places;
    for (int i = 0; i < kMarkers; ++i)
    {
        targets.push_back((*Scene::markers)[i]->target);
        places.push_back((*Scene::markers)[i]->ownTransform);
    }
    Ref<PointerEventInfo> data = PointerEventInfo::New(Scene::system);
    Ref<EventSystem::ResultList> results = EventSystem::ResultList::New();
    std::vector<RaycastResult> sorted;
    for (auto _ : state)
    {
        line->SetPosition(0, origin->get_position());
        line->SetPosition(1, unit->get_position());
        line->SetWidth(10, 10);
        for (const Ref<QuellinEngine::CanvasGroup>& group : groups)
            group->set_alpha(Game::VrGazeFade::Alpha(
                Game::VrGazeFade::Dot(head, group->get_transform()->get_position()), 0.6f, 0.2f, 0.1f));
        for (int i = 0; i < kMarkers; ++i)
            places[size_t(i)]->set_position(targets[size_t(i)]->get_position() + Vector3{0, 3, 0});
        Scene::system->RaycastAll(data, results);
        sorted.clear();
        for (int32_t i = 0; i < results->get_Count(); ++i)
            sorted.push_back(results->get_Item(i));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
        data->set_pointerCurrentRaycast(sorted.empty() ? RaycastResult{} : sorted.front());
        results->Clear();
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTransformsAlphasLineAndOneRaycast);
} // namespace BenchVrForms

SCRIPT_REFLECT(BenchVrForms::PanelRaycaster, "BenchVrForms", SCRIPT_FIELD(target));
