// The canvas rebuild registry's pass: parents before children, elements queued during layout
// reached in the same stages, graphic adds refused during the graphic stages, destroyed elements
// purged with their done hook, clipping with empty queues, a throwing element logged and passed.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/RectClipperRegistry.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
std::vector<std::string> g_RebuildLog;

// A queued element that records what the registry does to it.
class RecordingElement : public System::Object, public QuellinEngine::UI::ICanvasRebuildable
{
    SCRIPT_CLASS(RecordingElement, System::Object);

public:
    Ref<QuellinEngine::Transform> target;
    bool throws;
    bool destroyed;
    intptr_t onRebuild; // a std::function<void(CanvasRebuildStage)>*, not owned

    std::string Name() { return target.object() ? target->get_name()->ToUTF8() : "?"; }
    void Rebuild(QuellinEngine::UI::CanvasRebuildStage stage) override
    {
        g_RebuildLog.push_back(Name() + ":" + std::to_string(int(stage)));
        if (onRebuild != 0)
            (*reinterpret_cast<std::function<void(QuellinEngine::UI::CanvasRebuildStage)>*>(onRebuild))(stage);
        if (throws)
            scriptrt::Throw(System::InvalidOperationException::New("broken element"_s));
    }
    Ref<QuellinEngine::Transform> get_transform() override { return target; }
    void LayoutRebuildDone() override { g_RebuildLog.push_back(Name() + ":layout done"); }
    void GraphicRebuildDone() override { g_RebuildLog.push_back(Name() + ":graphic done"); }
    bool WasDestroyed() override { return destroyed; }
};

class CountingClipperInPass : public System::Object, public QuellinEngine::UI::IRectClipper
{
    SCRIPT_CLASS(CountingClipperInPass, System::Object);

public:
    void ApplyClipping() override { g_RebuildLog.push_back("clip"); }
};
} // namespace UITests

SCRIPT_REFLECT(UITests::RecordingElement, "UITests", SCRIPT_FIELD(target), SCRIPT_FIELD(throws),
               SCRIPT_FIELD(destroyed), SCRIPT_FIELD(onRebuild),
               SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable));
SCRIPT_REFLECT(UITests::CountingClipperInPass, "UITests", SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRectClipper));

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using Registry = CanvasRebuildRegistry;

class CanvasRebuildRegistryTest : public UIWorldTest
{
protected:
    void SetUp() override
    {
        UIWorldTest::SetUp();
        Registry::GetInstance();
        Canvas::ForceUpdateCanvases(); // an empty pass: queues left by other tests are gone
        g_RebuildLog.clear();
    }
    Ref<RecordingElement> Element(const char* name, Ref<Transform> parent = nullptr)
    {
        Ref<RecordingElement> e = scriptrt::Make<RecordingElement>();
        e->target = MakeRect(name, parent);
        return e;
    }
    static std::string Log()
    {
        std::string out;
        for (const std::string& s : g_RebuildLog)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }
};

TEST_F(CanvasRebuildRegistryTest, ParentsBeforeChildrenAndOneRebuildPerStage)
{
    Ref<RecordingElement> root = Element("root");
    Ref<RecordingElement> child = Element("child", root->target);
    Ref<RecordingElement> grandchild = Element("grand", child->target);
    Registry::QueueForLayoutRebuild(grandchild);
    Registry::QueueForLayoutRebuild(child);
    EXPECT_TRUE(Registry::TryQueueForLayoutRebuild(root));
    EXPECT_FALSE(Registry::TryQueueForLayoutRebuild(root));
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Log(), "root:0 child:0 grand:0 root:1 child:1 grand:1 root:2 child:2 grand:2 "
                     "root:layout done child:layout done grand:layout done");
    g_RebuildLog.clear();
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Log(), ""); // the queue is empty after the pass
}

