#pragma once
// The immediate-mode GUI's automatic layout: rectangles asked for by content, style and options
// instead of given by hand. Every OnGUI call with automatic layout runs a layout pass first: each
// request appends a GUILayoutEntry to a tree of GUILayoutGroup rows and columns and gets a
// placeholder; at the pass's end the tree is measured (widths, then heights) and placed on the
// screen. The later passes of the frame walk the same tree in the same order and get the stored
// rectangles.
//
//     GUILayoutUtility::BeginLayoutGroup(GUIStyle::get_none(), nullptr, false);   // a row
//     Rect fire = GUILayoutUtility::GetRect(GUIContent::Temp("Fire"_s), skin->get_button());
//     GUILayoutUtility::EndLayoutGroup();
//
// Main thread only, inside OnGUI.
#include <cstdint>

#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// One layout option: a kind and its value.
class GUILayoutOption : public System::Object
{
    SCRIPT_CLASS(GUILayoutOption, System::Object);

public:
    enum Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    };
    void ctor(int32_t kind, float number) { type = kind, value = number; }

    int32_t type;
    // Kinds 0-5 read it as a size, 6, 7 and 13 as a whole number.
    float value;
};
using LayoutOptions = Ref<scriptrt::Array<Ref<GUILayoutOption>>>;

// One requested rectangle.
class GUILayoutEntry : public System::Object
{
    SCRIPT_CLASS(GUILayoutEntry, System::Object);

public:
    void ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> entryStyle);
    void ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> entryStyle, LayoutOptions options);

    Ref<GUIStyle> get_style() { return m_Style; }
    void set_style(Ref<GUIStyle> value);

    virtual Ref<RectOffset> get_margin();
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(Ref<GUIStyle> entryStyle);
    virtual void ApplyOptions(LayoutOptions options);

    float minWidth, maxWidth, minHeight, maxHeight;
    Rect rect;
    int32_t stretchWidth, stretchHeight;
    Ref<GUIStyle> m_Style;
};

// A row or a column of entries.
class GUILayoutGroup : public GUILayoutEntry
{
    SCRIPT_CLASS(GUILayoutGroup, GUILayoutEntry);

public:
    void ctor();

    Ref<RectOffset> get_margin() override { return m_Margin; }
    void CalcWidth() override;
    void CalcHeight() override;
    void SetHorizontal(float x, float width) override;
    void SetVertical(float y, float height) override;
    void ApplyStyleSettings(Ref<GUIStyle> entryStyle) override;
    void ApplyOptions(LayoutOptions options) override;

    void ResetCursor() { cursor = 0; }
    void Add(Ref<GUILayoutEntry> entry) { entries->Add(entry); }
    // The next entry in a non-layout pass; ArgumentException past the last one.
    Ref<GUILayoutEntry> GetNext();
    // The rectangle of the previous request ((0, 0, 1, 1) with an error when there is none).
    Rect GetLast();

    Ref<System::Collections::Generic::List<Ref<GUILayoutEntry>>> entries;
    bool isVertical;
    bool resetCoords;
    float spacing;
    bool sameSize;
    bool isWindow;
    int32_t windowID;
    int32_t cursor;
    int32_t stretchableCountX, stretchableCountY;
    bool userSpecifiedWidth, userSpecifiedHeight;
    float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
    Ref<RectOffset> m_Margin;
};

// The contents of a laid-out scroll view: measured at their full size, placed in the view's
// client area (the view less the scrollbars it needs), which may be smaller.
class GUIScrollGroup : public GUILayoutGroup
{
    SCRIPT_CLASS(GUIScrollGroup, GUILayoutGroup);

public:
    void ctor();

    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;

    float calcMinWidth, calcMaxWidth, calcMinHeight, calcMaxHeight;
    float clientWidth, clientHeight;
    bool allowHorizontalScroll, allowVerticalScroll;
    bool needsHorizontalScrollbar, needsVerticalScrollbar;
    Ref<GUIStyle> horizontalScrollbar;
    Ref<GUIStyle> verticalScrollbar;
};

// An entry whose height follows its width (word-wrapped text).
class GUIWordWrapEntry : public GUILayoutEntry
{
    SCRIPT_CLASS(GUIWordWrapEntry, GUILayoutEntry);

public:
    void ctor(Ref<GUIStyle> entryStyle, Ref<GUIContent> entryContent, LayoutOptions options);
    void CalcWidth() override;
    void CalcHeight() override;

    Ref<GUIContent> content;
    float forcedMinHeight, forcedMaxHeight;
};

// The layout tree of one owner.
class LayoutCache : public System::Object
{
    SCRIPT_CLASS(LayoutCache, System::Object);

public:
    void ctor();

    Ref<GUILayoutGroup> topLevel;
    Ref<System::Collections::Generic::List<Ref<GUILayoutGroup>>> layoutGroups;
    Ref<GUILayoutGroup> windows;
};

class GUILayoutUtility : public System::Object
{
    SCRIPT_CLASS(GUILayoutUtility, System::Object);

public:
    struct Statics
    {
        Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutCache>>> storedLayouts;
        Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutCache>>> storedWindows;
        Ref<LayoutCache> current;
        Ref<GUIStyle> s_SpaceStyle;
    };
    static Statics& S();

    static Ref<LayoutCache> SelectIDList(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    // Starts the tree of a window (its top level in the window's style, with the options).
    static void BeginWindow(int32_t windowID, Ref<GUIStyle> style, LayoutOptions options);
    // The native window's rectangle ((0, 0, 0, 0) without one), and its laid-out rectangle.
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
    // Measures and places the current tree (after the layout pass).
    static void Layout();
    static void LayoutFreeGroup(Ref<GUILayoutGroup> group);
    static void LayoutSingleGroup(Ref<GUILayoutGroup> group);
    static Ref<GUILayoutGroup> BeginLayoutGroup(Ref<GUIStyle> style, LayoutOptions options, bool horizontal);
    static void EndLayoutGroup();
    // A free-floating column (an area) of the owner, placed on its own at the layout's end.
    static Ref<GUILayoutGroup> BeginLayoutArea(Ref<GUIStyle> style);
    // A scroll view's group; in a later pass an entry of another kind raises InvalidCastException.
    static Ref<GUIScrollGroup> BeginScrollGroup(Ref<GUIStyle> style);
    static Rect GetRect(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static Rect GetRect(float width, float height, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                        LayoutOptions options = nullptr);
    static Rect GetLastRect();
    // The style of spaces (entries that take part in sizes but not in margins).
    static Ref<GUIStyle> get_spaceStyle();
    // Round half to even, as the placement rounds positions and sizes.
    static float RoundToEven(float value);
};
} // namespace QuellinEngine
