// Stencil masks and rect masks: the cache entries graphics and masks receive at each depth, a
// graphic's own mask, maskable off, the depth limit, disabled mask graphics, sort roots, shared
// copies and their lifetime; rect mask clipping, nesting, sort roots, culling and its event.
#include <gtest/gtest.h>

#include "ScriptAPI/Material.h"
#include "ScriptUI/Core/Mask.h"
#include "ScriptUI/Core/RectMask2D.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

Ref<StencilMaterialEntry> EntryOf(const Ref<Material>& copy)
{
    Ref<StencilMaterialCache::EntryList> entries = StencilMaterialCache::get_entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->customMaterial.object() == copy.object())
            return entries->get_Item(i);
    return nullptr;
}

class MaskTest : public GraphicWorldTest
{
protected:
    void SetUp() override
    {
        GraphicWorldTest::SetUp();
        base = StencilReadyMaterial();
    }
    template<class T>
    Ref<T> Drawn(const char* name, Ref<Transform> parent)
    {
        Ref<T> g = Add<T>(name, parent, 200, 200);
        g->set_material(base);
        return g;
    }
    Ref<Material> base;
    // A mask graphic under `parent`.
    Ref<Mask> MaskAt(const char* name, Ref<Transform> parent)
    {
        Ref<TestClippable> graphic = Drawn<TestClippable>(name, parent);
        return graphic->get_gameObject()->AddComponent<Mask>();
    }
    // `depth` nested masks under the canvas; the innermost one's transform.
    Ref<Transform> Nest(Ref<Transform> under, int depth)
    {
        for (int i = 0; i < depth; ++i)
            under = MaskAt(("Mask" + std::to_string(i)).c_str(), under)->get_transform();
        return under;
    }
};

class ClippableGraphicTest : public MaskTest
{
};
class StencilMaterialCacheTest : public MaskTest
{
};

TEST_F(ClippableGraphicTest, MaskedGraphicEntriesByDepth)
{
    Ref<Canvas> canvas = MakeCanvas();
    struct Case
    {
        int depth;
        int32_t reference;
    };
    for (const Case& c : {Case{1, 1}, Case{3, 7}})
    {
        Ref<Transform> inner = Nest(canvas->get_transform(), c.depth);
        Ref<TestClippable> g = Drawn<TestClippable>("Masked", inner);
        Ref<Material> rendered = g->get_renderMaterial();
        Ref<StencilMaterialEntry> e = EntryOf(rendered);
        ASSERT_NE(e.object(), nullptr) << c.depth;
        EXPECT_EQ(e->stencilId, c.reference);
        EXPECT_EQ(e->operation, 0);
        EXPECT_EQ(e->compareFunction, 3);
        EXPECT_EQ(e->colorMask, 15);
        EXPECT_EQ(e->readMask, c.reference);
        EXPECT_EQ(e->writeMask, 0);
        EXPECT_FALSE(e->useAlphaClip);
        EXPECT_EQ(e->baseMaterial, base);
        EXPECT_EQ(int32_t(rendered->GetFloat("_StencilRef"_s)), c.reference);
        EXPECT_EQ(g->get_stencilLevel(), c.depth);
        Object::DestroyImmediate(canvas->get_transform()->GetChild(0)->get_gameObject());
    }
}

TEST_F(MaskTest, MaskGraphicsWriteTheirBitAndPopIt)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Mask> outer = MaskAt("Outer", canvas->get_transform());
    Ref<Mask> inner = MaskAt("Inner", outer->get_transform());
    inner->set_showMaskGraphic(false);
    Pass();
    struct Case
    {
        Ref<Material> material;
        int32_t ref, op, compare, color, read, write;
    };
    const Case cases[] = {
        {outer->get_maskMaterial(), 1, 2, 8, 15, 255, 255},
        {outer->get_unmaskMaterial(), 1, 1, 8, 0, 255, 255},
        {inner->get_maskMaterial(), 3, 2, 3, 0, 1, 3},
        {inner->get_unmaskMaterial(), 1, 2, 3, 0, 1, 3},
    };
    for (const Case& c : cases)
    {
        Ref<StencilMaterialEntry> e = EntryOf(c.material);
        ASSERT_NE(e.object(), nullptr);
        EXPECT_EQ(e->stencilId, c.ref);
        EXPECT_EQ(e->operation, c.op);
        EXPECT_EQ(e->compareFunction, c.compare);
        EXPECT_EQ(e->colorMask, c.color);
        EXPECT_EQ(e->readMask, c.read);
        EXPECT_EQ(e->writeMask, c.write);
        EXPECT_TRUE(e->useAlphaClip);
    }
    EXPECT_TRUE(NativeState(inner->get_graphic()->get_canvasRenderer()).popInstruction);
    EXPECT_EQ(NativeState(inner->get_graphic()->get_canvasRenderer()).popMaterialCount, 1);

    // The inner mask graphic's own ModifyMaterial leaves the work to its mask.
    Ref<ClippableGraphic> innerGraphic = scriptrt::Cast<ClippableGraphic>(inner->get_graphic());
    EXPECT_EQ(innerGraphic->ModifyMaterial(base), base);
    inner->set_enabled(false);
    EXPECT_FALSE(NativeState(innerGraphic->get_canvasRenderer()).popInstruction);
    Ref<StencilMaterialEntry> masked = EntryOf(innerGraphic->get_renderMaterial());
    ASSERT_NE(masked.object(), nullptr) << "its own mask disabled: masked by the outer one";
    EXPECT_EQ(masked->stencilId, 1);
}

