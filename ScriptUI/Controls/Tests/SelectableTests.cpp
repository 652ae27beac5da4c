#include <gtest/gtest.h>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using QuellinEngine::EventSystems::NavigationDirection;
using QuellinEngine::EventSystems::PointerButton;

// Exposes the flags and the state evaluation to the state-table test.
class FlagSelectable : public Selectable
{
    SCRIPT_CLASS(FlagSelectable, Selectable);

public:
    void ctor() { Selectable::ctor(); }
    void SetFlags(bool inside, bool down, bool selected)
    {
        set_pointerInside(inside);
        set_pointerDown(down);
        set_isSelected(selected);
    }
    void Evaluate(Ref<EventSystems::UIEventInfo> e) { EvaluateAndTransition(e); }
};

namespace
{
const Color kPressed = Color32(200, 200, 200, 255);
const Color kDisabled = Color32(200, 200, 200, 128);
const Color kHighlighted = Color32(245, 245, 245, 255);

bool Near(Color a, Color b)
{
    return a == b;
}

class SelectableTest : public ControlWorldTest
{
};
using NavigationTest = SelectableTest;

enum class Press
{
    This,
    Other,
    None
};
struct StateCase
{
    bool inside, down;
    Press press;
    bool selected;
    InteractionState expected;
};

class SelectableStateTable : public SelectableTest, public testing::WithParamInterface<StateCase>
{
};
} // namespace

