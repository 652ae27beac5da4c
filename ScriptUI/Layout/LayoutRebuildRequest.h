#pragma once
// QuellinEngine.UI.LayoutRebuildRequest: one deferred, de-duplicated rebuild of the layout chain
// that holds a rect transform. MarkForRebuild climbs through ancestors that carry an enabled
// group driver and queues the top one in the canvas rebuild registry; in LayoutMain the request
// measures the subtree horizontally (children first), arranges it (self drivers first, top
// down), then does the same vertically, so heights may depend on final widths.
//
//     LayoutRebuildRequest::MarkForRebuild(rectTransform);   // from any layout participant
//     LayoutRebuildRequest::RebuildNow(content);             // lay out at once, nothing queued
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine
{
class Component;
class RectTransform;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class LayoutRebuildRequest : public System::Object, public ICanvasRebuildable
{
    SCRIPT_CLASS(LayoutRebuildRequest, System::Object);

public:
    using Pool = RecyclePool<LayoutRebuildRequest>;
    struct Statics
    {
        Ref<Pool> requestPool;
    };
    static Statics& S();

    static void MarkForRebuild(Ref<RectTransform> rect);
    static void RebuildNow(Ref<RectTransform> root);
    static void MarkRootForRebuild(Ref<RectTransform> root);
    static void OnReapplyDrivenProperties(Ref<RectTransform> driven);
    // The pool, made on first use, which also subscribes to the reapply-driven-properties event.
    static Ref<Pool> GetRequestPool();

    void Bind(Ref<RectTransform> root);
    void Unbind();
    Ref<RectTransform> get_target() { return target; }

    // ICanvasRebuildable: acts in LayoutMain only.
    void Rebuild(CanvasRebuildStage executing) override;
    Ref<Transform> get_transform() override;
    void LayoutRebuildDone() override;
    void GraphicRebuildDone() override {}
    bool WasDestroyed() override;

    // Equal when bound to the same target object; the hash only speeds the test.
    bool Equals(Ref<System::Object> other) override;
    int32_t GetHashCode() override { return targetHash; }
    Ref<System::String> ToString() override;

private:
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;
    static bool IsValidGroup(const Ref<RectTransform>& rect, const Ref<ComponentList>& list);
    static bool IsValidDriver(const Ref<RectTransform>& rect, const Ref<ComponentList>& list);
    static void RemoveInactive(const Ref<ComponentList>& list);
    static void MeasurePass(const Ref<RectTransform>& rect, void (ILayoutSource::*measure)());
    static void ArrangePass(const Ref<RectTransform>& rect, void (ILayoutDriver::*arrange)());

    Ref<RectTransform> target;
    int32_t targetHash;
};
} // namespace QuellinEngine::UI
