#include "ScriptUI/Layout/LayoutQuery.h"

#include <algorithm>
#include <climits>

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Core/RecyclePool.h"

namespace QuellinEngine::UI
{
using scriptrt::Ref;

float LayoutQuery::MinSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? MinWidth(rect) : MinHeight(rect);
}
float LayoutQuery::PreferredSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? PreferredWidth(rect) : PreferredHeight(rect);
}
float LayoutQuery::FlexibleSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidth(rect) : FlexibleHeight(rect);
}
float LayoutQuery::MinWidth(const Ref<RectTransform>& rect)
{
    return ResolveProperty(rect, &ILayoutSource::get_minWidth, 0);
}
float LayoutQuery::PreferredWidth(const Ref<RectTransform>& rect)
{
    return std::max(ResolveProperty(rect, &ILayoutSource::get_minWidth, 0),
                    ResolveProperty(rect, &ILayoutSource::get_preferredWidth, 0));
}
float LayoutQuery::FlexibleWidth(const Ref<RectTransform>& rect)
{
    return ResolveProperty(rect, &ILayoutSource::get_flexibleWidth, 0);
}
float LayoutQuery::MinHeight(const Ref<RectTransform>& rect)
{
    return ResolveProperty(rect, &ILayoutSource::get_minHeight, 0);
}
float LayoutQuery::PreferredHeight(const Ref<RectTransform>& rect)
{
    return std::max(ResolveProperty(rect, &ILayoutSource::get_minHeight, 0),
                    ResolveProperty(rect, &ILayoutSource::get_preferredHeight, 0));
}
float LayoutQuery::FlexibleHeight(const Ref<RectTransform>& rect)
{
    return ResolveProperty(rect, &ILayoutSource::get_flexibleHeight, 0);
}

namespace
{
// One selector's running resolution: the highest priority with a set value, then the largest.
struct Resolution
{
    float best;
    int32_t bestPriority = INT_MIN;
    Ref<ILayoutSource>* source = nullptr;

    void Offer(const Ref<ILayoutSource>& candidate, int32_t priority, LayoutQuery::Selector selector)
    {
        if (priority < bestPriority)
            return;
        const float value = ((*candidate.get()).*selector)();
        if (value < 0)
            return;
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
            if (source != nullptr)
                *source = candidate;
        }
    }
};

// Walks the enabled sources on the rect's object, offering each to every resolution.
template<size_t N>
void Resolve(const Ref<RectTransform>& rect, Resolution (&resolutions)[N], const LayoutQuery::Selector (&selectors)[N])
{
    using Sources = SharedListPool<Ref<ILayoutSource>>;
    Ref<Sources::ListType> sources = Sources::Acquire();
    rect->GetComponents<ILayoutSource>(sources);
    const int32_t count = sources->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ILayoutSource> candidate = sources->get_Item(i);
        Behaviour* behaviour = scriptrt::As<Behaviour>(Ref<System::Object>(candidate.object())).get();
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        const int32_t priority = candidate->get_priority();
        for (size_t k = 0; k < N; ++k)
            resolutions[k].Offer(candidate, priority, selectors[k]);
    }
    Sources::Recycle(sources);
}
} // namespace

LayoutQuery::AxisSizes LayoutQuery::SizesOnAxis(const Ref<RectTransform>& rect, int32_t axis)
{
    if (rect == nullptr)
        return {0, 0, 0};
    Resolution r[3] = {{0}, {0}, {0}};
    const Selector horizontal[3] = {&ILayoutSource::get_minWidth, &ILayoutSource::get_preferredWidth,
                                    &ILayoutSource::get_flexibleWidth};
    const Selector vertical[3] = {&ILayoutSource::get_minHeight, &ILayoutSource::get_preferredHeight,
                                  &ILayoutSource::get_flexibleHeight};
    Resolve(rect, r, axis == 0 ? horizontal : vertical);
    return {r[0].best, std::max(r[0].best, r[1].best), r[2].best};
}

float LayoutQuery::ResolveProperty(const Ref<RectTransform>& rect, Selector selector, float defaultValue)
{
    Ref<ILayoutSource> source;
    return ResolveProperty(rect, selector, defaultValue, source);
}

float LayoutQuery::ResolveProperty(const Ref<RectTransform>& rect, Selector selector, float defaultValue,
                                   Ref<ILayoutSource>& source)
{
    source = nullptr;
    if (rect == nullptr)
        return 0;
    Resolution r[1] = {{defaultValue}};
    r[0].source = &source;
    const Selector selectors[1] = {selector};
    Resolve(rect, r, selectors);
    return r[0].best;
}
} // namespace QuellinEngine::UI