TEST_F(ClippableGraphicTest, MaskableOffDisabledMaskGraphicAndSortRoots)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Transform> two = Nest(canvas->get_transform(), 2);
    Ref<TestClippable> loose = Drawn<TestClippable>("Loose", two);
    loose->set_maskable(false);
    EXPECT_EQ(loose->get_renderMaterial(), base);

    Ref<TestClippable> counted = Drawn<TestClippable>("Counted", two);
    EXPECT_EQ(MaskHierarchy::CountStencilDepth(counted->get_transform(), canvas->get_transform()), 2);
    two->GetComponent<Graphic>()->set_enabled(false);
    EXPECT_EQ(MaskHierarchy::CountStencilDepth(counted->get_transform(), canvas->get_transform()), 1)
        << "a mask whose graphic is disabled does not count";

    Ref<RectTransform> sorted = MakeRect("Sorted", canvas->get_transform());
    Ref<Canvas> sortCanvas = sorted->get_gameObject()->AddComponent<Canvas>();
    sortCanvas->set_overrideSorting(true);
    Ref<Transform> inside = Nest(Nest(sorted, 0), 1);
    Ref<RectTransform> deeper = MakeRect("Deeper", Nest(canvas->get_transform(), 1));
    deeper->SetParent(inside, false);
    Ref<TestClippable> g = Drawn<TestClippable>("G", deeper);
    EXPECT_EQ(MaskHierarchy::FindSortRootCanvas(g->get_transform()), sorted);
    EXPECT_EQ(g->get_stencilLevel(), 0);
    g->RefreshMasking();
    g->get_renderMaterial();
    EXPECT_EQ(g->get_stencilLevel(), 1) << "counted from the override-sorting canvas";
    EXPECT_EQ(MaskHierarchy::FindSortRootCanvas(canvas->get_transform()), canvas->get_transform());
    Ref<RectTransform> orphan = MakeRect("Orphan");
    EXPECT_EQ(MaskHierarchy::FindSortRootCanvas(orphan).object(), nullptr);
}

TEST_F(MaskTest, NineNestedMasksLogOneErrorAndTheNinthUsesItsBaseMaterial)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Transform> eight = Nest(canvas->get_transform(), 8);
    LogRecorder log;
    Ref<Mask> ninth = MaskAt("Ninth", eight);
    EXPECT_EQ(ninth->ModifyMaterial(base), base);
    EXPECT_EQ(log.Count(kLogTypeError, "Ninth"), 1u);
    Ref<TestClippable> child = Drawn<TestClippable>("Child", ninth->get_transform());
    Ref<StencilMaterialEntry> e = EntryOf(child->get_renderMaterial());
    ASSERT_NE(e.object(), nullptr);
    EXPECT_EQ(e->readMask, 511) << "its children test nine bits";
}

