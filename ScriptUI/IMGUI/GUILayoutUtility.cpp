#include "ScriptUI/IMGUI/GUILayoutUtility.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
const Rect kPlaceholder(0, 0, 1, 1);

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

bool IsSpace(Ref<GUILayoutEntry> entry)
{
    return entry->get_style().object() == GUILayoutUtility::get_spaceStyle().object();
}

bool IsNone(Ref<GUIStyle> style)
{
    return style.object() == GUIStyle::get_none().object();
}

// The style's measures of a content (the native style behind the script one).
Vector2 CalcSizeWithConstraints(Ref<GUIStyle> style, Ref<GUIContent> content, Vector2 constraints)
{
    Vector2 size;
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,"
                 "QuellinEngine.GUIContent,QuellinEngine.Vector2&,QuellinEngine.Vector2&)",
                 void(void*, GUIContent*, Vector2*, Vector2*))
    (style->GetNativePointer(), content.get(), &constraints, &size);
    return size;
}

void CalcMinMaxWidth(Ref<GUIStyle> style, Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,QuellinEngine.GUIContent,"
                 "System.Single&,System.Single&)",
                 void(void*, GUIContent*, float*, float*))
    (style->GetNativePointer(), content.get(), &minWidth, &maxWidth);
}

float CalcHeight(Ref<GUIStyle> style, Ref<GUIContent> content, float width)
{
    return SCRIPT_ICALL(
        "QuellinEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,QuellinEngine.GUIContent,System.Single)",
        float(void*, GUIContent*, float))(style->GetNativePointer(), content.get(), width);
}

// A style whose height depends on its width: wrapped text that is not an image alone.
bool IsHeightDependantOnWidth(Ref<GUIStyle> style)
{
    return style->get_fixedHeight() == 0 && style->get_wordWrap() && style->get_imagePosition() != 2;
}
} // namespace

// ---- GUILayoutEntry ---------------------------------------------------------------------------

void GUILayoutEntry::ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> entryStyle)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect(0, 0, 0, 0);
    set_style(entryStyle.object() != nullptr ? entryStyle : GUIStyle::get_none());
}

void GUILayoutEntry::ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> entryStyle,
                          LayoutOptions options)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect(0, 0, 0, 0);
    if (entryStyle.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    set_style(entryStyle);
    ApplyOptions(options);
}

void GUILayoutEntry::set_style(Ref<GUIStyle> value)
{
    m_Style = value;
    ApplyStyleSettings(value);
}

Ref<RectOffset> GUILayoutEntry::get_margin()
{
    return m_Style->get_margin();
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect.set_x(x);
    rect.set_width(width);
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect.set_y(y);
    rect.set_height(height);
}

void GUILayoutEntry::ApplyStyleSettings(Ref<GUIStyle> entryStyle)
{
    stretchWidth = entryStyle->get_fixedWidth() == 0 && entryStyle->get_stretchWidth() ? 1 : 0;
    stretchHeight = entryStyle->get_fixedHeight() == 0 && entryStyle->get_stretchHeight() ? 1 : 0;
    m_Style = entryStyle;
}

void GUILayoutEntry::ApplyOptions(LayoutOptions options)
{
    if (options.object() == nullptr)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(options->get_Length()); ++i)
    {
        Ref<GUILayoutOption> option = (*options)[i];
        const float v = option->value;
        switch (option->type)
        {
            case GUILayoutOption::fixedWidth:
                minWidth = maxWidth = v;
                stretchWidth = 0;
                break;
            case GUILayoutOption::fixedHeight:
                minHeight = maxHeight = v;
                stretchHeight = 0;
                break;
            case GUILayoutOption::minWidth:
                minWidth = v;
                if (maxWidth < v)
                    maxWidth = v;
                break;
            case GUILayoutOption::maxWidth:
                maxWidth = v;
                if (minWidth > v)
                    minWidth = v;
                stretchWidth = 0;
                break;
            case GUILayoutOption::minHeight:
                minHeight = v;
                if (maxHeight < v)
                    maxHeight = v;
                break;
            case GUILayoutOption::maxHeight:
                maxHeight = v;
                if (minHeight > v)
                    minHeight = v;
                stretchHeight = 0;
                break;
            case GUILayoutOption::stretchWidth: stretchWidth = static_cast<int32_t>(v); break;
            case GUILayoutOption::stretchHeight: stretchHeight = static_cast<int32_t>(v); break;
            default: break;
        }
    }
    if (maxWidth != 0 && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0 && maxHeight < minHeight)
        maxHeight = minHeight;
}

// ---- GUILayoutGroup ---------------------------------------------------------------------------

