// The observable list's events, the keyed messenger's broadcast rules, a list binding following a
// list's changes, and the colour texts.
#include <gtest/gtest.h>

#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/ColourText.h"
#include "Game/DataBinding/ObservableList.h"
#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/DataBinding/ViewBindings.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
class RosterView : public Game::ObservableBehaviour
{
    SCRIPT_CLASS(RosterView, Game::ObservableBehaviour);

public:
    Ref<Game::ObservableList<Ref<ScoreModel>>> get_Ships() { return ships; }
    void set_Ships(Ref<Game::ObservableList<Ref<ScoreModel>>> value)
    {
        ships = value;
        OnPropertyChanged("Ships"_s, Ref<System::Object>(value));
    }
    Ref<scriptrt::Array<Ref<ScoreModel>>> Fixed;

private:
    Ref<Game::ObservableList<Ref<ScoreModel>>> ships;
};

class BroadcastProbe : public System::Object
{
    SCRIPT_CLASS(BroadcastProbe, System::Object);

public:
    Ref<System::String> tag;
    bool addsAnother;
    bool removesFirst;
    Ref<BroadcastProbe> other;
    Ref<BroadcastProbe> first;
    void Heard(int32_t value);
};

using Messenger = Game::KeyedMessenger<Ref<System::String>, int32_t>;

void BroadcastProbe::Heard(int32_t value)
{
    Journal().push_back(tag->ToUTF8() + ":" + std::to_string(value));
    if (addsAnother)
    {
        addsAnother = false;
        Messenger::AddListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(other));
    }
    if (removesFirst)
    {
        removesFirst = false;
        Messenger::RemoveListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(first));
    }
}
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::RosterView, "Game", SCRIPT_FIELD(Fixed), SCRIPT_PRIVATE_FIELD(ships),
               SCRIPT_PROPERTY(Ships));
SCRIPT_REFLECT(DataBindingTest::BroadcastProbe, "Game", SCRIPT_FIELD(tag), SCRIPT_FIELD(addsAnother),
               SCRIPT_FIELD(removesFirst), SCRIPT_FIELD(other), SCRIPT_FIELD(first), SCRIPT_METHOD(Heard));

namespace
{
using namespace DataBindingTest;
using Game::ObservableList;
using QuellinEngine::GameObject;
using Strings = std::vector<std::string>;

class ObservableListTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Journal().clear();
    }
};

class KeyedMessengerTest : public ObservableListTest
{
};
class ListBindingTest : public ObservableListTest
{
};
class ColourTextTest : public ObservableListTest
{
};

Ref<BroadcastProbe> Probe(const char* tag)
{
    auto probe = BroadcastProbe::New();
    probe->tag = System::String::FromUTF8(tag);
    return probe;
}
} // namespace

TEST_F(ObservableListTest, EventsOfAdditionRemovalAndClearing)
{
    auto list = ObservableList<int32_t>::Make();
    list->add_ItemAdded(Ref<System::Action1<int32_t>>(
        scriptrt::Lambda([](int32_t v) { Journal().push_back("added " + std::to_string(v)); })));
    list->add_ItemAddedAny(Ref<System::Action1<Ref<System::Object>>>(
        scriptrt::Lambda([](Ref<System::Object> v) { Journal().push_back("any added " + Text(v)); })));
    list->add_ItemRemoved(Ref<System::Action1<int32_t>>(
        scriptrt::Lambda([](int32_t v) { Journal().push_back("removed " + std::to_string(v)); })));
    list->add_Cleared(Ref<System::Action>(scriptrt::Lambda([] { Journal().push_back("cleared"); })));
    list->Add(1);
    list->Insert(0, 2);
    EXPECT_FALSE(list->Remove(9));
    EXPECT_TRUE(list->Remove(1));
    list->Add(3);
    list->Add(4);
    list->Clear();
    EXPECT_EQ(Journal(), (Strings{"added 1", "any added 1", "added 2", "any added 2", "removed 1", "added 3",
                                  "any added 3", "added 4", "any added 4", "cleared"}));
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(list->ItemsAsObjects()->get_Length(), 0);
    EXPECT_EQ(FoundationTest::RaisedClass([&] { list->Insert(5, 1); }), "System.ArgumentOutOfRangeException");
}

