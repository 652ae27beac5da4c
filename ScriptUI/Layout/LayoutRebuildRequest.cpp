#include "ScriptUI/Layout/LayoutRebuildRequest.h"

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
using ComponentPool = SharedListPool<Ref<Component>>;

Ref<RectTransform> ParentRect(const Ref<RectTransform>& rect)
{
    return scriptrt::As<RectTransform>(rect->get_parent());
}

template<class I>
void FillWith(const Ref<RectTransform>& rect, const Ref<ComponentPool::ListType>& list)
{
    rect->GetComponentsForListInternal(TypeObjectOf<I>(), list);
}
} // namespace

LayoutRebuildRequest::Statics& LayoutRebuildRequest::S()
{
    static Statics statics;
    return statics;
}

Ref<LayoutRebuildRequest::Pool> LayoutRebuildRequest::GetRequestPool()
{
    Ref<Pool>& pool = S().requestPool;
    if (pool.object() == nullptr)
    {
        pool = Pool::New(Ref<Pool::Action>(), Ref<Pool::Action>(scriptrt::Lambda(
                                                  [](Ref<LayoutRebuildRequest> request) { request->Unbind(); })));
        RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties>(
            scriptrt::Lambda([](Ref<RectTransform> driven) { OnReapplyDrivenProperties(driven); })));
    }
    return pool;
}

void LayoutRebuildRequest::Bind(Ref<RectTransform> root)
{
    target = root;
    targetHash = root.object() != nullptr ? root->GetHashCode() : 0;
}

void LayoutRebuildRequest::Unbind()
{
    target = nullptr;
    targetHash = 0;
}

bool LayoutRebuildRequest::Equals(Ref<System::Object> other)
{
    LayoutRebuildRequest* request = scriptrt::As<LayoutRebuildRequest>(other).get();
    if (request == nullptr)
        return false;
    return request->targetHash == targetHash && request->target.object() == target.object();
}

Ref<System::String> LayoutRebuildRequest::ToString()
{
    return System::String::Concat("Layout rebuild of "_s,
                                  target.object() != nullptr ? target->ToString() : "no rect transform"_s);
}

Ref<Transform> LayoutRebuildRequest::get_transform()
{
    return target;
}

bool LayoutRebuildRequest::WasDestroyed()
{
    return target == nullptr;
}

void LayoutRebuildRequest::LayoutRebuildDone()
{
    GetRequestPool()->Recycle(Ref<LayoutRebuildRequest>(this));
}

void LayoutRebuildRequest::RemoveInactive(const Ref<ComponentList>& list)
{
    list->RemoveAll([](const Ref<Component>& c) {
        Behaviour* behaviour = scriptrt::As<Behaviour>(c).get();
        return behaviour != nullptr && !behaviour->get_isActiveAndEnabled();
    });
}

bool LayoutRebuildRequest::IsValidGroup(const Ref<RectTransform>& rect, const Ref<ComponentList>& list)
{
    if (rect == nullptr)
        return false;
    FillWith<ILayoutGroupDriver>(rect, list);
    RemoveInactive(list);
    return list->get_Count() > 0;
}

bool LayoutRebuildRequest::IsValidDriver(const Ref<RectTransform>& rect, const Ref<ComponentList>& list)
{
    if (rect == nullptr)
        return false;
    FillWith<ILayoutDriver>(rect, list);
    RemoveInactive(list);
    return list->get_Count() > 0;
}

void LayoutRebuildRequest::MarkForRebuild(Ref<RectTransform> rect)
{
    if (rect == nullptr)
        return;
    Ref<ComponentList> list = ComponentPool::Acquire();
    Ref<RectTransform> root = rect;
    for (;;)
    {
        Ref<RectTransform> parent = ParentRect(root);
        if (!IsValidGroup(parent, list))
            break;
        root = parent;
    }
    if (root.object() != rect.object() || IsValidDriver(rect, list))
        MarkRootForRebuild(root);
    ComponentPool::Recycle(list);
}

