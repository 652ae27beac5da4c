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
    using Sources = SharedListPool<Ref<ILayoutSource>>;
    Ref<Sources::ListType> sources = Sources::Acquire();
    rect->GetComponents<ILayoutSource>(sources);
    float best = defaultValue;
    int32_t bestPriority = INT_MIN;
    const int32_t count = sources->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ILayoutSource> candidate = sources->get_Item(i);
        Behaviour* behaviour = scriptrt::As<Behaviour>(Ref<System::Object>(candidate.object())).get();
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        const int32_t priority = candidate->get_priority();
        if (priority < bestPriority)
            continue;
        const float value = ((*candidate.get()).*selector)();
        if (value < 0)
            continue;
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            source = candidate;
        }
        else if (value > best)
        {
            best = value;
            source = candidate;
        }
    }
    Sources::Recycle(sources);
    return best;
}
} // namespace QuellinEngine::UI
