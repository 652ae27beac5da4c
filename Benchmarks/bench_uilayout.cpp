// UI layout: LayoutRebuildRequest::RebuildNow over six levels of alternating vertical and
// horizontal groups with three children each (1,093 rect transforms, every child with a
// LayoutElement), against a plain recursive script-side layout of the same tree that reads each
// child's LayoutElement with one component query per child and axis and writes the same rects
// with SetInsetAndSizeFromParentEdge; against the same plain layout making the rebuild's seven
// list-form component queries per child; and, for comparison, the same tree as plain C++ structs.
#include <algorithm>
#include <climits>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"
#include "ScriptUI/Layout/LayoutGroupBase.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"

namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using scriptrt::Ref;

constexpr int kLevels = 6;
constexpr int kFanOut = 3;

void Start()
{
    if (IsEngineStarted())
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll"};
    StartBenchEngine(options);
    if (!GetGlobalManager(ManagerContext::kTagManager))
        SetManagerPtrInContext(ManagerContext::kTagManager,
                               ::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Ref<RectTransform> NewRect(Ref<Transform> parent)
{
    Ref<GameObject> object = GameObject::New("node"_s);
    Ref<RectTransform> rect = object->AddComponent<RectTransform>();
    if (rect == nullptr)
        rect = object->GetComponent<RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent, false);
    return rect;
}

// Level 0 is the root; nodes above kLevels carry a group (vertical on even levels).
void Grow(const Ref<RectTransform>& node, int level, bool withGroups)
{
    if (level == kLevels)
        return;
    if (withGroups)
    {
        if (level % 2 == 0)
            node->get_gameObject()->AddComponent<VerticalLayoutGroup>();
        else
            node->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
    }
    for (int i = 0; i < kFanOut; ++i)
    {
        Ref<RectTransform> child = NewRect(node);
        Ref<LayoutElement> e = child->get_gameObject()->AddComponent<LayoutElement>();
        e->set_minWidth(4);
        e->set_preferredWidth(8 + float(i));
        e->set_flexibleWidth(1);
        e->set_minHeight(4);
        e->set_preferredHeight(8);
        e->set_flexibleHeight(float(i));
        Grow(child, level + 1, withGroups);
    }
}

Ref<RectTransform> Tree(bool withGroups)
{
    Ref<RectTransform> root = NewRect(nullptr);
    root->set_sizeDelta(Vector2{2000, 2000});
    Grow(root, 0, withGroups);
    return root;
}

void BM_RebuildNowDeepGroups(benchmark::State& state)
{
    Start();
    Ref<RectTransform> root = Tree(true);
    for (auto _ : state)
        LayoutRebuildRequest::RebuildNow(root);
    state.SetItemsProcessed(state.iterations());
    QuellinEngine::Object::DestroyImmediate(root->get_gameObject());
}
BENCHMARK(BM_RebuildNowDeepGroups)->Unit(benchmark::kMillisecond);

// Both script-side layouts end alike: the children share the main axis by their preferred and
// flexible sizes, fill the cross axis, and are laid out in turn by `next`.
void PlaceChildren(const Ref<RectTransform>& node, int level, const float* preferred, const float* flexible,
                   float totalPreferred, float totalFlexible, void (*next)(const Ref<RectTransform>&, int))
{
    const bool vertical = level % 2 == 0;
    const Rect r = node->get_rect();
    const float mainSize = vertical ? r.m_Height : r.m_Width, crossSize = vertical ? r.m_Width : r.m_Height;
    const float share = mainSize > totalPreferred ? (mainSize - totalPreferred) / totalFlexible : 0;
    float pos = 0;
    for (int i = 0; i < node->get_childCount(); ++i)
    {
        Ref<RectTransform> child = scriptrt::As<RectTransform>(node->GetChild(i));
        const float size = preferred[i] + flexible[i] * share;
        child->SetInsetAndSizeFromParentEdge(vertical ? RectTransform::Edge::Top : RectTransform::Edge::Left, pos,
                                             size);
        child->SetInsetAndSizeFromParentEdge(vertical ? RectTransform::Edge::Left : RectTransform::Edge::Top, 0,
                                             crossSize);
        pos += size;
        next(child, level + 1);
    }
}

// A script-side layout of the tree without groups, timed per pass.
void RunScriptLayout(benchmark::State& state, void (*layout)(const Ref<RectTransform>&, int))
{
    Start();
    Ref<RectTransform> root = Tree(false);
    for (auto _ : state)
        layout(root, 0);
    state.SetItemsProcessed(state.iterations());
    QuellinEngine::Object::DestroyImmediate(root->get_gameObject());
}

// The plain script-side layout: the children share the parent's main axis by preferred and
// flexible sizes and fill its cross axis, read with one query per child and axis.
void PlainLayout(const Ref<RectTransform>& node, int level)
{
    const int count = node->get_childCount();
    if (count == 0)
        return;
    const bool vertical = level % 2 == 0;
    float preferred[kFanOut], flexible[kFanOut];
    float totalPreferred = 0, totalFlexible = 0;
    for (int i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = scriptrt::As<RectTransform>(node->GetChild(i));
        Ref<LayoutElement> main = child->GetComponent<LayoutElement>();
        Ref<LayoutElement> cross = child->GetComponent<LayoutElement>();
        preferred[i] = vertical ? main->get_preferredHeight() : main->get_preferredWidth();
        flexible[i] = std::max(1.0f, vertical ? cross->get_flexibleHeight() : cross->get_flexibleWidth());
        totalPreferred += preferred[i];
        totalFlexible += flexible[i];
    }
    PlaceChildren(node, level, preferred, flexible, totalPreferred, totalFlexible, PlainLayout);
}

void BM_PlainScriptLayoutDeepTree(benchmark::State& state)
{
    RunScriptLayout(state, PlainLayout);
}
BENCHMARK(BM_PlainScriptLayoutDeepTree)->Unit(benchmark::kMillisecond);

// The plain layout again, but each child is queried as the rebuild must query it, through the
// list form with the inactive ones removed: its sources for each axis's measure, its drivers for
// each axis's arrange, its exclusions, and its sizes resolved by priority once per axis. What is
// left between this and the rebuild is the rebuild's own bookkeeping.
using Components = SharedListPool<Ref<Component>>;

template<class I>
int32_t QueryActive(const Ref<RectTransform>& rect, const Ref<Components::ListType>& list)
{
    rect->GetComponentsForListInternal(TypeObjectOf<I>(), list);
    list->RemoveAll([](const Ref<Component>& c) {
        Behaviour* behaviour = scriptrt::As<Behaviour>(c).get();
        return behaviour != nullptr && !behaviour->get_isActiveAndEnabled();
    });
    return list->get_Count();
}

// Preferred and flexible sizes on one axis from the highest-priority source that sets them.
void ResolveSizes(const Ref<RectTransform>& rect, bool vertical, float& preferred, float& flexible)
{
    using Sources = SharedListPool<Ref<ILayoutSource>>;
    Ref<Sources::ListType> sources = Sources::Acquire();
    rect->GetComponents<ILayoutSource>(sources);
    int32_t best = INT32_MIN;
    preferred = 0;
    flexible = 0;
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        Ref<ILayoutSource> source = sources->get_Item(i);
        Behaviour* behaviour = scriptrt::As<Behaviour>(Ref<System::Object>(source.object())).get();
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        const int32_t priority = source->get_priority();
        if (priority < best)
            continue;
        best = priority;
        source->get_minWidth();
        preferred = vertical ? source->get_preferredHeight() : source->get_preferredWidth();
        flexible = vertical ? source->get_flexibleHeight() : source->get_flexibleWidth();
    }
    Sources::Recycle(sources);
}