TEST_F(KeyedMessengerTest, BroadcastReadsTheCurrentCountAndRemovingTheLastHandlerDropsTheKey)
{
    Messenger::RemoveAllListeners("k"_s);
    auto a = Probe("a");
    auto b = Probe("b");
    auto c = Probe("c");
    a->addsAnother = true;
    a->other = c;
    Messenger::AddListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(a));
    Messenger::AddListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(b));
    Messenger::Broadcast("k"_s, 1);
    EXPECT_EQ(Journal(), (Strings{"a:1", "b:1", "c:1"})); // added during the broadcast, heard in it
    // b removes a (earlier): the loop skips the handler after b.
    Journal().clear();
    b->removesFirst = true;
    b->first = a;
    Messenger::Broadcast("k"_s, 2);
    EXPECT_EQ(Journal(), (Strings{"a:2", "b:2"}));
    Messenger::RemoveListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(b));
    Messenger::RemoveListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(c));
    EXPECT_FALSE(Messenger::S().handlers->ContainsKey("k"_s));
    Messenger::Broadcast("k"_s, 3); // an unknown key: nothing
    Messenger::RemoveListener("k"_s, scriptrt::Bind<&BroadcastProbe::Heard>(c));
}

TEST_F(ListBindingTest, AListBindingKeepsOneEntryPerElementInOrder)
{
    Ref<GameObject> root = GameObject::New("roster"_s);
    Ref<Game::BindingContext> context = root->AddComponent<Game::BindingContext>();
    Ref<RosterView> view = root->AddComponent<RosterView>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = view;
    // The entry template: a context and a text binding showing the element's Score.
    Ref<GameObject> prefab = GameObject::New("entry"_s);
    prefab->AddComponent<Game::BindingContext>();
    prefab->AddComponent<QuellinEngine::UI::Text>();
    prefab->AddComponent<Game::TextBinding>()->set_PropertyName("Score"_s);
    prefab->SetActive(false);
    Ref<Game::ListBinding> list = root->AddComponent<Game::ListBinding>();
    list->EntryPrefab = prefab;
    list->set_PropertyName("Ships"_s);

    auto ship = [](int32_t score) {
        auto s = ScoreModel::New();
        s->set_Score(score);
        return s;
    };
    auto ships = ObservableList<Ref<ScoreModel>>::Make();
    ships->Add(ship(1));
    view->set_Ships(ships);
    Frame();
    auto shown = [&] {
        std::string texts;
        for (const Ref<GameObject>& entry : *list->get_Entries())
            texts += entry->GetComponent<QuellinEngine::UI::Text>()->get_text()->ToUTF8() + ",";
        return texts;
    };
    EXPECT_EQ(shown(), "1,");
    ships->Add(ship(2));
    ships->Insert(0, ship(3));
    Frame();
    EXPECT_EQ(shown(), "3,1,2,");
    ships->get_Item(1)->set_Score(5); // an element's own change reaches its entry
    EXPECT_EQ(shown(), "3,5,2,");
    ships->Remove(ships->get_Item(2));
    EXPECT_EQ(shown(), "3,5,");
    ships->Clear();
    EXPECT_EQ(shown(), "");
    // A new list replaces the entries; the old one is no longer followed.
    auto next = ObservableList<Ref<ScoreModel>>::Make();
    next->Add(ship(8));
    view->set_Ships(next);
    ships->Add(ship(9));
    Frame(); // the new entry's binding starts
    EXPECT_EQ(shown(), "8,");
    // A plain list shows its elements as they are; a text is no list.
    auto plain = System::Collections::Generic::List<Ref<ScoreModel>>::New();
    plain->Add(ship(4));
    plain->Add(ship(6));
    list->ApplyValue(Ref<System::Object>(plain));
    Frame();
    EXPECT_EQ(shown(), "4,6,");
    list->ApplyValue(Ref<System::Object>("46"_s));
    EXPECT_EQ(shown(), "");
}

