#include "ScriptUI/Core/RectClipperRegistry.h"

#include <algorithm>

#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Core/RectMask2D.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
RectClipperRegistry::Statics& RectClipperRegistry::S()
{
    static Statics statics;
    return statics;
}

void RectClipperRegistry::ctor()
{
    clippers = OrderedHashList<Ref<IRectClipper>>::New();
}

Ref<RectClipperRegistry> RectClipperRegistry::GetInstance()
{
    Ref<RectClipperRegistry>& instance = S().s_Instance;
    if (instance.object() == nullptr)
        instance = scriptrt::Make<RectClipperRegistry>();
    return instance;
}

void RectClipperRegistry::ApplyAllClipping()
{
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        clippers->Get(i)->ApplyClipping();
}

void RectClipperRegistry::AddClipper(Ref<IRectClipper> clipper)
{
    if (clipper.object() == nullptr)
        return;
    GetInstance()->clippers->AddIfAbsent(clipper);
}

void RectClipperRegistry::RemoveClipper(Ref<IRectClipper> clipper)
{
    if (clipper.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("clipper"_s));
    GetInstance()->clippers->Remove(clipper);
}

Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect(0, 0, 0, 0);
}

Rect ClipRectMath::FindCombinedClipRect(const Ref<System::Collections::Generic::List<Rect>>& canvasSpaceRects,
                                        bool& valid)
{
    valid = false;
    if (canvasSpaceRects.object() == nullptr || canvasSpaceRects->get_Count() == 0)
        return Rect(0, 0, 0, 0);
    Rect r = canvasSpaceRects->get_Item(0);
    for (int32_t i = 0; i < canvasSpaceRects->get_Count(); ++i)
        r = IntersectRects(r, canvasSpaceRects->get_Item(i));
    if (r.m_Width <= 0 || r.m_Height <= 0)
        return Rect(0, 0, 0, 0);
    valid = true;
    const float xMax = r.m_XMin + r.m_Width, yMax = r.m_YMin + r.m_Height;
    return Rect(r.m_XMin, r.m_YMin, xMax - r.m_XMin, yMax - r.m_YMin);
}

Rect ClipRectMath::FindCombinedClipRect(const Ref<System::Collections::Generic::List<Ref<RectMask2D>>>& rectMaskParents,
                                        bool& valid)
{
    Ref<System::Collections::Generic::List<Rect>> rects = SharedListPool<Rect>::Acquire();
    if (rectMaskParents.object() != nullptr)
        for (int32_t i = 0; i < rectMaskParents->get_Count(); ++i)
            rects->Add(rectMaskParents->get_Item(i)->get_canvasSpaceRect());
    const Rect r = FindCombinedClipRect(rects, valid);
    SharedListPool<Rect>::Recycle(rects);
    return r;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::IRectClipper, "QuellinEngine.UI", SCRIPT_METHOD(ApplyClipping));
SCRIPT_REFLECT(QuellinEngine::UI::RectClipperRegistry, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_Instance),
               SCRIPT_PRIVATE_FIELD(clippers), SCRIPT_METHOD(GetInstance), SCRIPT_METHOD(ApplyAllClipping),
               SCRIPT_METHOD(AddClipper), SCRIPT_METHOD(RemoveClipper), SCRIPT_PROPERTY(clipperCount));