void GUILayoutGroup::ctor()
{
    entries = List<Ref<GUILayoutEntry>>::New();
    isVertical = true;
    spacing = 0;
    windowID = -1;
    stretchableCountX = stretchableCountY = 100;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
    m_Margin = RectOffset::New();
    GUILayoutEntry::ctor(0, 0, 0, 0, GUIStyle::get_none());
}

void GUILayoutGroup::ApplyStyleSettings(Ref<GUIStyle> entryStyle)
{
    GUILayoutEntry::ApplyStyleSettings(entryStyle);
    if (m_Margin.object() == nullptr)
        m_Margin = RectOffset::New();
    Ref<RectOffset> m = entryStyle->get_margin();
    m_Margin->set_left(m->get_left());
    m_Margin->set_right(m->get_right());
    m_Margin->set_top(m->get_top());
    m_Margin->set_bottom(m->get_bottom());
}

void GUILayoutGroup::ApplyOptions(LayoutOptions options)
{
    if (options.object() == nullptr)
        return;
    GUILayoutEntry::ApplyOptions(options);
    for (int32_t i = 0; i < static_cast<int32_t>(options->get_Length()); ++i)
    {
        Ref<GUILayoutOption> option = (*options)[i];
        switch (option->type)
        {
            case GUILayoutOption::fixedWidth:
            case GUILayoutOption::minWidth:
            case GUILayoutOption::maxWidth: userSpecifiedWidth = true; break;
            case GUILayoutOption::fixedHeight:
            case GUILayoutOption::minHeight:
            case GUILayoutOption::maxHeight: userSpecifiedHeight = true; break;
            case GUILayoutOption::spacing: spacing = static_cast<float>(static_cast<int32_t>(option->value)); break;
            default: break;
        }
    }
}

Ref<GUILayoutEntry> GUILayoutGroup::GetNext()
{
    if (cursor < entries->get_Count())
        return entries->get_Item(cursor++);
    scriptrt::Throw(System::ArgumentException::New(System::String::Format(
        "Getting control {0}'s position in a group with only {1} controls when doing {2}"_s, cursor,
        entries->get_Count(), Event::get_current().object() != nullptr ? Event::get_current()->get_rawType() : -1)));
}

Rect GUILayoutGroup::GetLast()
{
    if (cursor == 0)
    {
        Debug::LogError("You cannot call GetLast immediately after beginning a group."_s);
        return kPlaceholder;
    }
    if (cursor <= entries->get_Count())
        return entries->get_Item(cursor - 1)->rect;
    Debug::LogError(System::String::Format("Getting control {0}'s position in a group with only {1} controls"_s, cursor,
                                           entries->get_Count()));
    return kPlaceholder;
}

void GUILayoutGroup::CalcWidth()
{
    const int32_t count = entries->get_Count();
    Ref<RectOffset> padding = m_Style->get_padding();
    if (count == 0)
    {
        maxWidth = minWidth = static_cast<float>(padding->get_horizontal());
        return;
    }
    int32_t left = 0, right = 0;
    childMinWidth = childMaxWidth = 0;
    stretchableCountX = 0;
    bool first = true;
    if (isVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<GUILayoutEntry> entry = entries->get_Item(i);
            entry->CalcWidth();
            Ref<RectOffset> m = entry->get_margin();
            if (!IsSpace(entry))
            {
                if (first)
                {
                    left = m->get_left();
                    right = m->get_right();
                    first = false;
                }
                else
                {
                    left = std::min(m->get_left(), left);
                    right = std::min(m->get_right(), right);
                }
                childMinWidth = std::max(entry->minWidth + m->get_horizontal(), childMinWidth);
                childMaxWidth = std::max(entry->maxWidth + m->get_horizontal(), childMaxWidth);
            }
            stretchableCountX += entry->stretchWidth;
        }
        childMinWidth -= static_cast<float>(left + right);
        childMaxWidth -= static_cast<float>(left + right);
    }
    else
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<GUILayoutEntry> entry = entries->get_Item(i);
            entry->CalcWidth();
            Ref<RectOffset> m = entry->get_margin();
            if (IsSpace(entry))
            {
                childMinWidth += entry->minWidth;
                childMaxWidth += entry->maxWidth;
            }
            else
            {
                const int32_t gap = first ? 0 : std::max(lastMargin, m->get_left());
                childMinWidth += entry->minWidth + spacing + static_cast<float>(gap);
                childMaxWidth += entry->maxWidth + spacing + static_cast<float>(gap);
                lastMargin = m->get_right();
                first = false;
            }
            stretchableCountX += entry->stretchWidth;
        }
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        left = entries->get_Item(0)->get_margin()->get_left();
        right = lastMargin;
    }
    float leftPadding = 0, rightPadding = 0;
    if (!IsNone(m_Style) || userSpecifiedHeight)
    {
        leftPadding = static_cast<float>(std::max(padding->get_left(), left));
        rightPadding = static_cast<float>(std::max(padding->get_right(), right));
    }
    else
    {
        m_Margin->set_left(left);
        m_Margin->set_right(right);
    }
    minWidth = std::max(minWidth, childMinWidth + leftPadding + rightPadding);
    if (maxWidth == 0)
    {
        stretchWidth += stretchableCountX + (m_Style->get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + leftPadding + rightPadding;
    }
    else
        stretchWidth = 0;
    maxWidth = std::max(maxWidth, minWidth);
    if (m_Style->get_fixedWidth() != 0)
    {
        maxWidth = minWidth = m_Style->get_fixedWidth();
        stretchWidth = 0;
    }
}