TEST_F(StencilMaterialCacheTest, SharesCopiesAndDestroysThemWithTheLastReference)
{
    base->set_name("Base"_s);
    Ref<Material> a =
        StencilMaterialCache::Add(base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 0);
    Ref<Material> b =
        StencilMaterialCache::Add(base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 0);
    EXPECT_EQ(a.object(), b.object());
    EXPECT_NE(a.object(), base.object());
    EXPECT_EQ(EntryOf(a)->count, 2);
    EXPECT_EQ(UIObjectUtility::GetHideFlags(a), 61);
    EXPECT_NE(a->get_name()->ToUTF8().find("Base"), std::string::npos);
    Ref<Material> other =
        StencilMaterialCache::Add(base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::None, 1, 0);
    EXPECT_NE(other.object(), a.object()) << "another colour mask, another copy";
    StencilMaterialCache::Remove(a);
    EXPECT_EQ(EntryOf(a)->count, 1);
    StencilMaterialCache::Remove(b);
    EXPECT_EQ(EntryOf(a).object(), nullptr);
    world.Frame();
    EXPECT_FALSE(Object::op_Implicit(a)) << "destroyed with its last reference (at the end of the frame)";
    StencilMaterialCache::Remove(other);

    EXPECT_EQ(StencilMaterialCache::Add(base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All), base);
    StencilMaterialCache::Remove(base); // not a copy: harmless
    EXPECT_EQ(
        StencilMaterialCache::Add(nullptr, 3, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All).object(),
        nullptr);
    Object::DestroyImmediate(base);
    EXPECT_FALSE(Object::op_Implicit(
        StencilMaterialCache::Add(base, 3, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All)));
}

// Counted in globals: the listeners also hear the un-culling when the scene is torn down.
int g_Culls, g_AChanges, g_StillChanges;
std::vector<bool> g_Flags;

class RectMask2DTest : public GraphicWorldTest
{
protected:
    Ref<RectMask2D> MaskAt(const char* name, Ref<Transform> parent, float w, float h, Vector2 position = {})
    {
        Ref<RectTransform> rect = MakeRect(name, parent, w, h);
        rect->set_anchoredPosition(position);
        return rect->get_gameObject()->AddComponent<RectMask2D>();
    }
};

TEST_F(RectMask2DTest, NestedMasksClipToTheirIntersectionAndCullOutside)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> outer = MaskAt("Outer", canvas->get_transform(), 200, 100);
    Ref<RectMask2D> inner = MaskAt("Inner", outer->get_transform(), 100, 200, Vector2{50, 0});
    Ref<TestClippable> g = Add<TestClippable>("G", inner->get_transform(), 20, 20);
    g_Culls = 0;
    g_Flags.clear();
    g->get_cullStateChanged()->AddListener(Ref<Events::EventAction1<bool>>(scriptrt::Lambda([](bool c) {
        ++g_Culls;
        g_Flags.push_back(c);
    })));
    EXPECT_EQ(g->get_parentRectMask(), inner);
    Pass();
    EXPECT_TRUE(inner->get_pushedClipValid());
    const Rect clip = inner->get_pushedClipRect();
    EXPECT_EQ(clip, Rect(0, -50, 100, 100)) << "outer (-100, -50, 200, 100) with inner (0, -100, 100, 200)";
    EXPECT_EQ(g_Culls, 0);

    // Moved wholly outside the intersection: culled once.
    g->get_rectTransform()->set_anchoredPosition(Vector2{0, 80});
    Pass();
    EXPECT_TRUE(NativeState(g->get_canvasRenderer()).cull);
    Pass();
    EXPECT_EQ(g_Culls, 1);
    g->get_rectTransform()->set_anchoredPosition(Vector2{0, 0});
    Pass();
    EXPECT_EQ(g_Flags, (std::vector<bool>{true, false}));

    // Apart: nothing valid is left.
    inner->get_rectTransform()->set_anchoredPosition(Vector2{400, 0});
    Pass();
    EXPECT_FALSE(inner->get_pushedClipValid());
    EXPECT_TRUE(NativeState(g->get_canvasRenderer()).cull);

    // Disabling the inner mask hands the graphic to the outer one.
    inner->set_enabled(false);
    EXPECT_EQ(g->get_parentRectMask(), outer);
    EXPECT_FALSE(NativeState(g->get_canvasRenderer()).cull);
    EXPECT_EQ(inner->get_clipTargetCount(), 0);
}