void LayoutRebuildRequest::MarkRootForRebuild(Ref<RectTransform> root)
{
    if (root == nullptr)
        return;
    Ref<Pool> pool = GetRequestPool();
    Ref<LayoutRebuildRequest> request = pool->Acquire();
    request->Bind(root);
    if (!CanvasRebuildRegistry::TryQueueForLayoutRebuild(request))
        pool->Recycle(request);
}

void LayoutRebuildRequest::RebuildNow(Ref<RectTransform> root)
{
    Ref<Pool> pool = GetRequestPool();
    Ref<LayoutRebuildRequest> request = pool->Acquire();
    request->Bind(root);
    request->Rebuild(CanvasRebuildStage::LayoutMain);
    pool->Recycle(request);
}

void LayoutRebuildRequest::OnReapplyDrivenProperties(Ref<RectTransform> driven)
{
    MarkForRebuild(driven);
}

void LayoutRebuildRequest::Rebuild(CanvasRebuildStage executing)
{
    if (executing != CanvasRebuildStage::LayoutMain)
        return;
    MeasurePass(target, &ILayoutSource::MeasureHorizontal);
    ArrangePass(target, &ILayoutDriver::ArrangeHorizontal);
    MeasurePass(target, &ILayoutSource::MeasureVertical);
    ArrangePass(target, &ILayoutDriver::ArrangeVertical);
}

void LayoutRebuildRequest::MeasurePass(const Ref<RectTransform>& rect, void (ILayoutSource::*measure)())
{
    if (rect == nullptr)
        return;
    Ref<ComponentList> list = ComponentPool::Acquire();
    FillWith<ILayoutSource>(rect, list);
    RemoveInactive(list);
    bool visit = list->get_Count() > 0;
    if (!visit)
        visit = rect->GetComponent(TypeObjectOf<ILayoutGroupDriver>()) != nullptr;
    if (visit)
    {
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            MeasurePass(scriptrt::As<RectTransform>(rect->GetChild(i)), measure);
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            Ref<ILayoutSource> source = scriptrt::As<ILayoutSource>(list->get_Item(i));
            ((*source.get()).*measure)();
        }
    }
    ComponentPool::Recycle(list);
}

void LayoutRebuildRequest::ArrangePass(const Ref<RectTransform>& rect, void (ILayoutDriver::*arrange)())
{
    if (rect == nullptr)
        return;
    Ref<ComponentList> list = ComponentPool::Acquire();
    FillWith<ILayoutDriver>(rect, list);
    RemoveInactive(list);
    if (list->get_Count() > 0)
    {
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            for (int32_t i = 0; i < list->get_Count(); ++i)
            {
                Ref<Component> c = list->get_Item(i);
                const bool self = scriptrt::Is<ILayoutSelfDriver>(c);
                if (self == (pass == 0))
                {
                    Ref<ILayoutDriver> driver = scriptrt::As<ILayoutDriver>(c);
                    ((*driver.get()).*arrange)();
                }
            }
        }
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            ArrangePass(scriptrt::As<RectTransform>(rect->GetChild(i)), arrange);
    }
    ComponentPool::Recycle(list);
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::LayoutRebuildRequest, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(requestPool),
               SCRIPT_PRIVATE_FIELD(target), SCRIPT_PRIVATE_FIELD(targetHash),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable), SCRIPT_METHOD(MarkForRebuild),
               SCRIPT_METHOD(RebuildNow), SCRIPT_METHOD(MarkRootForRebuild), SCRIPT_METHOD(OnReapplyDrivenProperties),
               SCRIPT_METHOD(Bind), SCRIPT_METHOD(Unbind), SCRIPT_METHOD(Rebuild), SCRIPT_PROPERTY(transform),
               SCRIPT_METHOD(LayoutRebuildDone), SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed));