void GUILayoutGroup::CalcHeight()
{
    const int32_t count = entries->get_Count();
    Ref<RectOffset> padding = m_Style->get_padding();
    if (count == 0)
    {
        maxHeight = minHeight = static_cast<float>(padding->get_vertical());
        return;
    }
    int32_t top = 0, bottom = 0;
    childMinHeight = childMaxHeight = 0;
    stretchableCountY = 0;
    bool first = true;
    if (isVertical)
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<GUILayoutEntry> entry = entries->get_Item(i);
            entry->CalcHeight();
            Ref<RectOffset> m = entry->get_margin();
            if (IsSpace(entry))
            {
                childMinHeight += entry->minHeight;
                childMaxHeight += entry->maxHeight;
            }
            else
            {
                const int32_t gap = first ? 0 : std::max(lastMargin, m->get_top());
                childMinHeight += entry->minHeight + spacing + static_cast<float>(gap);
                childMaxHeight += entry->maxHeight + spacing + static_cast<float>(gap);
                lastMargin = m->get_bottom();
                first = false;
            }
            stretchableCountY += entry->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        top = entries->get_Item(0)->get_margin()->get_top();
        bottom = lastMargin;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<GUILayoutEntry> entry = entries->get_Item(i);
            entry->CalcHeight();
            Ref<RectOffset> m = entry->get_margin();
            if (!IsSpace(entry))
            {
                if (first)
                {
                    top = m->get_top();
                    bottom = m->get_bottom();
                    first = false;
                }
                else
                {
                    top = std::min(m->get_top(), top);
                    bottom = std::min(m->get_bottom(), bottom);
                }
                childMinHeight = std::max(entry->minHeight, childMinHeight);
                childMaxHeight = std::max(entry->maxHeight, childMaxHeight);
            }
            stretchableCountY += entry->stretchHeight;
        }
    }
    float topPadding = 0, bottomPadding = 0;
    if (!IsNone(m_Style) || userSpecifiedWidth)
    {
        topPadding = static_cast<float>(std::max(padding->get_top(), top));
        bottomPadding = static_cast<float>(std::max(padding->get_bottom(), bottom));
    }
    else
    {
        m_Margin->set_top(top);
        m_Margin->set_bottom(bottom);
    }
    minHeight = std::max(minHeight, childMinHeight + topPadding + bottomPadding);
    if (maxHeight == 0)
    {
        stretchHeight += stretchableCountY + (m_Style->get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + topPadding + bottomPadding;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    if (m_Style->get_fixedHeight() != 0)
    {
        maxHeight = minHeight = m_Style->get_fixedHeight();
        stretchHeight = 0;
    }
}

void GUILayoutGroup::SetHorizontal(float x, float width)
{
    GUILayoutEntry::SetHorizontal(x, width);
    if (resetCoords)
        x = 0;
    Ref<RectOffset> padding = m_Style->get_padding();
    const int32_t count = entries->get_Count();
    if (isVertical)
    {
        if (!IsNone(m_Style))
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutEntry> entry = entries->get_Item(i);
                const float leftMargin =
                    static_cast<float>(std::max(entry->get_margin()->get_left(), padding->get_left()));
                const float thisX = x + leftMargin;
                const float thisWidth =
                    width - static_cast<float>(std::max(entry->get_margin()->get_right(), padding->get_right())) -
                    leftMargin;
                entry->SetHorizontal(
                    thisX, entry->stretchWidth != 0 ? thisWidth : Clamp(thisWidth, entry->minWidth, entry->maxWidth));
            }
        else
        {
            const float clientX = x - static_cast<float>(m_Margin->get_left());
            const float clientWidth = width + static_cast<float>(m_Margin->get_horizontal());
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutEntry> entry = entries->get_Item(i);
                const float thisX = clientX + static_cast<float>(entry->get_margin()->get_left());
                const float thisWidth = clientWidth - static_cast<float>(entry->get_margin()->get_horizontal());
                entry->SetHorizontal(
                    thisX, entry->stretchWidth != 0 ? thisWidth : Clamp(thisWidth, entry->minWidth, entry->maxWidth));
            }
        }
        return;
    }
    if (!IsNone(m_Style))
    {
        float leftMar = static_cast<float>(padding->get_left());
        float rightMar = static_cast<float>(padding->get_right());
        if (count != 0)
        {
            leftMar = std::max(leftMar, static_cast<float>(entries->get_Item(0)->get_margin()->get_left()));
            rightMar = std::max(rightMar, static_cast<float>(entries->get_Item(count - 1)->get_margin()->get_right()));
        }
        x += leftMar;
        width -= rightMar + leftMar;
    }
    const float widthToDistribute = width - spacing * static_cast<float>(count - 1);
    float scale = 0;
    if (childMinWidth != childMaxWidth)
        scale = Clamp((widthToDistribute - childMinWidth) / (childMaxWidth - childMinWidth), 0, 1);
    float perItemStretch = 0;
    if (widthToDistribute > childMaxWidth && stretchableCountX > 0)
        perItemStretch = (widthToDistribute - childMaxWidth) / static_cast<float>(stretchableCountX);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GUILayoutEntry> entry = entries->get_Item(i);
        const float thisWidth = Lerp(entry->minWidth, entry->maxWidth, scale) + perItemStretch * entry->stretchWidth;
        if (!IsSpace(entry))
        {
            const int32_t leftMargin = first ? 0 : entry->get_margin()->get_left();
            x += static_cast<float>(std::max(lastMargin, leftMargin));
            lastMargin = entry->get_margin()->get_right();
            first = false;
        }
        entry->SetHorizontal(GUILayoutUtility::RoundToEven(x), GUILayoutUtility::RoundToEven(thisWidth));
        x += thisWidth + spacing;
    }
}

