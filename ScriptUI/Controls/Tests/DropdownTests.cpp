#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptAPI/Canvas.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using QuellinEngine::EventSystems::NavigationDirection;

namespace
{
std::vector<int32_t> g_Values;

class DropdownTest : public ControlWorldTest
{
protected:
    void SetUp() override
    {
        ControlWorldTest::SetUp();
        g_Values.clear();
    }

    // A drop-down of 160 × 30 with a caption and a template below it: a content strip at the
    // template's top holding one 20-high item toggle with a label.
    Ref<Dropdown> Make(Ref<Transform> parent, bool withToggle = true)
    {
        Ref<RecordingGraphic> graphic = Add<RecordingGraphic>("Quality", parent, 160, 30);
        Ref<Dropdown> dropdown = graphic->get_gameObject()->AddComponent<Dropdown>();
        caption = Add<Text>("Label", dropdown->get_transform(), 100, 20);
        dropdown->set_captionLabel(caption);

        Ref<RectTransform> list = MakeRect("Template", dropdown->get_transform(), 0, 150);
        list->set_anchorMin(Vector2(0, 0));
        list->set_anchorMax(Vector2(1, 0));
        list->set_pivot(Vector2(0.5f, 1));
        Ref<RectTransform> content = MakeRect("Content", list, 0, 28);
        content->set_anchorMin(Vector2(0, 1));
        content->set_anchorMax(Vector2(1, 1));
        content->set_pivot(Vector2(0.5f, 1));
        Ref<RectTransform> item = MakeRect("Item", content, 0, 20);
        item->set_anchorMin(Vector2(0, 0.5f));
        item->set_anchorMax(Vector2(1, 0.5f));
        if (withToggle)
        {
            item->get_gameObject()->AddComponent<Toggle>();
            Ref<Text> label = Add<Text>("Item Label", item, 100, 20);
            dropdown->set_itemLabel(label);
        }
        dropdown->set_listTemplate(list);
        Ref<OptionEntryList::EntryList> options = OptionEntryList::EntryList::New();
        for (const char* text : {"Low", "Medium", "High"})
            options->Add(OptionEntry::New(System::String::FromUTF8(text)));
        dropdown->set_options(options);
        dropdown->get_onValueChanged()->AddListener(scriptrt::Lambda([](int32_t v) { g_Values.push_back(v); }));
        return dropdown;
    }
    Ref<Toggle> ItemToggle(const Ref<Dropdown>& d, int32_t k) { return d->get_listItems()->get_Item(k)->get_toggle(); }

    Ref<Text> caption;
};
} // namespace

TEST_F(DropdownTest, ValueClampsAndRaises)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->set_value(0); // the stored index already
    EXPECT_TRUE(g_Values.empty());
    d->set_value(7);
    EXPECT_EQ(d->get_value(), 2);
    EXPECT_EQ(caption->get_text()->ToUTF8(), "High");
    d->set_value(7); // 7 is not the stored 2: clamped to 2 and raised again
    d->set_value(-3);
    EXPECT_EQ(g_Values, (std::vector<int32_t>{2, 2, 0}));

    d->set_value(1);
    d->RemoveAllOptions();
    EXPECT_EQ(d->get_value(), 1);
    EXPECT_EQ(caption->get_text()->ToUTF8(), "");
    g_Values.clear();
    d->set_value(0); // no options: nothing
    EXPECT_TRUE(g_Values.empty());

    // A caption icon shows only an option's image.
    Ref<Image> icon = Add<Image>("Icon", d->get_transform(), 20, 20);
    d->set_captionIcon(icon);
    EXPECT_FALSE(icon->get_enabled());
    Ref<Dropdown::TextList> texts = Dropdown::TextList::New();
    texts->Add("Text only"_s);
    d->AppendOptions(texts);
    EXPECT_FALSE(icon->get_enabled());
    Ref<Dropdown::SpriteList> sprites = Dropdown::SpriteList::New();
    sprites->Add(MakeSprite({}));
    d->AppendOptions(sprites);
    d->set_value(1);
    EXPECT_TRUE(icon->get_enabled());
}

