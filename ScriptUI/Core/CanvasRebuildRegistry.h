#pragma once
// QuellinEngine.UI.CanvasRebuildRegistry: where UI elements ask to be rebuilt. Once per frame,
// on the canvases' will-render event (subscribed on first use), one pass purges dead entries,
// lays out the layout queue in three stages with parents before children, applies every rect
// clipper, then runs the graphic queue's two stages, so graphics always see final rect sizes.
//
//     CanvasRebuildRegistry::QueueForLayoutRebuild(request);      // accepted also during layout
//     if (!CanvasRebuildRegistry::IsLayoutRebuildRunning()) ...
//     CanvasRebuildRegistry::QueueForGraphicRebuild(graphic);     // refused, logged, during graphics
#include <cstdint>

#include "ScriptUI/Core/OrderedHashList.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class Transform;
}

namespace QuellinEngine::UI
{
enum class CanvasRebuildStage : int32_t
{
    LayoutPrepare = 0,
    LayoutMain = 1,
    LayoutFinish = 2,
    RenderPrepare = 3,
    RenderLate = 4,
};
SCRIPT_ENUM(CanvasRebuildStage, "QuellinEngine.UI", LayoutPrepare, LayoutMain, LayoutFinish, RenderPrepare, RenderLate);

class ICanvasRebuildable : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ICanvasRebuildable);

public:
    virtual void Rebuild(CanvasRebuildStage executing) = 0;
    virtual Ref<Transform> get_transform() = 0;
    virtual void LayoutRebuildDone() = 0;
    virtual void GraphicRebuildDone() = 0;
    virtual bool WasDestroyed() = 0;
};

class CanvasRebuildRegistry : public System::Object
{
    SCRIPT_CLASS(CanvasRebuildRegistry, System::Object);

public:
    using Queue = OrderedHashList<Ref<ICanvasRebuildable>>;
    struct Statics
    {
        Ref<CanvasRebuildRegistry> s_Instance;
    };
    static Statics& S();

    static Ref<CanvasRebuildRegistry> GetInstance();

    static void QueueForLayoutRebuild(Ref<ICanvasRebuildable> element);
    static bool TryQueueForLayoutRebuild(Ref<ICanvasRebuildable> element);
    static void QueueForGraphicRebuild(Ref<ICanvasRebuildable> element);
    static bool TryQueueForGraphicRebuild(Ref<ICanvasRebuildable> element);
    static void DequeueFromRebuild(Ref<ICanvasRebuildable> element);
    static bool IsLayoutRebuildRunning();
    static bool IsGraphicRebuildRunning();

    // The per-frame pass; the will-render event calls it, also with both queues empty.
    void RunRebuildPass();

    // Parents from the transform up to the root; 0 for none.
    static int32_t CountAncestors(Ref<Transform> transform);
    // False for none and for an engine object whose native object has gone.
    static bool IsElementUsable(const Ref<ICanvasRebuildable>& element);

    void ctor();

private:
    bool InternalTryQueueForLayoutRebuild(const Ref<ICanvasRebuildable>& element);
    bool InternalTryQueueForGraphicRebuild(const Ref<ICanvasRebuildable>& element);
    void RemoveFromLayoutQueue(const Ref<ICanvasRebuildable>& element);
    void RemoveFromGraphicQueue(const Ref<ICanvasRebuildable>& element);
    void PurgeInvalidElements();
    void RunStages(Queue* queue, CanvasRebuildStage first, CanvasRebuildStage last);

    Ref<Queue> layoutQueue;
    Ref<Queue> graphicQueue;
    bool layoutRebuildRunning;
    bool graphicRebuildRunning;
};
} // namespace QuellinEngine::UI
