// UI scroll view and control factory: ScrollRect.LateUpdate while the content coasts, over a
// content of 200 rect children, against a plain loop that moves the content's anchored position
// by velocity × dt and reads the same content box from GetWorldCorners; and
// DefaultControlFactory.BuildDropdown against the same 13 objects, components and rect settings
// made by a plain sequence of calls.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRects.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/DefaultControlFactory.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Array.h"

namespace
{
namespace QE = QuellinEngine;
namespace QUI = QuellinEngine::UI;
using scriptrt::Ref;

constexpr int kChildren = 200;

struct CoastScene
{
    Ref<QUI::ScrollRect> scroll;
    Ref<QE::RectTransform> view;
    Ref<QE::RectTransform> content;
    Ref<scriptrt::Array<QE::Vector3>> corners;
};

// In static storage, which the collector scans.
CoastScene& Coast()
{
    static CoastScene storage;
    static VirtualFrameWorld world;
    static CoastScene* scene = [] {
        StartUIBenchEngine();
        world.Start(false);
        world.Frame(0.02); // every later read of the frame time gives 0.02
        CoastScene* s = &storage;
        Ref<QE::RectTransform> root = NewBenchRect("Scroll", nullptr);
        root->set_sizeDelta(QE::Vector2{200, 200});
        s->view = NewBenchRect("Viewport", root);
        s->view->set_anchorMin(QE::Vector2{0, 0});
        s->view->set_anchorMax(QE::Vector2{1, 1});
        s->view->set_sizeDelta(QE::Vector2{0, 0});
        s->content = NewBenchRect("Content", s->view);
        s->content->set_sizeDelta(QE::Vector2{200, float(kChildren) * 20});
        for (int i = 0; i < kChildren; ++i)
        {
            Ref<QE::RectTransform> child = NewBenchRect("Item", s->content);
            child->set_sizeDelta(QE::Vector2{180, 18});
            child->set_anchoredPosition(QE::Vector2{0, float(i) * -20});
        }
        s->scroll = root->get_gameObject()->AddComponent<QUI::ScrollRect>();
        s->scroll->set_content(s->content);
        s->scroll->set_viewport(s->view);
        s->scroll->set_boundsMode(QUI::ScrollBoundsMode::Unbounded);
        s->corners = scriptrt::Array<QE::Vector3>::New(4);
        return s;
    }();
    return *scene;
}

void BM_ScrollRectCoasting(benchmark::State& state)
{
    CoastScene& scene = Coast();
    scene.scroll->LateUpdate(); // the first one brings the canvases' layout up to date
    for (auto _ : state)
    {
        scene.scroll->set_velocity(QE::Vector2{0, 500}); // kept coasting; the wrap keeps it near
        if (scene.content->get_anchoredPosition().y > 1000)
            scene.content->set_anchoredPosition(QE::Vector2{0, 0});
        scene.scroll->LateUpdate();
    }
    if (scene.scroll->get_velocity().y == 0)
        state.SkipWithError("the content did not coast");
}
BENCHMARK(BM_ScrollRectCoasting)->UseRealTime();

void BM_PlainMoveAndContentBox(benchmark::State& state)
{
    CoastScene& scene = Coast();
    QE::Vector2 velocity{0, 500};
    const float dt = 0.02f;
    for (auto _ : state)
    {
        velocity = QE::Vector2{0, 500};
        QE::Vector2 position = scene.content->get_anchoredPosition();
        if (position.y > 1000)
            position.y = 0;
        velocity = velocity * QE::Mathf::Pow(0.135f, dt);
        scene.content->set_anchoredPosition(position + velocity * dt);
        scene.content->GetWorldCorners(scene.corners);
        const QE::Matrix4x4 toView = scene.view->get_worldToLocalMatrix();
        QE::Bounds box{toView.MultiplyPoint3x4((*scene.corners)[0]), QE::Vector3(0, 0, 0)};
        for (int i = 1; i < 4; ++i)
            box.Encapsulate(toView.MultiplyPoint3x4((*scene.corners)[i]));
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_PlainMoveAndContentBox)->UseRealTime();

void BM_BuildDropdown(benchmark::State& state)
{
    StartUIBenchEngine();
    for (auto _ : state)
    {
        Ref<QE::GameObject> root = QUI::DefaultControlFactory::BuildDropdown({});
        QE::Object::DestroyImmediate(root);
    }
}
BENCHMARK(BM_BuildDropdown)->UseRealTime();

Ref<QE::RectTransform> Child(const char* name, const Ref<QE::RectTransform>& parent)
{
    return NewBenchRect(name, parent);
}

void Stretch(const Ref<QE::RectTransform>& rect, QE::Vector2 offsetMin, QE::Vector2 offsetMax)
{
    rect->set_anchorMin(QE::Vector2{0, 0});
    rect->set_anchorMax(QE::Vector2{1, 1});
    rect->set_offsetMin(offsetMin);
    rect->set_offsetMax(offsetMax);
}

// The same hierarchy, components and rect values as BuildDropdown, without its helpers.
void BM_PlainDropdownSequence(benchmark::State& state)
{
    StartUIBenchEngine();
    for (auto _ : state)
    {
        Ref<QE::RectTransform> root = NewBenchRect("Dropdown", nullptr);
        root->set_sizeDelta(QE::Vector2{160, 30});
        Ref<QE::RectTransform> label = Child("Label", root);
        Ref<QE::RectTransform> arrow = Child("Arrow", root);
        Ref<QE::RectTransform> templ = Child("Template", root);
        Ref<QE::RectTransform> viewport = Child("Viewport", templ);
        Ref<QE::RectTransform> content = Child("Content", viewport);
        Ref<QE::RectTransform> item = Child("Item", content);
        Ref<QE::RectTransform> itemBackground = Child("Item Background", item);
        Ref<QE::RectTransform> itemCheck = Child("Item Checkmark", item);
        Ref<QE::RectTransform> itemLabel = Child("Item Label", item);
        Ref<QE::RectTransform> bar = NewBenchRect("Scrollbar", nullptr);
        bar->set_sizeDelta(QE::Vector2{160, 20});
        Ref<QE::RectTransform> area = Child("Sliding Area", bar);
        Ref<QE::RectTransform> handle = Child("Handle", area);
        bar->get_gameObject()->AddComponent<QUI::Image>()->set_type(QUI::ImageType::Sliced);
        Ref<QUI::Image> handleImage = handle->get_gameObject()->AddComponent<QUI::Image>();
        handleImage->set_type(QUI::ImageType::Sliced);
        area->set_sizeDelta(QE::Vector2{-20, -20});
        area->set_anchorMin(QE::Vector2{0, 0});
        area->set_anchorMax(QE::Vector2{1, 1});
        handle->set_sizeDelta(QE::Vector2{20, 20});
        Ref<QUI::Scrollbar> scrollbar = bar->get_gameObject()->AddComponent<QUI::Scrollbar>();
        scrollbar->set_handleTransform(handle);
        scrollbar->set_transitionGraphic(handleImage);
        bar->SetParent(templ, false);
        scrollbar->SetDirection(QUI::ScrollbarDirection::BottomToTop, true);
        bar->set_anchorMin(QE::Vector2{1, 0});
        bar->set_anchorMax(QE::Vector2{1, 1});
        bar->set_pivot(QE::Vector2{1, 1});
        bar->set_sizeDelta(QE::Vector2{bar->get_sizeDelta().x, 0});

        Ref<QUI::Text> itemText = itemLabel->get_gameObject()->AddComponent<QUI::Text>();
        itemText->UseBuiltinFont();
        itemText->set_alignment(QE::TextAnchor::MiddleLeft);
        Ref<QUI::Image> itemBackgroundImage = itemBackground->get_gameObject()->AddComponent<QUI::Image>();
        itemBackgroundImage->set_color(QE::Color32(245, 245, 245, 255));
        Ref<QUI::Image> itemCheckImage = itemCheck->get_gameObject()->AddComponent<QUI::Image>();
        Ref<QUI::Toggle> toggle = item->get_gameObject()->AddComponent<QUI::Toggle>();
        toggle->set_transitionGraphic(itemBackgroundImage);
        toggle->set_checkGraphic(itemCheckImage);
        toggle->set_isOn(true);
        templ->get_gameObject()->AddComponent<QUI::Image>()->set_type(QUI::ImageType::Sliced);
        Ref<QUI::ScrollRect> scroll = templ->get_gameObject()->AddComponent<QUI::ScrollRect>();
        scroll->set_content(content);
        scroll->set_viewport(viewport);
        scroll->set_horizontal(false);
        scroll->set_boundsMode(QUI::ScrollBoundsMode::Clamped);
        scroll->set_verticalScrollbar(scrollbar);
        scroll->set_verticalScrollbarMode(QUI::ScrollbarShowMode::WhenNeededResizeView);
        scroll->set_verticalScrollbarGap(-3);
        viewport->get_gameObject()->AddComponent<QUI::Mask>()->set_showMaskGraphic(false);
        viewport->get_gameObject()->AddComponent<QUI::Image>()->set_type(QUI::ImageType::Sliced);
        Ref<QUI::Text> caption = label->get_gameObject()->AddComponent<QUI::Text>();
        caption->UseBuiltinFont();
        caption->set_alignment(QE::TextAnchor::MiddleLeft);
        arrow->get_gameObject()->AddComponent<QUI::Image>();
        Ref<QUI::Image> rootImage = root->get_gameObject()->AddComponent<QUI::Image>();
        rootImage->set_type(QUI::ImageType::Sliced);
        Ref<QUI::Dropdown> dropdown = root->get_gameObject()->AddComponent<QUI::Dropdown>();
        dropdown->set_transitionGraphic(rootImage);
        dropdown->set_listTemplate(templ);
        dropdown->set_captionLabel(caption);
        dropdown->set_itemLabel(itemText);
        itemText->set_text(System::String::FromUTF8("Option A"));
        for (const char* option : {"Option A", "Option B", "Option C"})
            dropdown->get_options()->Add(QUI::OptionEntry::New(System::String::FromUTF8(option)));
        dropdown->RefreshCaption();

        Stretch(label, QE::Vector2{10, 6}, QE::Vector2{-25, -7});
        arrow->set_anchorMin(QE::Vector2{1, 0.5f});
        arrow->set_anchorMax(QE::Vector2{1, 0.5f});
        arrow->set_sizeDelta(QE::Vector2{20, 20});
        arrow->set_anchoredPosition(QE::Vector2{-15, 0});
        templ->set_anchorMin(QE::Vector2{0, 0});
        templ->set_anchorMax(QE::Vector2{1, 0});
        templ->set_pivot(QE::Vector2{0.5f, 1});
        templ->set_anchoredPosition(QE::Vector2{0, 2});
        templ->set_sizeDelta(QE::Vector2{0, 150});
        viewport->set_anchorMin(QE::Vector2{0, 0});
        viewport->set_anchorMax(QE::Vector2{1, 1});
        viewport->set_sizeDelta(QE::Vector2{-18, 0});
        viewport->set_pivot(QE::Vector2{0, 1});
        content->set_anchorMin(QE::Vector2{0, 1});
        content->set_anchorMax(QE::Vector2{1, 1});
        content->set_pivot(QE::Vector2{0.5f, 1});
        content->set_anchoredPosition(QE::Vector2{0, 0});
        content->set_sizeDelta(QE::Vector2{0, 28});
        item->set_anchorMin(QE::Vector2{0, 0.5f});
        item->set_anchorMax(QE::Vector2{1, 0.5f});
        item->set_sizeDelta(QE::Vector2{0, 20});
        Stretch(itemBackground, QE::Vector2{0, 0}, QE::Vector2{0, 0});
        itemCheck->set_anchorMin(QE::Vector2{0, 0.5f});
        itemCheck->set_anchorMax(QE::Vector2{0, 0.5f});
        itemCheck->set_sizeDelta(QE::Vector2{20, 20});
        itemCheck->set_anchoredPosition(QE::Vector2{10, 0});
        Stretch(itemLabel, QE::Vector2{20, 1}, QE::Vector2{-10, -2});
        templ->get_gameObject()->SetActive(false);
        QE::Object::DestroyImmediate(root->get_gameObject());
    }
}
BENCHMARK(BM_PlainDropdownSequence)->UseRealTime();
} // namespace