TEST_F(DropdownTest, OpenBuildsTheListItemsBlockerAndNavigation)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->set_value(1);
    d->ReceivePointerClick(Pointer(EventSystems::PointerButton::Right)); // any button opens
    ASSERT_TRUE(d->get_isListOpen());
    Ref<GameObject> list = d->get_listObject();
    EXPECT_EQ(list->get_name()->ToUTF8(), "Dropdown List");
    EXPECT_EQ(list->GetComponent<Canvas>()->get_sortingOrder(), 30000);
    Ref<GameObject> blocker = d->get_blocker();
    ASSERT_TRUE(EventSystems::Alive(blocker));
    EXPECT_EQ(blocker->get_name()->ToUTF8(), "Blocker");
    EXPECT_EQ(blocker->get_transform()->get_parent().get(), canvasTransform.get());
    EXPECT_EQ(blocker->GetComponent<Canvas>()->get_sortingOrder(), 29999);
    EXPECT_TRUE(EventSystems::Alive(blocker->GetComponent<Button>()));

    ASSERT_EQ(d->get_listItems()->get_Count(), 3);
    // Offsets 4 and -4 around 20-high items: 4 + 2h, + h and + 0, each plus h × 0.5.
    const float expected[] = {54, 34, 14};
    const char* names[] = {"Item 0: Low", "Item 1: Medium", "Item 2: High"};
    for (int32_t k = 0; k < 3; ++k)
    {
        Ref<DropdownListItem> item = d->get_listItems()->get_Item(k);
        EXPECT_FLOAT_EQ(item->get_rectTransform()->get_anchoredPosition().y, expected[k]) << k;
        EXPECT_EQ(item->get_gameObject()->get_name()->ToUTF8(), names[k]);
        EXPECT_EQ(item->get_text()->get_text()->ToUTF8(), std::string(names[k]).substr(8));
        EXPECT_EQ(item->get_toggle()->get_isOn(), k == 1);
    }
    Ref<RectTransform> content = scriptrt::As<RectTransform>(ItemToggle(d, 0)->get_transform()->get_parent());
    EXPECT_FLOAT_EQ(content->get_sizeDelta().y, 68);
    // The list shrinks to its content.
    EXPECT_FLOAT_EQ(scriptrt::As<RectTransform>(list->get_transform())->get_rect().get_height(), 68);
    EXPECT_EQ(Selected().get(), ItemToggle(d, 1)->get_gameObject().get());

    // Up and down walk the chained explicit navigation.
    ItemToggle(d, 1)->ReceiveMove(Move(NavigationDirection::Down));
    EXPECT_EQ(Selected().get(), ItemToggle(d, 2)->get_gameObject().get());
    ItemToggle(d, 2)->ReceiveMove(Move(NavigationDirection::Down));
    EXPECT_EQ(Selected().get(), ItemToggle(d, 2)->get_gameObject().get());
    ItemToggle(d, 2)->ReceiveMove(Move(NavigationDirection::Up));
    ItemToggle(d, 1)->ReceiveMove(Move(NavigationDirection::Up));
    EXPECT_EQ(Selected().get(), ItemToggle(d, 0)->get_gameObject().get());
    // The template stays hidden, and a second open does nothing.
    EXPECT_FALSE(d->get_listTemplate()->get_gameObject()->get_activeSelf());
    d->OpenList();
    EXPECT_EQ(d->get_listObject().get(), list.get());
}

