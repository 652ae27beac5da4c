// The room list's view model of one room: its free places and fullness at, below and past the
// capacity, and the four notifying members, which notify once per change of value (texts by
// value, so the same text in a new string is no change). And the menus' notices reach their
// subscribers by type through the event aggregator with every member as the publisher set it; a
// room list row shows its model.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "Game/Online/Lobby/MenuNotices.h"
#include "Game/Online/Lobby/RoomListEntry.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace RoomEntryModelTest
{
using scriptrt::Ref;

class NoticeListener : public System::Object
{
    SCRIPT_CLASS(NoticeListener, System::Object);

public:
    Ref<Game::ColouredEntryNotice> coloured;
    int32_t others;
    void OnColoured(Ref<Game::ColouredEntryNotice> n) { coloured = n; }
    void OnA(Ref<Game::ObjectNoticeA>) { ++others; }
};
} // namespace RoomEntryModelTest

SCRIPT_REFLECT(RoomEntryModelTest::NoticeListener, "Game", SCRIPT_FIELD(coloured), SCRIPT_FIELD(others),
               SCRIPT_METHOD(OnColoured), SCRIPT_METHOD(OnA));

namespace
{
using Game::RoomEntryModel;
using RoomEntryModelTest::NoticeListener;
using scriptrt::Ref;
using System::String;

TEST(RoomEntryModel, FreePlacesAndFullnessFollowTheCounts)
{
    struct Case
    {
        int32_t players;
        int32_t capacity;
        int32_t free;
        bool full;
    };
    for (const Case& c :
         std::vector<Case>{{0, 2, 2, false}, {1, 2, 1, false}, {2, 2, 0, true}, {3, 2, -1, true}, {0, 0, 0, true}})
    {
        Ref<RoomEntryModel> room = RoomEntryModel::New();
        room->playerCount = c.players;
        room->maxPlayers = c.capacity;
        EXPECT_EQ(room->get_FreePlaces(), c.free) << c.players << " of " << c.capacity;
        EXPECT_EQ(room->get_IsFull(), c.full) << c.players << " of " << c.capacity;
    }
}

TEST(RoomEntryModel, ANotifyingMemberNotifiesOncePerChangeOfValue)
{
    Ref<RoomEntryModel> room = RoomEntryModel::New();
    static std::vector<std::string> changes;
    changes.clear();
    room->add_PropertyChanged(
        scriptrt::Lambda([](Ref<Game::PropertyChangedArgs> args) { changes.push_back(args->PropertyName->ToUTF8()); }));
    room->set_titleText(String::FromUTF8("Narrows"));
    room->set_titleText(String::FromUTF8("Narrows")); // the same text in another string
    room->set_subtitleText(String::FromUTF8("ranked"));
    room->set_subtitleText(String::FromUTF8("ranked"));
    room->set_hostText(String::FromUTF8("Astrid"));
    room->set_hostText(String::FromUTF8("Otto"));
    room->set_isOpenFlag(true);
    room->set_isOpenFlag(true);
    room->set_titleText(nullptr);
    room->set_titleText(nullptr);
    EXPECT_EQ(changes, (std::vector<std::string>{"titleText", "subtitleText", "hostText", "hostText", "isOpenFlag",
                                                 "titleText"}));
    EXPECT_EQ(room->get_titleText(), nullptr);
    EXPECT_EQ(room->get_hostText()->ToUTF8(), "Otto");
}

class MenuNoticesTest : public FoundationTest::FrameWorld
{
};

TEST_F(MenuNoticesTest, ANoticeReachesItsSubscribersByTypeAsPublished)
{
    Ref<NoticeListener> listener = NoticeListener::New();
    Game::EventAggregator::Subscribe<Game::ColouredEntryNotice>(scriptrt::Bind<&NoticeListener::OnColoured>(listener));
    Game::EventAggregator::Subscribe<Game::ObjectNoticeA>(scriptrt::Bind<&NoticeListener::OnA>(listener));
    Ref<System::Object> entry = QuellinEngine::GameObject::New("Entry"_s);
    Ref<Game::ColouredEntryNotice> notice = Game::ColouredEntryNotice::New();
    notice->set_flag(true);
    notice->set_value1(3);
    notice->set_value3(-1);
    notice->set_target(entry);
    notice->set_color(QuellinEngine::Color(1, 0.5f, 0, 1));
    Game::EventAggregator::Publish(notice);
    Ref<Game::ColouredEntryNotice> seen = listener->coloured;
    ASSERT_EQ(seen, notice);
    EXPECT_TRUE(seen->get_flag());
    EXPECT_EQ(seen->get_value1(), 3);
    EXPECT_EQ(seen->get_value2(), 0);
    EXPECT_EQ(seen->get_value3(), -1);
    EXPECT_EQ(seen->get_target(), entry);
    EXPECT_EQ(seen->get_color().g, 0.5f);
    EXPECT_EQ(listener->others, 0) << "an ObjectNoticeA subscriber hears only its own type";
    Ref<Game::ObjectNoticeB> b = Game::ObjectNoticeB::New();
    b->set_subject(entry);
    Game::EventAggregator::Publish(b);
    EXPECT_EQ(listener->others, 0);
    Game::EventAggregator::UnsubscribeAll(listener);
}
} // namespace

namespace
{
class RoomListEntryTest : public FoundationTest::FrameWorld
{
};

TEST_F(RoomListEntryTest, BindFillsTheLabelsThatAreSetAndKeepsTheModel)
{
    using QuellinEngine::UI::Text;
    Ref<QuellinEngine::GameObject> row = QuellinEngine::GameObject::New("Room"_s);
    Ref<Game::RoomListEntry> entry = row->AddComponent<Game::RoomListEntry>();
    entry->hostLabel = QuellinEngine::GameObject::New("Host"_s)->AddComponent<Text>();
    entry->countLabel = QuellinEngine::GameObject::New("Count"_s)->AddComponent<Text>();
    entry->subtitleLabel = QuellinEngine::GameObject::New("Subtitle"_s)->AddComponent<Text>();
    // titleLabel left unset in the prefab
    Ref<RoomEntryModel> room = RoomEntryModel::New();
    room->playerCount = 1;
    room->maxPlayers = 2;
    room->set_hostText("Astrid"_s);
    room->set_titleText("Narrows"_s);
    room->set_subtitleText("Ranked Match"_s);
    entry->Bind(room);
    EXPECT_EQ(entry->model, room);
    EXPECT_EQ(entry->hostLabel->get_text()->ToUTF8(), "Astrid");
    EXPECT_EQ(entry->countLabel->get_text()->ToUTF8(), "Players: 1");
    EXPECT_EQ(entry->subtitleLabel->get_text()->ToUTF8(), "Mode: ranked match");
    // A room without a subtitle shows the prefix alone.
    room->set_subtitleText(nullptr);
    entry->Bind(room);
    EXPECT_EQ(entry->subtitleLabel->get_text()->ToUTF8(), "Mode: ");
    EXPECT_EQ(FoundationTest::RaisedClass([&] { entry->Bind(nullptr); }), "System.ArgumentNullException");
    EXPECT_EQ(entry->model, room);
}
} // namespace
