// UI events: EventSystem.RaycastAll for one pointer over an overlay canvas of 500 raw images
// (three of them under the point) through its graphic raycaster, against
// RectTransformUtility.RectangleContainsScreenPoint for the same 500 rect transforms in a plain
// loop; and one tap (prepare, press, release, click) through StandaloneInputModule.Process on a
// target with one receiver of each pointer kind, against one RaycastAll and the same four
// receiver calls (down, potential drag, up, click) made directly.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchRects.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/EventSystems/EventDispatch.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "scriptrt/Reflect.h"

namespace BenchUIEvents
{
namespace QE = QuellinEngine;
namespace ES = QuellinEngine::EventSystems;
using scriptrt::Ref;

// One receiver of each pointer kind a tap reaches.
class TapTarget : public QE::CodeBehaviour,
                  public ES::IPointerDownReceiver,
                  public ES::IPointerUpReceiver,
                  public ES::IPointerClickReceiver,
                  public ES::IPotentialDragReceiver,
                  public ES::IDragReceiver,
                  public ES::IPointerEnterReceiver,
                  public ES::IPointerExitReceiver
{
    SCRIPT_CLASS(TapTarget, QE::CodeBehaviour);

public:
    void ReceivePointerDown(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceivePointerUp(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceivePointerClick(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceivePotentialDrag(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceiveDrag(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceivePointerEnter(Ref<ES::PointerEventInfo>) override { ++count; }
    void ReceivePointerExit(Ref<ES::PointerEventInfo>) override { ++count; }
    int32_t count;
};

// A mouse pressed and released at one point in every frame.
class TapInput : public ES::InputSource
{
    SCRIPT_CLASS(TapInput, ES::InputSource);

public:
    bool get_mousePresent() override { return true; }
    bool GetMouseButtonDown(int32_t b) override { return b == 0; }
    bool GetMouseButtonUp(int32_t b) override { return b == 0; }
    bool GetMouseButton(int32_t) override { return false; }
    QE::Vector2 get_mousePosition() override { return QE::Vector2{910, 710}; }
    QE::Vector2 get_mouseScrollDelta() override { return QE::Vector2{0, 0}; }
    bool get_touchSupported() override { return false; }
    int32_t get_touchCount() override { return 0; }
    float GetAxisRaw(Ref<System::String>) override { return 0; }
    bool GetButtonDown(Ref<System::String>) override { return false; }
};
} // namespace BenchUIEvents

SCRIPT_REFLECT(BenchUIEvents::TapTarget, "BenchUIEvents", SCRIPT_FIELD(count),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver));
SCRIPT_REFLECT(BenchUIEvents::TapInput, "BenchUIEvents");

namespace BenchUIEvents
{
namespace
{
constexpr int kColumns = 25, kImages = 500, kUnderPoint = 3;
const QE::Vector2 kPoint{910, 710};

class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
};

void ScreenSize(int32_t& w, int32_t& h)
{
    w = 1024;
    h = 768;
}

struct Scene
{
    Ref<QE::Canvas> canvas;
    Ref<scriptrt::Array<Ref<QE::RectTransform>>> rects;
    Ref<ES::EventSystem> system;
    Ref<ES::StandaloneInputModule> module;
    Ref<TapTarget> target;
    Ref<ES::PointerEventInfo> pointer;
    Ref<ES::EventSystem::ResultList> results;
};

Scene& TheScene()
{
    static Scene* scene = [] {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll", "UIEventsBench.dll"};
        options.graphicsDevice = false;
        StartBenchEngine(options);
        if (!GetGlobalManager(ManagerContext::kTagManager))
            SetManagerPtrInContext(ManagerContext::kTagManager,
                                   ::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        static BenchScreen screen;
        SetScreenManager(&screen);
        CameraHooks hooks;
        hooks.getScreenSize = &ScreenSize;
        SetCameraHooks(hooks);

        auto* s = new Scene();
        Ref<QE::RectTransform> root = NewBenchRect("canvas", nullptr);
        s->canvas = root->get_gameObject()->AddComponent<QE::Canvas>();
        s->canvas->set_renderMode(QE::RenderMode::ScreenSpaceOverlay);
        root->get_gameObject()->AddComponent<QE::UI::GraphicRaycaster>();
        s->rects = scriptrt::Array<Ref<QE::RectTransform>>::New(kImages);
        Ref<QE::Texture2D> texture = QE::Texture2D::New(4, 4);
        for (int i = 0; i < kImages; ++i)
        {
            Ref<QE::RectTransform> rect = NewBenchRect("image", root);
            rect->set_anchorMin(QE::Vector2{0, 0});
            rect->set_anchorMax(QE::Vector2{0, 0});
            rect->set_pivot(QE::Vector2{0, 0});
            // The first three overlap at the point; the others tile the rest of the screen.
            const QE::Vector2 at = i < kUnderPoint ? QE::Vector2{900.0f - float(i), 700.0f}
                                                   : QE::Vector2{float(i % kColumns) * 32, float(i / kColumns) * 32};
            rect->set_anchoredPosition(at);
            rect->set_sizeDelta(QE::Vector2{30, 30});
            rect->get_gameObject()->AddComponent<QE::CanvasRenderer>();
            rect->get_gameObject()->AddComponent<QE::UI::RawImage>()->set_texture(texture);
            (*s->rects)[i] = rect;
        }
        s->target = (*s->rects)[kUnderPoint - 1]->get_gameObject()->AddComponent<TapTarget>();

        Ref<QE::GameObject> systemObject = QE::GameObject::New("EventSystem"_s);
        s->system = systemObject->AddComponent<ES::EventSystem>();
        Ref<TapInput> input = systemObject->AddComponent<TapInput>();
        s->module = systemObject->AddComponent<ES::StandaloneInputModule>();
        s->module->set_inputOverride(input);
        s->module->set_forceModuleActive(true);
        s->system->Update(); // the module becomes current
        s->pointer = ES::PointerEventInfo::New(s->system);
        s->pointer->set_position(kPoint);
        s->results = ES::EventSystem::ResultList::New();
        GetCanvasManager().UpdateCanvasRectTransforms();
        QE::Canvas::ForceUpdateCanvases();
        GetCanvasManager().WillRenderCanvases();
        return s;
    }();
    return *scene;
}

void BM_RaycastAll500Images(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        scene.system->RaycastAll(scene.pointer, scene.results);
        benchmark::DoNotOptimize(scene.results->get_Count());
    }
    if (scene.results->get_Count() != kUnderPoint)
        state.SkipWithError("not three hits under the point");
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_RaycastAll500Images)->UseRealTime();

void BM_PlainRectangleTests500(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kImages; ++i)
            hits += QE::RectTransformUtility::RectangleContainsScreenPoint((*scene.rects)[i], kPoint, nullptr) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        if (hits != kUnderPoint)
            state.SkipWithError("not three rectangles under the point");
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_PlainRectangleTests500)->UseRealTime();

void BM_TapThroughTheModule(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.target->count = 0;
    for (auto _ : state)
        scene.module->Process();
    // Each tap: down, potential drag, up, click (enter once, on the first frame).
    if (scene.target->count < int32_t(state.iterations()) * 4)
        state.SkipWithError("the tap did not reach the target");
}
BENCHMARK(BM_TapThroughTheModule)->UseRealTime();

void BM_TapCallsDirect(benchmark::State& state)
{
    Scene& scene = TheScene();
    Ref<ES::PointerEventInfo> record = scene.pointer;
    for (auto _ : state)
    {
        scene.system->RaycastAll(record, scene.results);
        record->set_pointerCurrentRaycast(ES::InputModuleBase::FirstValidRaycast(scene.results));
        scene.results->Clear();
        Ref<TapTarget> target = scene.target;
        target->ReceivePointerDown(record);
        target->ReceivePotentialDrag(record);
        target->ReceivePointerUp(record);
        target->ReceivePointerClick(record);
    }
}
BENCHMARK(BM_TapCallsDirect)->UseRealTime();
} // namespace
} // namespace BenchUIEvents