TEST_F(RectMask2DTest, OwnObjectSortRootsAndNoCanvas)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> outer = MaskAt("Outer", canvas->get_transform(), 200, 100);
    Ref<TestClippable> self = Add<TestClippable>("Self", outer->get_transform(), 20, 20);
    self->get_gameObject()->AddComponent<RectMask2D>();
    self->RefreshClipping();
    EXPECT_EQ(self->get_parentRectMask(), outer) << "a rect mask on the graphic's own object is skipped";

    Ref<RectTransform> sorted = MakeRect("Sorted", outer->get_transform(), 150, 150);
    sorted->get_gameObject()->AddComponent<Canvas>()->set_overrideSorting(true);
    Ref<TestClippable> cut = Add<TestClippable>("Cut", sorted);
    cut->RefreshClipping();
    EXPECT_EQ(cut->get_parentRectMask().object(), nullptr) << "the override-sorting canvas cuts the outer mask off";
    Ref<RectMask2D> under = MaskAt("Under", sorted, 50, 50);
    Ref<TestClippable> clipped = Add<TestClippable>("Clipped", under->get_transform());
    EXPECT_EQ(clipped->get_parentRectMask(), under);
    Pass();
    EXPECT_EQ(under->get_pushedClipRect(), Rect(-25, -25, 50, 50)) << "only its own rectangle";

    Ref<RectMask2D> lonely = MaskAt("Lonely", nullptr, 100, 100);
    Ref<TestClippable> orphan = Add<TestClippable>("Orphan", lonely->get_transform());
    EXPECT_EQ(lonely->get_canvasSpaceRect(), Rect(0, 0, 0, 0));
    lonely->ApplyClipping();
    EXPECT_FALSE(lonely->get_pushedClipValid());
    orphan->get_rectTransform()->set_anchoredPosition(Vector2{5, 5}); // culling is re-tested once moved
    lonely->ApplyClipping();
    EXPECT_TRUE(NativeState(orphan->get_canvasRenderer()).cull) << "no canvas: every target culled";
}

TEST_F(RectMask2DTest, MovingContentRecullsOnlyMovedRenderers)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> view = MaskAt("View", canvas->get_transform(), 100, 100);
    Ref<RectTransform> content = MakeRect("Content", view->get_transform(), 100, 100);
    Ref<TestClippable> a = Add<TestClippable>("A", content, 20, 20);
    Ref<TestClippable> still = Add<TestClippable>("Still", view->get_transform(), 20, 20);
    g_AChanges = g_StillChanges = 0;
    a->get_cullStateChanged()->AddListener(
        Ref<Events::EventAction1<bool>>(scriptrt::Lambda([](bool) { ++g_AChanges; })));
    still->get_cullStateChanged()->AddListener(
        Ref<Events::EventAction1<bool>>(scriptrt::Lambda([](bool) { ++g_StillChanges; })));
    Pass();
    Pass();
    const Rect before = view->get_pushedClipRect();
    content->set_anchoredPosition(Vector2{0, 300});
    Pass();
    EXPECT_TRUE(a->get_canvasRenderer()->get_cull());
    EXPECT_FALSE(still->get_canvasRenderer()->get_cull());
    EXPECT_EQ(view->get_pushedClipRect(), before) << "the mask itself did not move";
    Pass();
    EXPECT_EQ(g_AChanges, 1);
    EXPECT_EQ(g_StillChanges, 0);
}
} // namespace
} // namespace UITests

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

TEST_F(MaskTest, DestroyedMaskGraphicMasksNothing)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Mask> mask = MaskAt("Mask", canvas->get_transform());
    Ref<TestClippable> child = Drawn<TestClippable>("Child", mask->get_transform());
    ASSERT_NE(EntryOf(child->get_renderMaterial()).object(), nullptr);
    Object::DestroyImmediate(mask->get_graphic());
    EXPECT_FALSE(mask->IsMaskingActive());
    EXPECT_EQ(mask->ModifyMaterial(base), base);
    child->RefreshMasking();
    EXPECT_EQ(child->get_renderMaterial(), base);
    Pass(); // the rebuild pass with the graphic gone: no crash
}
} // namespace
} // namespace UITests

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

TEST_F(StencilMaterialCacheTest, MaterialWithoutAStencilPropertyIsWarnedAboutAndUsedUnchanged)
{
    if (Canvas::GetDefaultCanvasMaterial()->HasProperty("_StencilWriteMask"_s))
        GTEST_SKIP() << "the canvas material's shader carries the stencil settings here";
    Ref<Material> partial = Material::New(Canvas::GetDefaultCanvasMaterial());
    partial->set_name("Partial"_s);
    for (const char* property : {"_StencilRef", "_StencilPassOp", "_StencilCompare", "_StencilReadMask"})
        partial->SetFloat(System::String::FromUTF8(property), 0);
    const int32_t entries = StencilMaterialCache::get_entries()->get_Count();
    LogRecorder log;
    EXPECT_EQ(StencilMaterialCache::Add(partial, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All),
              partial);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Partial"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "_StencilWriteMask"), 1u) << "the first missing property is named";
    EXPECT_EQ(StencilMaterialCache::get_entries()->get_Count(), entries) << "no copy made";
}
} // namespace
} // namespace UITests
