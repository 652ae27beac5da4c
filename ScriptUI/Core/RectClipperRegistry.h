#pragma once
// QuellinEngine.UI.RectClipperRegistry, IRectClipper and ClipRectMath: the enabled rect
// clippers, all applied once per frame after layout and before any geometry upload (the canvas
// rebuild registry's clipping step), and the rectangle arithmetic they share.
//
//     RectClipperRegistry::AddClipper(mask);           // on enable; RemoveClipper on disable
//     bool valid = false;
//     Rect clip = ClipRectMath::FindCombinedClipRect(clipChain, valid);   // the rect masks
#include "ScriptAPI/Rect.h"
#include "ScriptUI/Core/OrderedHashList.h"

namespace QuellinEngine::UI
{
class RectMask2D;

class IRectClipper : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRectClipper);

public:
    virtual void ApplyClipping() = 0;
};

class RectClipperRegistry : public System::Object
{
    SCRIPT_CLASS(RectClipperRegistry, System::Object);

public:
    struct Statics
    {
        Ref<RectClipperRegistry> s_Instance;
    };
    static Statics& S();

    static Ref<RectClipperRegistry> GetInstance();
    // Every registered clipper, first to last; one added meanwhile is reached in the same call.
    void ApplyAllClipping();
    // Nothing for none; a clipper already registered stays once.
    static void AddClipper(Ref<IRectClipper> clipper);
    static void RemoveClipper(Ref<IRectClipper> clipper);
    int32_t get_clipperCount() { return clippers->get_Count(); }

    void ctor();

private:
    Ref<OrderedHashList<Ref<IRectClipper>>> clippers;
};

class ClipRectMath
{
public:
    // The overlap of two rects; a shared edge gives zero width or height; apart, the zero rect.
    static Rect IntersectRects(Rect a, Rect b);
    // The overlap of the canvas-space rects of a chain of rect masks: `valid` is false, and the
    // rect zero, when the list is empty or nothing of positive size is left.
    static Rect FindCombinedClipRect(const Ref<System::Collections::Generic::List<Rect>>& canvasSpaceRects,
                                     bool& valid);
    // The same over the canvas-space rects of a chain of rect masks (a rect mask's clip chain).
    static Rect FindCombinedClipRect(const Ref<System::Collections::Generic::List<Ref<RectMask2D>>>& rectMaskParents,
                                     bool& valid);
};
} // namespace QuellinEngine::UI