TEST_F(CanvasRebuildRegistryTest, LayoutQueuedDuringLayoutAndGraphicQueuedDuringGraphicStages)
{
    Ref<RecordingElement> first = Element("first"), late = Element("late"), graphic = Element("graphic");
    Ref<RecordingElement> refused = Element("refused");
    std::function<void(CanvasRebuildStage)> queueLate = [&](CanvasRebuildStage stage) {
        if (stage == CanvasRebuildStage::LayoutPrepare)
            Registry::QueueForLayoutRebuild(late);
        if (stage == CanvasRebuildStage::LayoutMain)
            Registry::QueueForGraphicRebuild(graphic); // accepted: graphic stages not running yet
    };
    first->onRebuild = reinterpret_cast<intptr_t>(&queueLate);
    std::function<void(CanvasRebuildStage)> queueRefused = [&](CanvasRebuildStage stage) {
        if (stage == CanvasRebuildStage::RenderPrepare)
        {
            EXPECT_FALSE(Registry::TryQueueForGraphicRebuild(refused));
        }
    };
    graphic->onRebuild = reinterpret_cast<intptr_t>(&queueRefused);
    Registry::QueueForLayoutRebuild(first);
    LogRecorder log;
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Log(), "first:0 late:0 first:1 late:1 first:2 late:2 first:layout done late:layout done "
                     "graphic:3 graphic:4 graphic:graphic done");
    EXPECT_EQ(log.Count(kLogTypeError, "refused"), 1u);
    g_RebuildLog.clear();
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Log(), ""); // the refused element was not queued for later either
}

TEST_F(CanvasRebuildRegistryTest, DestroyedElementsArePurgedWithTheirDoneHook)
{
    Ref<RecordingElement> gone = Element("gone"), alive = Element("alive");
    Registry::QueueForLayoutRebuild(gone);
    Registry::QueueForGraphicRebuild(gone);
    Registry::QueueForGraphicRebuild(alive);
    gone->destroyed = true;
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Log(), "gone:layout done gone:graphic done alive:3 alive:4 alive:graphic done");
}

TEST_F(CanvasRebuildRegistryTest, EmptyPassStillClipsAndDequeueCallsBothHooks)
{
    Ref<CountingClipperInPass> clipper = scriptrt::Make<CountingClipperInPass>();
    RectClipperRegistry::AddClipper(clipper);
    Canvas::ForceUpdateCanvases();
    RectClipperRegistry::RemoveClipper(clipper);
    EXPECT_EQ(Log(), "clip");

    g_RebuildLog.clear();
    Ref<RecordingElement> loose = Element("loose");
    Registry::DequeueFromRebuild(loose);
    EXPECT_EQ(Log(), "loose:layout done loose:graphic done");
}

TEST_F(CanvasRebuildRegistryTest, RemovalDuringItsStagesIsRefusedAndTheElementStays)
{
    Ref<RecordingElement> a = Element("a");
    LogRecorder log;
    std::function<void(CanvasRebuildStage)> dequeueSelf = [&](CanvasRebuildStage stage) {
        if (stage == CanvasRebuildStage::LayoutPrepare)
            Registry::DequeueFromRebuild(a); // layout half refused; graphic half runs its hook
    };
    a->onRebuild = reinterpret_cast<intptr_t>(&dequeueSelf);
    Registry::QueueForLayoutRebuild(a);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(log.Count(kLogTypeError, "refused"), 1u);
    EXPECT_EQ(Log(), "a:0 a:graphic done a:1 a:2 a:layout done");
}

TEST_F(CanvasRebuildRegistryTest, AThrowingElementIsLoggedWithItsTransformAndThePassGoesOn)
{
    Ref<RecordingElement> bad = Element("bad"), good = Element("good");
    bad->throws = true;
    Registry::QueueForLayoutRebuild(bad);
    Registry::QueueForLayoutRebuild(good);
    LogRecorder log;
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(log.Count(kLogTypeException, "broken element"), 3u);
    for (const char* stage : {"bad:0", "bad:1", "bad:2", "good:0", "good:1", "good:2", "bad:layout done"})
        EXPECT_NE(std::find(g_RebuildLog.begin(), g_RebuildLog.end(), stage), g_RebuildLog.end()) << stage;
}
} // namespace
} // namespace UITests
