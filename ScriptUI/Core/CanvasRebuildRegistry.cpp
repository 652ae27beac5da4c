#include "ScriptUI/Core/CanvasRebuildRegistry.h"

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RectClipperRegistry.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
Ref<System::String> ElementText(const Ref<ICanvasRebuildable>& element)
{
    System::Object* object = element.object();
    return object != nullptr ? object->ToString() : "null"_s;
}

void LogRefusedGraphicQueue(const Ref<ICanvasRebuildable>& element)
{
    Debug::LogError(System::String::Concat("Graphic rebuild of "_s, ElementText(element),
                                           " refused: the graphic rebuild stages are running"_s));
}

void LogRefusedRemoval(const Ref<ICanvasRebuildable>& element)
{
    Debug::LogError(System::String::Concat("Removal of "_s, ElementText(element),
                                           " from the rebuild queue refused: its rebuild stages are running"_s));
}
} // namespace

CanvasRebuildRegistry::Statics& CanvasRebuildRegistry::S()
{
    static Statics statics;
    return statics;
}

void CanvasRebuildRegistry::ctor()
{
    layoutQueue = Queue::New();
    graphicQueue = Queue::New();
}

Ref<CanvasRebuildRegistry> CanvasRebuildRegistry::GetInstance()
{
    Ref<CanvasRebuildRegistry>& instance = S().s_Instance;
    if (instance.object() == nullptr)
    {
        instance = scriptrt::Make<CanvasRebuildRegistry>();
        Canvas::add_willRenderCanvases(
            Ref<Canvas::WillRenderCanvases>(scriptrt::Bind<&CanvasRebuildRegistry::RunRebuildPass>(instance.get())));
    }
    return instance;
}

void CanvasRebuildRegistry::QueueForLayoutRebuild(Ref<ICanvasRebuildable> element)
{
    TryQueueForLayoutRebuild(element);
}

bool CanvasRebuildRegistry::TryQueueForLayoutRebuild(Ref<ICanvasRebuildable> element)
{
    return GetInstance()->InternalTryQueueForLayoutRebuild(element);
}

void CanvasRebuildRegistry::QueueForGraphicRebuild(Ref<ICanvasRebuildable> element)
{
    TryQueueForGraphicRebuild(element);
}

bool CanvasRebuildRegistry::TryQueueForGraphicRebuild(Ref<ICanvasRebuildable> element)
{
    return GetInstance()->InternalTryQueueForGraphicRebuild(element);
}

void CanvasRebuildRegistry::DequeueFromRebuild(Ref<ICanvasRebuildable> element)
{
    Ref<CanvasRebuildRegistry> instance = GetInstance();
    instance->RemoveFromLayoutQueue(element);
    instance->RemoveFromGraphicQueue(element);
}

bool CanvasRebuildRegistry::IsLayoutRebuildRunning()
{
    return GetInstance()->layoutRebuildRunning;
}

bool CanvasRebuildRegistry::IsGraphicRebuildRunning()
{
    return GetInstance()->graphicRebuildRunning;
}

bool CanvasRebuildRegistry::InternalTryQueueForLayoutRebuild(const Ref<ICanvasRebuildable>& element)
{
    if (element.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("element"_s));
    return layoutQueue->AddIfAbsent(element);
}

bool CanvasRebuildRegistry::InternalTryQueueForGraphicRebuild(const Ref<ICanvasRebuildable>& element)
{
    if (element.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("element"_s));
    if (graphicRebuildRunning)
    {
        LogRefusedGraphicQueue(element);
        return false;
    }
    return graphicQueue->AddIfAbsent(element);
}

void CanvasRebuildRegistry::RemoveFromLayoutQueue(const Ref<ICanvasRebuildable>& element)
{
    if (layoutRebuildRunning)
    {
        LogRefusedRemoval(element);
        return;
    }
    element->LayoutRebuildDone();
    layoutQueue->Remove(element);
}

void CanvasRebuildRegistry::RemoveFromGraphicQueue(const Ref<ICanvasRebuildable>& element)
{
    if (graphicRebuildRunning)
    {
        LogRefusedRemoval(element);
        return;
    }
    element->GraphicRebuildDone();
    graphicQueue->Remove(element);
}