// An open list draws above every later sibling of its drop-down (the next drop-down's caption
// among them) and takes their clicks: it sorts as a canvas of its own above the page's canvas,
// with a raycaster of its own, whether the page was built shown or hidden.
TEST_F(DropdownTest, TheOpenListSortsAboveTheNextDropdownOnACanvasOfItsOwn)
{
    for (bool builtHidden : {false, true})
    {
        SCOPED_TRACE(builtHidden ? "page built hidden" : "page built shown");
        Ref<RectTransform> page = MakeRect("Page", canvasTransform, 400, 300);
        if (builtHidden)
            page->get_gameObject()->SetActive(false);
        Ref<Dropdown> first = Make(page);
        Ref<Dropdown> next = Make(page);
        scriptrt::As<RectTransform>(next->get_transform())->set_anchoredPosition(Vector2(0, -40));
        page->get_gameObject()->SetActive(true);
        first->OpenList();
        ASSERT_TRUE(first->get_isListOpen());
        Ref<GameObject> list = first->get_listObject();
        Ref<Canvas> listCanvas = list->GetComponent<Canvas>();
        Ref<Canvas> pageCanvas = canvasTransform->GetComponent<Canvas>();
        ASSERT_TRUE(EventSystems::Alive(listCanvas));
        EXPECT_FALSE(listCanvas->get_isRootCanvas());
        EXPECT_EQ(listCanvas->get_rootCanvas().get(), pageCanvas.get());
        EXPECT_TRUE(listCanvas->get_overrideSorting());
        EXPECT_GT(listCanvas->get_sortingOrder(), pageCanvas->get_sortingOrder());
        EXPECT_GT(listCanvas->get_renderOrder(), pageCanvas->get_renderOrder()) << "drawn after the page";
        EXPECT_TRUE(EventSystems::Alive(list->GetComponent<GraphicRaycaster>()));
        first->CloseList();
        QuellinEngine::Object::DestroyImmediate(page->get_gameObject());
    }
}

// A drop-down made from saved data (its caption's text as saved, here none) shows its stored
// value's option as it wakes: setting the value it already has changes nothing, so the options
// window's drop-downs left at their first option showed an empty caption.
TEST_F(DropdownTest, AWokenDropdownShowsItsStoredValuesOption)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->set_value(2);
    caption->set_text(""_s); // as a prefab saved with an empty caption brings it
    Ref<GameObject> copy = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(d->get_gameObject()));
    Ref<Dropdown> woken = copy->GetComponent<Dropdown>();
    EXPECT_EQ(woken->get_value(), 2);
    EXPECT_EQ(woken->get_captionLabel()->get_text()->ToUTF8(), "High");
    QuellinEngine::Object::DestroyImmediate(copy);
}

TEST_F(DropdownTest, PickingAnItemSetsTheValueOnceAndCloses)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->OpenList();
    Ref<GameObject> list = d->get_listObject();
    ItemToggle(d, 2)->ReceivePointerClick(Pointer());
    EXPECT_EQ(g_Values, (std::vector<int32_t>{2}));
    EXPECT_FALSE(EventSystems::Alive(d->get_blocker()));
    EXPECT_EQ(Selected().get(), d->get_gameObject().get());
    // Closing: the list stays (fading) and a new open does nothing until it is gone.
    EXPECT_TRUE(EventSystems::Alive(d->get_listObject()));
    d->OpenList();
    EXPECT_EQ(d->get_listObject().get(), list.get());
    world.Run(0.3);
    EXPECT_FALSE(EventSystems::Alive(list));
    EXPECT_FALSE(d->get_isListOpen());

    // The selected item again: it turns back on, nothing is raised, and the list closes.
    d->OpenList();
    ItemToggle(d, 2)->ReceivePointerClick(Pointer());
    EXPECT_TRUE(ItemToggle(d, 2)->get_isOn());
    EXPECT_EQ(g_Values, (std::vector<int32_t>{2}));
    EXPECT_FALSE(EventSystems::Alive(d->get_blocker()));
    world.Run(0.3);
    EXPECT_FALSE(d->get_isListOpen());
}

TEST_F(DropdownTest, TheBlockerClosesTheList)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->OpenList();
    d->get_blocker()->GetComponent<Button>()->ReceivePointerClick(Pointer());
    EXPECT_FALSE(EventSystems::Alive(d->get_blocker()));
    EXPECT_TRUE(g_Values.empty());
    world.Run(0.3);
    EXPECT_FALSE(d->get_isListOpen());
}