void GUILayoutGroup::SetVertical(float y, float height)
{
    GUILayoutEntry::SetVertical(y, height);
    const int32_t count = entries->get_Count();
    if (count == 0)
        return;
    if (resetCoords)
        y = 0;
    Ref<RectOffset> padding = m_Style->get_padding();
    if (!isVertical)
    {
        if (!IsNone(m_Style))
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutEntry> entry = entries->get_Item(i);
                const float topMargin =
                    static_cast<float>(std::max(entry->get_margin()->get_top(), padding->get_top()));
                const float thisY = y + topMargin;
                const float thisHeight =
                    height - static_cast<float>(std::max(entry->get_margin()->get_bottom(), padding->get_bottom())) -
                    topMargin;
                entry->SetVertical(thisY, entry->stretchHeight != 0
                                              ? thisHeight
                                              : Clamp(thisHeight, entry->minHeight, entry->maxHeight));
            }
        else
        {
            const float clientY = y - static_cast<float>(m_Margin->get_top());
            const float clientHeight = height + static_cast<float>(m_Margin->get_vertical());
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUILayoutEntry> entry = entries->get_Item(i);
                const float thisY = clientY + static_cast<float>(entry->get_margin()->get_top());
                const float thisHeight = clientHeight - static_cast<float>(entry->get_margin()->get_vertical());
                entry->SetVertical(thisY, entry->stretchHeight != 0
                                              ? thisHeight
                                              : Clamp(thisHeight, entry->minHeight, entry->maxHeight));
            }
        }
        return;
    }
    if (!IsNone(m_Style))
    {
        float topMar = static_cast<float>(padding->get_top());
        float bottomMar = static_cast<float>(padding->get_bottom());
        topMar = std::max(topMar, static_cast<float>(entries->get_Item(0)->get_margin()->get_top()));
        bottomMar = std::max(bottomMar, static_cast<float>(entries->get_Item(count - 1)->get_margin()->get_bottom()));
        y += topMar;
        height -= bottomMar + topMar;
    }
    const float heightToDistribute = height - spacing * static_cast<float>(count - 1);
    float scale = 0;
    if (childMinHeight != childMaxHeight)
        scale = Clamp((heightToDistribute - childMinHeight) / (childMaxHeight - childMinHeight), 0, 1);
    float perItemStretch = 0;
    if (heightToDistribute > childMaxHeight && stretchableCountY > 0)
        perItemStretch = (heightToDistribute - childMaxHeight) / static_cast<float>(stretchableCountY);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GUILayoutEntry> entry = entries->get_Item(i);
        const float thisHeight =
            Lerp(entry->minHeight, entry->maxHeight, scale) + perItemStretch * entry->stretchHeight;
        if (!IsSpace(entry))
        {
            const int32_t topMargin = first ? 0 : entry->get_margin()->get_top();
            y += static_cast<float>(std::max(lastMargin, topMargin));
            lastMargin = entry->get_margin()->get_bottom();
            first = false;
        }
        entry->SetVertical(GUILayoutUtility::RoundToEven(y), GUILayoutUtility::RoundToEven(thisHeight));
        y += thisHeight + spacing;
    }
}