TEST_F(ListBindingTest, EntriesKeepThePrefabsLocalPoseUnderAScaledContainer)
{
    // A screen-space canvas scales its content to the screen; an entry that kept its world pose
    // would come out at the inverse of that scale.
    Ref<GameObject> root = GameObject::New("roster"_s);
    root->get_transform()->set_localScale(QuellinEngine::Vector3(0.5f, 0.5f, 0.5f));
    Ref<Game::BindingContext> context = root->AddComponent<Game::BindingContext>();
    Ref<RosterView> view = root->AddComponent<RosterView>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = view;
    Ref<GameObject> prefab = GameObject::New("entry"_s);
    prefab->AddComponent<Game::BindingContext>();
    prefab->get_transform()->set_localPosition(QuellinEngine::Vector3(4, 0, 0));
    prefab->SetActive(false);
    Ref<Game::ListBinding> list = root->AddComponent<Game::ListBinding>();
    list->EntryPrefab = prefab;
    list->set_PropertyName("Ships"_s);
    auto ships = ObservableList<Ref<ScoreModel>>::Make();
    ships->Add(ScoreModel::New());
    view->set_Ships(ships);
    Frame();
    ASSERT_EQ(list->get_Entries()->get_Count(), 1);
    Ref<QuellinEngine::Transform> entry = list->get_Entries()->get_Item(0)->get_transform();
    EXPECT_EQ(entry->get_parent(), root->get_transform());
    EXPECT_FLOAT_EQ(entry->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(entry->get_localPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(entry->get_lossyScale().x, 0.5f);
}

TEST_F(ColourTextTest, ColourTextsRoundTrip)
{
    using QuellinEngine::Color;
    const Color colours[] = {Color(1, 0.5f, 0, 1), Color(1.0f / 3, 0.1f, 0.7f, 0.25f), Color(0, 0, 0, 0)};
    for (const Color& c : colours)
    {
        Color back = Game::ColourText::Parse(Game::ColourText::ToText(c.r, c.g, c.b, c.a));
        EXPECT_EQ(back.r, c.r);
        EXPECT_EQ(back.g, c.g);
        EXPECT_EQ(back.b, c.b);
        EXPECT_EQ(back.a, c.a);
    }
    EXPECT_EQ(Game::ColourText::ToHex(QuellinEngine::Color32(255, 128, 0, 7))->ToUTF8(), "FF8000");
    Color orange = Game::ColourText::FromHex("FF8000"_s);
    EXPECT_FLOAT_EQ(orange.r, 1.0f);
    EXPECT_NEAR(orange.g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(orange.b, 0.0f);
    EXPECT_FLOAT_EQ(orange.a, 1.0f);
    EXPECT_FLOAT_EQ(Game::ColourText::FromHex(" F 0A0B"_s).r, 15.0f / 255);
    EXPECT_FLOAT_EQ(Game::ColourText::Parse("0.1,0.2,0.3,0.4,9"_s).a, 0.4f);
    EXPECT_EQ(FoundationTest::RaisedClass([] { Game::ColourText::Parse("0.1,0.2"_s); }),
              "System.IndexOutOfRangeException");
    EXPECT_EQ(FoundationTest::RaisedClass([] { Game::ColourText::FromHex("GG0000"_s); }), "System.FormatException");
    EXPECT_EQ(FoundationTest::RaisedClass([] { Game::ColourText::FromHex("FF00"_s); }),
              "System.ArgumentOutOfRangeException");
}
