#pragma once
// QuellinEngine.UI.LayoutQuery: the sizes a layout driver reads of a child, resolved over every
// enabled layout source on the child's object. The highest priority with a set (non-negative)
// value wins outright; among equal priorities the largest value; with none, the default.
// Preferred sizes are never below minimum sizes. A null or destroyed rect answers 0.
//
//     float w = LayoutQuery::PreferredSize(child, 0);
//     float h = LayoutQuery::ResolveProperty(child, &ILayoutSource::get_minHeight, 0);
#include <cstdint>

#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine
{
class RectTransform;
}

namespace QuellinEngine::UI
{
class LayoutQuery
{
public:
    // One of the six size members of a source.
    using Selector = float (ILayoutSource::*)();

    static float MinSize(const scriptrt::Ref<RectTransform>& rect, int32_t axis);
    static float PreferredSize(const scriptrt::Ref<RectTransform>& rect, int32_t axis);
    static float FlexibleSize(const scriptrt::Ref<RectTransform>& rect, int32_t axis);
    static float MinWidth(const scriptrt::Ref<RectTransform>& rect);
    static float PreferredWidth(const scriptrt::Ref<RectTransform>& rect);
    static float FlexibleWidth(const scriptrt::Ref<RectTransform>& rect);
    static float MinHeight(const scriptrt::Ref<RectTransform>& rect);
    static float PreferredHeight(const scriptrt::Ref<RectTransform>& rect);
    static float FlexibleHeight(const scriptrt::Ref<RectTransform>& rect);

    static float ResolveProperty(const scriptrt::Ref<RectTransform>& rect, Selector selector, float defaultValue);

    // MinSize, PreferredSize and FlexibleSize of one axis from one walk over the sources (the
    // same answers; a layout group asks for all three of every child).
    struct AxisSizes
    {
        float min, preferred, flexible;
    };
    static AxisSizes SizesOnAxis(const scriptrt::Ref<RectTransform>& rect, int32_t axis);
    // `source` is the source whose value won, none when no source had a set value.
    static float ResolveProperty(const scriptrt::Ref<RectTransform>& rect, Selector selector, float defaultValue,
                                 scriptrt::Ref<ILayoutSource>& source);
};
} // namespace QuellinEngine::UI