// ---- GUIWordWrapEntry -------------------------------------------------------------------------

// ---- Scroll groups ----------------------------------------------------------------------------

namespace
{
constexpr float kMinimumScrollViewSize = 32.0f;
}

void GUIScrollGroup::ctor()
{
    GUILayoutGroup::ctor();
    calcMinWidth = calcMaxWidth = calcMinHeight = calcMaxHeight = 0;
    clientWidth = clientHeight = 0;
    allowHorizontalScroll = allowVerticalScroll = true;
    needsHorizontalScrollbar = needsVerticalScrollbar = false;
}

void GUIScrollGroup::CalcWidth()
{
    const float keptMin = minWidth, keptMax = maxWidth;
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0;
    GUILayoutGroup::CalcWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        if (minWidth > kMinimumScrollViewSize)
            minWidth = kMinimumScrollViewSize;
        if (keptMin != 0)
            minWidth = keptMin;
        if (keptMax != 0)
        {
            maxWidth = keptMax;
            stretchWidth = 0;
        }
    }
}

void GUIScrollGroup::SetHorizontal(float x, float width)
{
    float clientW = width;
    if (needsVerticalScrollbar)
        clientW -= verticalScrollbar->get_fixedWidth() + verticalScrollbar->get_margin()->get_left();
    if (allowHorizontalScroll && clientW < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        GUILayoutGroup::SetHorizontal(x, calcMinWidth);
        rect.set_width(width);
        clientWidth = calcMinWidth;
        return;
    }
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
    }
    GUILayoutGroup::SetHorizontal(x, clientW);
    rect.set_width(width);
    clientWidth = clientW;
}