TEST_P(SelectableStateTable, PointerFlagsGiveTheState)
{
    const StateCase c = GetParam();
    Ref<FlagSelectable> s = Control<FlagSelectable>("S");
    Ref<GameObject> other = MakeRect("Other", canvasTransform)->get_gameObject();
    Ref<GameObject> press = c.press == Press::This ? s->get_gameObject() : (c.press == Press::Other ? other : nullptr);
    s->SetFlags(c.inside, c.down, c.selected);
    s->Evaluate(Pointer(PointerButton::Left, press));
    EXPECT_EQ(s->get_currentState(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Selectable, SelectableStateTable,
                         testing::Values(StateCase{true, true, Press::Other, false, InteractionState::Pressed},
                                         StateCase{true, true, Press::None, true, InteractionState::Pressed},
                                         StateCase{false, true, Press::This, false, InteractionState::Highlighted},
                                         StateCase{false, true, Press::Other, false, InteractionState::Normal},
                                         StateCase{false, true, Press::None, false, InteractionState::Normal},
                                         StateCase{false, true, Press::Other, true, InteractionState::Highlighted},
                                         StateCase{true, false, Press::This, false, InteractionState::Highlighted},
                                         StateCase{true, false, Press::None, false, InteractionState::Highlighted},
                                         StateCase{true, false, Press::Other, false, InteractionState::Normal},
                                         StateCase{true, false, Press::Other, true, InteractionState::Highlighted},
                                         StateCase{false, false, Press::This, false, InteractionState::Normal},
                                         StateCase{false, false, Press::None, true, InteractionState::Highlighted}));

TEST_F(SelectableTest, NonPointerEventsUseInsideAndSelection)
{
    Ref<FlagSelectable> s = Control<FlagSelectable>("S");
    s->SetFlags(true, false, false);
    s->Evaluate(Plain());
    EXPECT_EQ(s->get_currentState(), InteractionState::Highlighted);
    s->SetFlags(false, true, false);
    s->Evaluate(Plain());
    EXPECT_EQ(s->get_currentState(), InteractionState::Normal);
}

TEST_F(SelectableTest, TurningInteractableOffWhileSelectedDropsTheSelectionAndShowsDisabled)
{
    Ref<Selectable> s = Control<Selectable>("S");
    system->SetSelectedGameObject(s->get_gameObject());
    ASSERT_EQ(Selected().get(), s->get_gameObject().get());
    s->set_interactable(false);
    EXPECT_EQ(Selected().object(), nullptr);
    EXPECT_TRUE(Near(GraphicOf(s)->Last().color, kDisabled));
    EXPECT_FALSE(s->IsInteractionAllowed());
    // The stored state is never Disabled.
    EXPECT_NE(s->get_currentState(), InteractionState::Disabled);
}

TEST_F(SelectableTest, CanvasGroupWalk)
{
    struct Case
    {
        const char* what;
        bool outerInteractable;
        bool nearIgnoresParents;
        bool nearInteractable;
        bool allowed;
    };
    const Case cases[] = {
        {"a group two levels up that forbids", false, false, true, false},
        {"a nearer group that ignores its parents stops the walk", false, true, true, true},
        {"a nearer group that ignores its parents but forbids", true, true, false, false},
        {"every group allows", true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<RectTransform> outer = MakeRect("Outer", canvasTransform);
        Ref<CanvasGroup> outerGroup = outer->get_gameObject()->AddComponent<CanvasGroup>();
        Ref<RectTransform> nearer = MakeRect("Near", outer);
        Ref<CanvasGroup> nearGroup = nearer->get_gameObject()->AddComponent<CanvasGroup>();
        Ref<RectTransform> plain = MakeRect("Plain", nearer);
        Ref<RecordingGraphic> graphic = Add<RecordingGraphic>("S", plain);
        Ref<Selectable> s = graphic->get_gameObject()->AddComponent<Selectable>();
        SetGroupInteractable(outerGroup, c.outerInteractable);
        SetIgnoreParentGroups(nearGroup, c.nearIgnoresParents);
        SetGroupInteractable(nearGroup, c.nearInteractable);
        s->OnCanvasGroupChanged();
        EXPECT_EQ(s->IsInteractionAllowed(), c.allowed);
        if (!c.allowed)
        {
            EXPECT_TRUE(Near(graphic->Last().color, kDisabled));
        }
        Object::DestroyImmediate(outer->get_gameObject());
    }
}

TEST_F(SelectableTest, PressesAndReleases)
{
    Ref<Selectable> s = Control<Selectable>("S");
    Ref<RecordingGraphic> graphic = GraphicOf(s);
    const size_t fadesBefore = graphic->Fades().size();

    // The right button changes nothing at all.
    s->ReceivePointerEnter(Pointer());
    const size_t afterEnter = graphic->Fades().size();
    EXPECT_GT(afterEnter, fadesBefore);
    s->ReceivePointerDown(Pointer(PointerButton::Right, s->get_gameObject()));
    EXPECT_EQ(graphic->Fades().size(), afterEnter);
    EXPECT_EQ(Selected().object(), nullptr);
    EXPECT_EQ(s->get_currentState(), InteractionState::Highlighted);

    // A left press selects and presses; leaving with the press keeps it highlighted.
    s->ReceivePointerDown(Pointer(PointerButton::Left, s->get_gameObject()));
    EXPECT_EQ(Selected().get(), s->get_gameObject().get());
    EXPECT_EQ(s->get_currentState(), InteractionState::Pressed);
    EXPECT_TRUE(Near(graphic->Last().color, kPressed));
    EXPECT_FLOAT_EQ(graphic->Last().duration, 0.1f);
    s->ReceivePointerExit(Pointer(PointerButton::Left, s->get_gameObject()));
    EXPECT_EQ(s->get_currentState(), InteractionState::Highlighted);

    // Released outside: highlighted while selected, normal once deselected.
    s->ReceivePointerUp(Pointer(PointerButton::Left, nullptr));
    EXPECT_EQ(s->get_currentState(), InteractionState::Highlighted);
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(s->get_currentState(), InteractionState::Normal);
}

TEST_F(SelectableTest, NavigationNoneIsNeitherSelectedByPressNorFound)
{
    Ref<Selectable> origin = Control<Selectable>("Origin", 0, 0);
    Ref<Selectable> hidden = Control<Selectable>("Hidden", 150, 0);
    Navigation none = Navigation::get_defaultNavigation();
    none.set_mode(NavigationMode::None);
    hidden->set_navigation(none);
    hidden->ReceivePointerDown(Pointer(PointerButton::Left, hidden->get_gameObject()));
    EXPECT_EQ(Selected().object(), nullptr);
    EXPECT_EQ(origin->FindNeighbourRight().object(), nullptr);
    Ref<Selectable> visible = Control<Selectable>("Visible", 300, 0);
    EXPECT_EQ(origin->FindNeighbourRight().get(), visible.get());
}

TEST_F(SelectableTest, NearestInDirection)
{
    Ref<Selectable> origin = Control<Selectable>("Origin", 0, 0);
    // Exactly sideways (dot 0 from the right edge) and behind are never picked.
    Control<Selectable>("Above", 50, 100);
    Control<Selectable>("Behind", -200, 0);
    EXPECT_EQ(origin->FindNeighbourRight().object(), nullptr);
    // Two of equal score: the one enabled first wins, whichever way they lie.
    Ref<Selectable> first = Control<Selectable>("First", 150, -60);
    Ref<Selectable> second = Control<Selectable>("Second", 150, 60);
    EXPECT_EQ(origin->FindNeighbourRight().get(), first.get());
    first->set_enabled(false);
    first->set_enabled(true); // now enabled after `second`
    EXPECT_EQ(origin->FindNeighbourRight().get(), second.get());
    // A nearer one on the axis beats both; a non-interactable one is skipped.
    Ref<Selectable> closer = Control<Selectable>("Closer", 120, 0);
    EXPECT_EQ(origin->FindNeighbourRight().get(), closer.get());
    closer->set_interactable(false);
    EXPECT_EQ(origin->FindNeighbourRight().get(), second.get());
    // Horizontal navigation searches nothing up or down.
    Navigation horizontal = Navigation::get_defaultNavigation();
    horizontal.set_mode(NavigationMode::Horizontal);
    origin->set_navigation(horizontal);
    EXPECT_EQ(origin->FindNeighbourUp().object(), nullptr);
    EXPECT_EQ(origin->FindNeighbourLeft().get(), Selectable::get_activeSelectables()->get_Item(2).get());
}

TEST_F(SelectableTest, PointOnRectEdge)
{
    Ref<RectTransform> rect = MakeRect("R", canvasTransform, 100, 40);
    EXPECT_EQ(Selectable::PointOnRectEdge(rect, Vector2(1, 0)), Vector3(50, 0, 0));
    EXPECT_EQ(Selectable::PointOnRectEdge(rect, Vector2(0.5f, -1)), Vector3(25, -20, 0));
    EXPECT_EQ(Selectable::PointOnRectEdge(rect, Vector2(0, 0)), Vector3(0, 0, 0));
    EXPECT_EQ(Selectable::PointOnRectEdge(nullptr, Vector2(1, 0)), Vector3(0, 0, 0));
}

TEST_F(SelectableTest, ExplicitTargetsAndMoves)
{
    Ref<Selectable> origin = Control<Selectable>("Origin", 0, 0);
    Ref<Selectable> target = Control<Selectable>("Target", 0, -100);
    Ref<Selectable> near = Control<Selectable>("Near", 150, 0);
    Navigation nav = Navigation::get_defaultNavigation();
    nav.set_mode(NavigationMode::Explicit);
    nav.set_selectOnDown(target);
    origin->set_navigation(nav);
    // The stored target even where a search would find another; none stays none.
    EXPECT_EQ(origin->FindNeighbourDown().get(), target.get());
    EXPECT_EQ(origin->FindNeighbourRight().object(), nullptr);
    system->SetSelectedGameObject(origin->get_gameObject());
    origin->ReceiveMove(Move(NavigationDirection::Right));
    EXPECT_EQ(Selected().get(), origin->get_gameObject().get());
    // A disabled target is returned but not navigated to.
    target->set_enabled(false);
    EXPECT_EQ(origin->FindNeighbourDown().get(), target.get());
    origin->ReceiveMove(Move(NavigationDirection::Down));
    EXPECT_EQ(Selected().get(), origin->get_gameObject().get());
    target->set_enabled(true);
    origin->ReceiveMove(Move(NavigationDirection::Down));
    EXPECT_EQ(Selected().get(), target->get_gameObject().get());
    EXPECT_EQ(near->get_currentState(), InteractionState::Normal);
}

TEST_F(SelectableTest, DisablingAPressedControlShowsPlainWhiteAtOnce)
{
    Ref<Selectable> s = Control<Selectable>("S");
    TransitionColors colors = s->get_colors();
    colors.set_tintMultiplier(2);
    s->set_colors(colors);
    s->ReceivePointerEnter(Pointer());
    s->ReceivePointerDown(Pointer(PointerButton::Left, s->get_gameObject()));
    EXPECT_TRUE(Near(GraphicOf(s)->Last().color, kPressed * 2.0f)); // the multiplier scales alpha too
    s->set_enabled(false);
    EXPECT_TRUE(Near(GraphicOf(s)->Last().color, Color(1, 1, 1, 1)));
    EXPECT_EQ(GraphicOf(s)->Last().duration, 0.0f);
    EXPECT_EQ(Selectable::get_activeSelectables()->get_Count(), 0);
}

TEST_F(SelectableTest, SpriteSwapShowsEachStatesSprite)
{
    Ref<Image> image = Add<Image>("S", canvasTransform);
    Ref<Sprite> own = MakeSprite({});
    Ref<Sprite> lit = MakeSprite({});
    Ref<Sprite> pressed = MakeSprite({});
    Ref<Sprite> off = MakeSprite({});
    image->set_sprite(own);
    Ref<Selectable> s = image->get_gameObject()->AddComponent<Selectable>();
    s->set_transition(TransitionMode::SpriteSwap);
    SpriteState sprites;
    sprites.set_highlightedSprite(lit);
    sprites.set_pressedSprite(pressed);
    sprites.set_disabledSprite(off);
    s->set_spriteState(sprites);
    EXPECT_EQ(s->get_transitionImage().get(), image.get());
    s->ReceivePointerEnter(Pointer());
    EXPECT_EQ(image->get_overrideSprite().get(), lit.get());
    s->ReceivePointerDown(Pointer(PointerButton::Left, s->get_gameObject()));
    EXPECT_EQ(image->get_overrideSprite().get(), pressed.get());
    s->set_interactable(false);
    EXPECT_EQ(image->get_overrideSprite().get(), off.get());
    s->set_enabled(false);
    EXPECT_EQ(image->get_overrideSprite().get(), own.get());
    EXPECT_EQ(image->get_sprite().get(), own.get());
}

TEST_F(SelectableTest, AnimatedTransitionDrivesTheInstalledLinkOnly)
{
    Ref<Selectable> s = Control<Selectable>("S");
    const size_t tintFades = GraphicOf(s)->Fades().size();
    s->set_transition(TransitionMode::Animated);
    // No animator link: nothing happens, and no tint either.
    s->ReceivePointerEnter(Pointer());
    EXPECT_EQ(GraphicOf(s)->Fades().size(), tintFades);

    RecordingAnimatorLink link;
    SelectableAnimatorLink::Install(&link);
    s->ReceivePointerDown(Pointer(PointerButton::Left, s->get_gameObject()));
    // The press selects first (highlighted), then shows pressed; each resets all four first.
    const std::vector<std::string> pressed = {"S:Reset:Normal", "S:Reset:Pressed", "S:Reset:Highlighted",
                                              "S:Reset:Disabled", "S:Set:Pressed"};
    ASSERT_EQ(link.calls.size(), 10u);
    EXPECT_EQ(link.calls[4], "S:Set:Highlighted");
    EXPECT_EQ(std::vector<std::string>(link.calls.begin() + 5, link.calls.end()), pressed);

    // An animator it cannot drive, or an empty trigger, gets nothing.
    link.calls.clear();
    link.drivable = false;
    s->ReceivePointerUp(Pointer(PointerButton::Left, s->get_gameObject()));
    EXPECT_TRUE(link.calls.empty());
    link.drivable = true;
    s->get_animationTriggers()->set_normalTrigger(""_s);
    s->ReceivePointerExit(Pointer());
    EXPECT_EQ(s->get_currentState(), InteractionState::Highlighted); // still selected
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(s->get_currentState(), InteractionState::Normal);
    EXPECT_TRUE(link.calls.back().find("Set:Highlighted") != std::string::npos);
    // Disable fires the normal trigger (empty here: nothing).
    link.calls.clear();
    s->set_enabled(false);
    EXPECT_TRUE(link.calls.empty());
}

TEST_F(SelectableTest, TintAppliesTheMultiplierAndFadeDuration)
{
    Ref<Selectable> s = Control<Selectable>("S");
    TransitionColors colors = TransitionColors::get_defaultColors();
    colors.set_fadeDuration(0.3f);
    colors.set_highlightedColor(Color(0.2f, 0.4f, 0.1f, 0.5f));
    colors.set_tintMultiplier(2);
    s->set_colors(colors);
    s->ReceivePointerEnter(Pointer());
    EXPECT_TRUE(Near(GraphicOf(s)->Last().color, Color(0.4f, 0.8f, 0.2f, 1.0f)));
    EXPECT_FLOAT_EQ(GraphicOf(s)->Last().duration, 0.3f);
    // None shows nothing.
    const size_t fades = GraphicOf(s)->Fades().size();
    s->set_transition(TransitionMode::None);
    s->ReceivePointerExit(Pointer());
    EXPECT_EQ(GraphicOf(s)->Fades().size(), fades);
}

TEST(TransitionColors, DefaultsAndEquality)
{
    TransitionColors bytes;
    bytes.set_normalColor(Color(1, 1, 1, 1));
    bytes.set_highlightedColor(Color(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1));
    bytes.set_pressedColor(Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1));
    bytes.set_disabledColor(Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f));
    bytes.set_tintMultiplier(1);
    bytes.set_fadeDuration(0.1f);
    const TransitionColors defaults = TransitionColors::get_defaultColors();
    EXPECT_TRUE(defaults == bytes);

    TransitionColors slower = defaults;
    slower.set_fadeDuration(std::nextafter(0.1f, 1.0f));
    EXPECT_TRUE(defaults != slower);
    TransitionColors tinted = defaults;
    Color c = tinted.get_pressedColor();
    c.r += 1e-6f;
    tinted.set_pressedColor(c);
    EXPECT_TRUE(defaults == tinted);
    TransitionColors stronger = defaults;
    stronger.set_tintMultiplier(1.5f);
    EXPECT_FALSE(defaults == stronger);
}

TEST_F(NavigationTest, RecordsCompareADestroyedTargetAsNone)
{
    Ref<Selectable> target = Control<Selectable>("T");
    Navigation withTarget = Navigation::get_defaultNavigation();
    withTarget.set_selectOnUp(target);
    const Navigation plain = Navigation::get_defaultNavigation();
    EXPECT_FALSE(withTarget.EqualsValue(plain));
    Navigation other = plain;
    other.set_mode(NavigationMode::Vertical);
    EXPECT_FALSE(other.EqualsValue(plain));

    Ref<Sprite> sprite = MakeSprite({});
    SpriteState sprites;
    sprites.set_pressedSprite(sprite);
    EXPECT_FALSE(sprites.EqualsValue(SpriteState{}));

    Object::DestroyImmediate(target->get_gameObject());
    Object::DestroyImmediate(sprite);
    EXPECT_TRUE(withTarget.EqualsValue(plain));
    EXPECT_TRUE(sprites.EqualsValue(SpriteState{}));
}

TEST(TransitionTriggers, FourDistinctDefaultNames)
{
    Ref<TransitionTriggers> t = TransitionTriggers::New();
    EXPECT_EQ(t->get_normalTrigger()->ToUTF8(), "Normal");
    EXPECT_EQ(t->get_highlightedTrigger()->ToUTF8(), "Highlighted");
    EXPECT_EQ(t->get_pressedTrigger()->ToUTF8(), "Pressed");
    EXPECT_EQ(t->get_disabledTrigger()->ToUTF8(), "Disabled");
}
} // namespace UITests

SCRIPT_REFLECT(UITests::FlagSelectable, "UITests", SCRIPT_CTOR());