void QueriedLayout(const Ref<RectTransform>& node, int level)
{
    const int count = node->get_childCount();
    if (count == 0)
        return;
    const bool vertical = level % 2 == 0;
    float preferred[kFanOut], flexible[kFanOut];
    float totalPreferred = 0, totalFlexible = 0;
    Ref<Components::ListType> list = Components::Acquire();
    for (int i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = scriptrt::As<RectTransform>(node->GetChild(i));
        for (int axis = 0; axis < 2; ++axis)
        {
            benchmark::DoNotOptimize(QueryActive<ILayoutSource>(child, list));
            benchmark::DoNotOptimize(QueryActive<ILayoutDriver>(child, list));
        }
        child->GetComponentsForListInternal(TypeObjectOf<ILayoutExclusion>(), list);
        for (int32_t k = 0; k < list->get_Count(); ++k)
            benchmark::DoNotOptimize(scriptrt::As<ILayoutExclusion>(list->get_Item(k))->get_excludeFromLayout());
        float crossPreferred, crossFlexible;
        ResolveSizes(child, !vertical, crossPreferred, crossFlexible);
        ResolveSizes(child, vertical, preferred[i], flexible[i]);
        flexible[i] = std::max(1.0f, flexible[i]);
        totalPreferred += preferred[i];
        totalFlexible += flexible[i];
    }
    Components::Recycle(list);
    PlaceChildren(node, level, preferred, flexible, totalPreferred, totalFlexible, QueriedLayout);
}

void BM_QueriedScriptLayoutDeepTree(benchmark::State& state)
{
    RunScriptLayout(state, QueriedLayout);
}
BENCHMARK(BM_QueriedScriptLayoutDeepTree)->Unit(benchmark::kMillisecond);

struct Node
{
    float preferred[2], flexible[2];
    float x = 0, y = 0, w = 0, h = 0;
    std::vector<Node> children;
};

Node GrowPlain(int level, int index)
{
    Node n{{8 + float(index), 8}, {1, float(index)}, 0, 0, 0, 0, {}};
    if (level < kLevels)
        for (int i = 0; i < kFanOut; ++i)
            n.children.push_back(GrowPlain(level + 1, i));
    return n;
}

void LayoutPlain(Node& n, int level)
{
    if (n.children.empty())
        return;
    const int axis = level % 2 == 0 ? 1 : 0;
    const float mainSize = axis == 1 ? n.h : n.w;
    float totalPreferred = 0, totalFlexible = 0;
    for (const Node& c : n.children)
    {
        totalPreferred += c.preferred[axis];
        totalFlexible += std::max(1.0f, c.flexible[axis]);
    }
    const float share = mainSize > totalPreferred ? (mainSize - totalPreferred) / totalFlexible : 0;
    float pos = 0;
    for (Node& c : n.children)
    {
        const float size = c.preferred[axis] + std::max(1.0f, c.flexible[axis]) * share;
        if (axis == 1)
            c.x = n.x, c.y = n.y + pos, c.w = n.w, c.h = size;
        else
            c.x = n.x + pos, c.y = n.y, c.w = size, c.h = n.h;
        pos += size;
        LayoutPlain(c, level + 1);
    }
}

void BM_PlainStructLayoutDeepTree(benchmark::State& state)
{
    Node root = GrowPlain(0, 0);
    root.w = root.h = 2000;
    for (auto _ : state)
    {
        LayoutPlain(root, 0);
        benchmark::DoNotOptimize(root.children[2].children[2].w);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStructLayoutDeepTree)->Unit(benchmark::kMicrosecond);
} // namespace