void GUIScrollGroup::CalcHeight()
{
    const float keptMin = minHeight, keptMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0;
    GUILayoutGroup::CalcHeight();
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    if (needsHorizontalScrollbar)
    {
        const float bar = horizontalScrollbar->get_fixedHeight() + horizontalScrollbar->get_margin()->get_top();
        minHeight += bar;
        maxHeight += bar;
    }
    if (allowVerticalScroll)
    {
        if (minHeight > kMinimumScrollViewSize)
            minHeight = kMinimumScrollViewSize;
        if (keptMin != 0)
            minHeight = keptMin;
        if (keptMax != 0)
        {
            maxHeight = keptMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollGroup::SetVertical(float y, float height)
{
    float clientH = height;
    if (needsHorizontalScrollbar)
        clientH -= horizontalScrollbar->get_fixedHeight() + horizontalScrollbar->get_margin()->get_top();
    if (allowVerticalScroll && clientH < calcMinHeight)
    {
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // The vertical bar narrows the view: lay the width out again, which may now need
            // a horizontal bar too (and its height).
            clientWidth =
                rect.get_width() - verticalScrollbar->get_fixedWidth() - verticalScrollbar->get_margin()->get_left();
            if (clientWidth < calcMinWidth)
                clientWidth = calcMinWidth;
            const float width = rect.get_width();
            SetHorizontal(rect.get_x(), clientWidth);
            CalcHeight();
            rect.set_width(width);
        }
        const float keptMin = minHeight, keptMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GUILayoutGroup::SetVertical(y, calcMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.set_height(height);
        clientHeight = calcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
    }
    GUILayoutGroup::SetVertical(y, clientH);
    rect.set_height(height);
    clientHeight = clientH;
}

void GUIWordWrapEntry::ctor(Ref<GUIStyle> entryStyle, Ref<GUIContent> entryContent, LayoutOptions options)
{
    GUILayoutEntry::ctor(0, 0, 0, 0, entryStyle);
    content = GUIContent::New(entryContent);
    ApplyOptions(options);
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWordWrapEntry::CalcWidth()
{
    if (minWidth == 0 || maxWidth == 0)
    {
        float minW = 0, maxW = 0;
        CalcMinMaxWidth(m_Style, content, minW, maxW);
        if (minWidth == 0)
            minWidth = minW;
        if (maxWidth == 0)
            maxWidth = maxW;
    }
}

void GUIWordWrapEntry::CalcHeight()
{
    if (forcedMinHeight == 0 || forcedMaxHeight == 0)
    {
        const float h = ::QuellinEngine::CalcHeight(m_Style, content, rect.get_width());
        minHeight = forcedMinHeight != 0 ? forcedMinHeight : h;
        maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : h;
    }
}

// ---- LayoutCache and GUILayoutUtility ---------------------------------------------------------

void LayoutCache::ctor()
{
    topLevel = GUILayoutGroup::New();
    layoutGroups = List<Ref<GUILayoutGroup>>::New();
    windows = GUILayoutGroup::New();
    layoutGroups->Add(topLevel);
}

GUILayoutUtility::Statics& GUILayoutUtility::S()
{
    static Statics statics;
    if (statics.storedLayouts.object() == nullptr)
    {
        statics.storedLayouts = Dictionary<int32_t, Ref<LayoutCache>>::New();
        statics.storedWindows = Dictionary<int32_t, Ref<LayoutCache>>::New();
        statics.current = LayoutCache::New();
    }
    return statics;
}

Ref<LayoutCache> GUILayoutUtility::SelectIDList(int32_t instanceID, bool isWindow)
{
    Statics& s = S();
    auto store = isWindow ? s.storedWindows : s.storedLayouts;
    Ref<LayoutCache> cache;
    if (!store->TryGetValue(instanceID, cache))
    {
        cache = LayoutCache::New();
        store->set_Item(instanceID, cache);
    }
    s.current->topLevel = cache->topLevel;
    s.current->layoutGroups = cache->layoutGroups;
    s.current->windows = cache->windows;
    return cache;
}

void GUILayoutUtility::Begin(int32_t instanceID)
{
    Ref<LayoutCache> cache = SelectIDList(instanceID, false);
    Ref<LayoutCache> current = S().current;
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        current->topLevel = cache->topLevel = GUILayoutGroup::New();
        current->layoutGroups->Clear();
        current->layoutGroups->Add(current->topLevel);
        current->windows = cache->windows = GUILayoutGroup::New();
    }
    else
    {
        current->topLevel = cache->topLevel;
        current->layoutGroups = cache->layoutGroups;
        current->windows = cache->windows;
    }
}

void GUILayoutUtility::BeginWindow(int32_t windowID, Ref<GUIStyle> style, LayoutOptions options)
{
    Ref<LayoutCache> cache = SelectIDList(windowID, true);
    Ref<LayoutCache> current = S().current;
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        current->topLevel = cache->topLevel = GUILayoutGroup::New();
        current->topLevel->set_style(style);
        current->topLevel->windowID = windowID;
        if (options.object() != nullptr)
            current->topLevel->ApplyOptions(options);
        current->layoutGroups->Clear();
        current->layoutGroups->Add(current->topLevel);
        current->windows = cache->windows = GUILayoutGroup::New();
    }
    else
    {
        current->topLevel = cache->topLevel;
        current->layoutGroups = cache->layoutGroups;
        current->windows = cache->windows;
    }
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect r;
    SCRIPT_ICALL("QuellinEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,"
                 "QuellinEngine.Rect&)",
                 void(int32_t, Rect*))
    (windowID, &r);
    return r;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    SCRIPT_ICALL("QuellinEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,"
                 "QuellinEngine.Rect&)",
                 void(int32_t, Rect*))
    (windowID, &r);
}

void GUILayoutUtility::Layout()
{
    Ref<LayoutCache> current = S().current;
    Ref<GUILayoutGroup> top = current->topLevel;
    if (top->windowID == -1)
    {
        const float ppp = GUIUtility::get_pixelsPerPoint();
        top->CalcWidth();
        top->SetHorizontal(0, std::min(static_cast<float>(Screen::get_width()) / ppp, top->maxWidth));
        top->CalcHeight();
        top->SetVertical(0, std::min(static_cast<float>(Screen::get_height()) / ppp, top->maxHeight));
    }
    else
        LayoutSingleGroup(top);
    LayoutFreeGroup(current->windows);
}

void GUILayoutUtility::LayoutFreeGroup(Ref<GUILayoutGroup> group)
{
    for (int32_t i = 0; i < group->entries->get_Count(); ++i)
    {
        Ref<GUILayoutGroup> child = scriptrt::As<GUILayoutGroup>(group->entries->get_Item(i));
        if (child.object() == nullptr)
            scriptrt::Throw(System::InvalidCastException::New());
        LayoutSingleGroup(child);
    }
    group->ResetCursor();
}

void GUILayoutUtility::LayoutSingleGroup(Ref<GUILayoutGroup> group)
{
    if (group->isWindow)
    {
        // A layout window: sized within its measured range from the native window's rectangle,
        // which then takes the laid-out one.
        group->CalcWidth();
        const Rect window = Internal_GetWindowRect(group->windowID);
        group->SetHorizontal(window.get_x(), Clamp(window.get_width(), group->minWidth, group->maxWidth));
        group->CalcHeight();
        group->SetVertical(window.get_y(), Clamp(window.get_height(), group->minHeight, group->maxHeight));
        Internal_MoveWindow(group->windowID, group->rect);
        return;
    }
    const float minW = group->minWidth, maxW = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.get_x(), Clamp(group->maxWidth, minW, maxW));
    const float minH = group->minHeight, maxH = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.get_y(), Clamp(group->maxHeight, minH, maxH));
}