int32_t CanvasRebuildRegistry::CountAncestors(Ref<Transform> transform)
{
    if (transform.object() == nullptr)
        return 0;
    int32_t count = 0;
    for (Ref<Transform> parent = transform->get_parent(); parent.object() != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

bool CanvasRebuildRegistry::IsElementUsable(const Ref<ICanvasRebuildable>& element)
{
    System::Object* object = element.object();
    if (object == nullptr)
        return false;
    if (scriptrt::IsInstanceOf(object, QuellinEngine::Object::Class()))
        return QuellinEngine::Object::ScriptIsAlive(static_cast<QuellinEngine::Object*>(object));
    return true;
}

void CanvasRebuildRegistry::PurgeInvalidElements()
{
    for (int32_t i = layoutQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasRebuildable> element = layoutQueue->Get(i);
        if (element.object() == nullptr)
            layoutQueue->RemoveAt(i);
        else if (element->WasDestroyed())
        {
            layoutQueue->RemoveAt(i);
            element->LayoutRebuildDone();
        }
    }
    for (int32_t i = graphicQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasRebuildable> element = graphicQueue->Get(i);
        if (element.object() == nullptr)
            graphicQueue->RemoveAt(i);
        else if (element->WasDestroyed())
        {
            graphicQueue->RemoveAt(i);
            element->GraphicRebuildDone();
        }
    }
}

void CanvasRebuildRegistry::RunStages(Queue* queue, CanvasRebuildStage first, CanvasRebuildStage last)
{
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
    {
        // The count is read afresh: elements queued while the stage runs are reached in it.
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            Ref<ICanvasRebuildable> element = queue->Get(i);
            if (!IsElementUsable(element))
                continue;
            try
            {
                element->Rebuild(CanvasRebuildStage(stage));
            }
            catch (scriptrt::Catch<System::Exception> e)
            {
                Ref<Transform> context;
                try
                {
                    context = element->get_transform();
                }
                catch (scriptrt::Catch<System::Exception>)
                {
                }
                Debug::LogException(e.get(), context);
            }
        }
    }
}

void CanvasRebuildRegistry::RunRebuildPass()
{
    PurgeInvalidElements();

    layoutRebuildRunning = true;
    layoutQueue->SortBy([](const Ref<ICanvasRebuildable>& a, const Ref<ICanvasRebuildable>& b) {
        return CountAncestors(a->get_transform()) - CountAncestors(b->get_transform());
    });
    RunStages(layoutQueue.get(), CanvasRebuildStage::LayoutPrepare, CanvasRebuildStage::LayoutFinish);
    for (int32_t i = 0; i < layoutQueue->get_Count(); ++i)
        layoutQueue->Get(i)->LayoutRebuildDone();
    layoutQueue->Clear();
    layoutRebuildRunning = false;

    RectClipperRegistry::GetInstance()->ApplyAllClipping();

    graphicRebuildRunning = true;
    RunStages(graphicQueue.get(), CanvasRebuildStage::RenderPrepare, CanvasRebuildStage::RenderLate);
    for (int32_t i = 0; i < graphicQueue->get_Count(); ++i)
        graphicQueue->Get(i)->GraphicRebuildDone();
    graphicQueue->Clear();
    graphicRebuildRunning = false;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ICanvasRebuildable, "QuellinEngine.UI", SCRIPT_METHOD(Rebuild),
               SCRIPT_PROPERTY(transform), SCRIPT_METHOD(LayoutRebuildDone), SCRIPT_METHOD(GraphicRebuildDone),
               SCRIPT_METHOD(WasDestroyed));
SCRIPT_REFLECT(QuellinEngine::UI::CanvasRebuildRegistry, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_Instance),
               SCRIPT_PRIVATE_FIELD(layoutQueue), SCRIPT_PRIVATE_FIELD(graphicQueue),
               SCRIPT_PRIVATE_FIELD(layoutRebuildRunning), SCRIPT_PRIVATE_FIELD(graphicRebuildRunning),
               SCRIPT_METHOD(GetInstance), SCRIPT_METHOD(QueueForLayoutRebuild),
               SCRIPT_METHOD(TryQueueForLayoutRebuild), SCRIPT_METHOD(QueueForGraphicRebuild),
               SCRIPT_METHOD(TryQueueForGraphicRebuild), SCRIPT_METHOD(DequeueFromRebuild),
               SCRIPT_METHOD(IsLayoutRebuildRunning), SCRIPT_METHOD(IsGraphicRebuildRunning),
               SCRIPT_METHOD(RunRebuildPass));