TEST_F(DropdownTest, AListLeavingTheCanvasIsMirrored)
{
    struct Case
    {
        const char* what;
        float anchorY;
        bool mirrored;
    };
    // A nested canvas of 400 × 300 (the test screen gives the root canvas no size).
    Ref<RectTransform> panel = MakeRect("Panel", canvasTransform, 400, 300);
    panel->get_gameObject()->AddComponent<Canvas>();
    for (const Case& c : {Case{"at the top: fits below", 1, false}, Case{"at the bottom: runs off", 0, true}})
    {
        SCOPED_TRACE(c.what);
        Ref<Dropdown> d = Make(panel);
        Ref<RectTransform> own = scriptrt::As<RectTransform>(d->get_transform());
        own->set_anchorMin(Vector2(0.5f, c.anchorY));
        own->set_anchorMax(Vector2(0.5f, c.anchorY));
        own->set_pivot(Vector2(0.5f, c.anchorY));
        own->set_anchoredPosition(Vector2(0, 0));
        d->OpenList();
        ASSERT_TRUE(d->get_isListOpen());
        Ref<RectTransform> list = scriptrt::As<RectTransform>(d->get_listObject()->get_transform());
        EXPECT_FLOAT_EQ(list->get_pivot().y, c.mirrored ? 0.0f : 1.0f);
        Object::DestroyImmediate(d->get_listObject());
        Object::DestroyImmediate(d->get_blocker());
        Object::DestroyImmediate(d->get_gameObject());
    }
}

TEST_F(DropdownTest, NoCanvasAndNoOptions)
{
    Ref<RectTransform> loose = MakeRect("Loose", nullptr, 300, 300);
    Ref<Dropdown> lost = Make(loose);
    lost->OpenList();
    EXPECT_FALSE(lost->get_isListOpen());

    Ref<Dropdown> empty = Make(canvasTransform);
    empty->RemoveAllOptions();
    empty->OpenList();
    ASSERT_TRUE(empty->get_isListOpen());
    EXPECT_EQ(empty->get_listItems()->get_Count(), 0);
    Ref<Toggle> itemTemplate = empty->get_listObject()->GetComponentInChildren<Toggle>(true);
    Ref<RectTransform> content = scriptrt::As<RectTransform>(itemTemplate->get_transform()->get_parent());
    EXPECT_FLOAT_EQ(content->get_sizeDelta().y, 8); // offset min y - offset max y
}

TEST_F(DropdownTest, AnInvalidTemplateLogsOncePerAttempt)
{
    Ref<Dropdown> d = Make(canvasTransform, false);
    LogRecorder log;
    d->OpenList();
    d->OpenList();
    EXPECT_EQ(log.Count(kLogTypeError, "Toggle"), 2u);
    EXPECT_FALSE(d->get_isListOpen());
    EXPECT_FALSE(d->get_listTemplate()->get_gameObject()->get_activeSelf());
}

TEST_F(DropdownTest, AReplacedTemplateIsValidatedBeforeTheNextOpen)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->OpenList();
    EXPECT_TRUE(d->get_templateValid());
    Object::DestroyImmediate(d->get_listObject());
    Object::DestroyImmediate(d->get_blocker());
    Ref<RectTransform> broken = MakeRect("Broken", d->get_transform(), 100, 100);
    d->set_listTemplate(broken);
    EXPECT_FALSE(d->get_templateValid());
    LogRecorder log;
    d->OpenList();
    EXPECT_EQ(log.Count(kLogTypeError, "template"), 1u);
    EXPECT_FALSE(d->get_isListOpen());
}

TEST_F(DropdownTest, ClosingWhileInactiveDestroysTheListAtOnce)
{
    Ref<Dropdown> d = Make(canvasTransform);
    d->OpenList();
    Ref<GameObject> list = d->get_listObject();
    Dropdown* raw = d.get();
    d->get_onValueChanged()->AddListener(scriptrt::Lambda([raw](int32_t) { raw->set_enabled(false); }));
    ItemToggle(d, 1)->ReceivePointerClick(Pointer());
    EXPECT_FALSE(d->get_isListOpen());
    world.Frame();
    EXPECT_FALSE(EventSystems::Alive(list));
    d->set_enabled(true);
    d->OpenList();
    EXPECT_TRUE(d->get_isListOpen());
}
} // namespace UITests