namespace
{
// A group opened in `parent`: new in the layout pass (and in a used event), else the parent's
// next entry, which must be a group. It becomes the current top level.
Ref<GUILayoutGroup> OpenGroup(Ref<GUILayoutGroup> parent, Ref<GUIStyle> style, LayoutOptions options, bool horizontal,
                              bool scroll = false)
{
    Ref<LayoutCache> current = GUILayoutUtility::S().current;
    Ref<GUILayoutGroup> group;
    const int32_t type = Event::get_current()->get_type();
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = scroll ? Ref<GUILayoutGroup>(GUIScrollGroup::New()) : GUILayoutGroup::New();
        group->isVertical = !horizontal;
        group->set_style(style);
        if (options.object() != nullptr)
            group->ApplyOptions(options);
        parent->Add(group);
    }
    else
    {
        group = scriptrt::As<GUILayoutGroup>(parent->GetNext());
        if (scroll && group.object() != nullptr && scriptrt::As<GUIScrollGroup>(group).object() == nullptr)
            scriptrt::Throw(System::InvalidCastException::New());
        if (group.object() == nullptr)
            scriptrt::Throw(System::ArgumentException::New(System::String::Format(
                "GUILayout: Mismatched LayoutGroup.{0}"_s, Event::get_current()->get_rawType())));
        group->ResetCursor();
    }
    current->layoutGroups->Add(group);
    current->topLevel = group;
    return group;
}
} // namespace

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutGroup(Ref<GUIStyle> style, LayoutOptions options, bool horizontal)
{
    return OpenGroup(S().current->topLevel, style, options, horizontal);
}

Ref<GUIScrollGroup> GUILayoutUtility::BeginScrollGroup(Ref<GUIStyle> style)
{
    return scriptrt::Cast<GUIScrollGroup>(OpenGroup(S().current->topLevel, style, nullptr, false, true));
}

Ref<GUILayoutGroup> GUILayoutUtility::BeginLayoutArea(Ref<GUIStyle> style)
{
    return OpenGroup(S().current->windows, style, nullptr, false);
}

void GUILayoutUtility::EndLayoutGroup()
{
    Ref<LayoutCache> current = S().current;
    const int32_t count = current->layoutGroups->get_Count();
    if (count > 0)
        current->layoutGroups->RemoveAt(count - 1);
    current->topLevel = current->layoutGroups->get_Count() > 0
                            ? current->layoutGroups->get_Item(current->layoutGroups->get_Count() - 1)
                            : Ref<GUILayoutGroup>();
}

Rect GUILayoutUtility::GetRect(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutCache> current = S().current;
    const int32_t type = Event::get_current()->get_type();
    if (type == EventType::Layout)
    {
        if (IsHeightDependantOnWidth(style))
            current->topLevel->Add(GUIWordWrapEntry::New(style, content, options));
        else
        {
            Vector2 constraints(0, 0);
            if (options.object() != nullptr)
                for (int32_t i = 0; i < static_cast<int32_t>(options->get_Length()); ++i)
                {
                    if ((*options)[i]->type == GUILayoutOption::maxWidth)
                        constraints.x = (*options)[i]->value;
                    else if ((*options)[i]->type == GUILayoutOption::maxHeight)
                        constraints.y = (*options)[i]->value;
                }
            const Vector2 size = CalcSizeWithConstraints(style, content, constraints);
            current->topLevel->Add(GUILayoutEntry::New(size.x, size.x, size.y, size.y, style, options));
        }
        return kPlaceholder;
    }
    if (type == EventType::Used)
        return kPlaceholder;
    return current->topLevel->GetNext()->rect;
}

Rect GUILayoutUtility::GetRect(float width, float height, Ref<GUIStyle> style, LayoutOptions options)
{
    return GetRect(width, width, height, height, style, options);
}

Rect GUILayoutUtility::GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                               LayoutOptions options)
{
    Ref<LayoutCache> current = S().current;
    const int32_t type = Event::get_current()->get_type();
    if (type == EventType::Layout)
    {
        current->topLevel->Add(GUILayoutEntry::New(minWidth, maxWidth, minHeight, maxHeight,
                                                   style.object() != nullptr ? style : GUIStyle::get_none(), options));
        return kPlaceholder;
    }
    if (type == EventType::Used)
        return kPlaceholder;
    return current->topLevel->GetNext()->rect;
}

Rect GUILayoutUtility::GetLastRect()
{
    const int32_t type = Event::get_current()->get_type();
    if (type == EventType::Layout || type == EventType::Used)
        return kPlaceholder;
    return S().current->topLevel->GetLast();
}

Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    Statics& s = S();
    if (s.s_SpaceStyle.object() == nullptr)
        s.s_SpaceStyle = GUIStyle::New();
    s.s_SpaceStyle->set_stretchWidth(false);
    return s.s_SpaceStyle;
}

float GUILayoutUtility::RoundToEven(float value)
{
    return static_cast<float>(std::nearbyint(static_cast<double>(value)));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUILayoutOption, "QuellinEngine", SCRIPT_FIELD(type), SCRIPT_FIELD(value),
               SCRIPT_METHOD_SIG(ctor, void(int32_t, float)));
SCRIPT_REFLECT(QuellinEngine::GUILayoutEntry, "QuellinEngine", SCRIPT_FIELD(minWidth), SCRIPT_FIELD(maxWidth),
               SCRIPT_FIELD(minHeight), SCRIPT_FIELD(maxHeight), SCRIPT_FIELD(rect), SCRIPT_FIELD(stretchWidth),
               SCRIPT_FIELD(stretchHeight), SCRIPT_FIELD(m_Style), SCRIPT_PROPERTY(style), SCRIPT_PROPERTY(margin),
               SCRIPT_METHOD(CalcWidth), SCRIPT_METHOD(CalcHeight), SCRIPT_METHOD(SetHorizontal),
               SCRIPT_METHOD(SetVertical), SCRIPT_METHOD(ApplyStyleSettings), SCRIPT_METHOD(ApplyOptions));
SCRIPT_REFLECT(QuellinEngine::GUILayoutGroup, "QuellinEngine", SCRIPT_FIELD(entries), SCRIPT_FIELD(isVertical),
               SCRIPT_FIELD(resetCoords), SCRIPT_FIELD(spacing), SCRIPT_FIELD(sameSize), SCRIPT_FIELD(isWindow),
               SCRIPT_FIELD(windowID), SCRIPT_FIELD(cursor), SCRIPT_FIELD(stretchableCountX),
               SCRIPT_FIELD(stretchableCountY), SCRIPT_FIELD(userSpecifiedWidth), SCRIPT_FIELD(userSpecifiedHeight),
               SCRIPT_FIELD(childMinWidth), SCRIPT_FIELD(childMaxWidth), SCRIPT_FIELD(childMinHeight),
               SCRIPT_FIELD(childMaxHeight), SCRIPT_FIELD(m_Margin), SCRIPT_CTOR(), SCRIPT_METHOD(ResetCursor),
               SCRIPT_METHOD(Add), SCRIPT_METHOD(GetNext), SCRIPT_METHOD(GetLast));
SCRIPT_REFLECT(QuellinEngine::GUIScrollGroup, "QuellinEngine", SCRIPT_FIELD(calcMinWidth), SCRIPT_FIELD(calcMaxWidth),
               SCRIPT_FIELD(calcMinHeight), SCRIPT_FIELD(calcMaxHeight), SCRIPT_FIELD(clientWidth),
               SCRIPT_FIELD(clientHeight), SCRIPT_FIELD(allowHorizontalScroll), SCRIPT_FIELD(allowVerticalScroll),
               SCRIPT_FIELD(needsHorizontalScrollbar), SCRIPT_FIELD(needsVerticalScrollbar),
               SCRIPT_FIELD(horizontalScrollbar), SCRIPT_FIELD(verticalScrollbar), SCRIPT_CTOR());
SCRIPT_REFLECT(QuellinEngine::GUIWordWrapEntry, "QuellinEngine", SCRIPT_FIELD(content), SCRIPT_FIELD(forcedMinHeight),
               SCRIPT_FIELD(forcedMaxHeight));
SCRIPT_REFLECT(QuellinEngine::LayoutCache, "QuellinEngine", SCRIPT_FIELD(topLevel), SCRIPT_FIELD(layoutGroups),
               SCRIPT_FIELD(windows), SCRIPT_CTOR());
SCRIPT_REFLECT(QuellinEngine::GUILayoutUtility, "QuellinEngine", SCRIPT_STATIC_FIELD(storedLayouts),
               SCRIPT_STATIC_FIELD(storedWindows), SCRIPT_STATIC_FIELD(current), SCRIPT_STATIC_FIELD(s_SpaceStyle),
               SCRIPT_METHOD(SelectIDList), SCRIPT_METHOD(Begin), SCRIPT_METHOD(Layout), SCRIPT_METHOD(EndLayoutGroup),
               SCRIPT_METHOD(GetLastRect), SCRIPT_PROPERTY(spaceStyle));
