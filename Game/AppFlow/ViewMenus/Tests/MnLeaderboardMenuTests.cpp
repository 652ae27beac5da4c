// The leaderboard menu over a fake leaderboard service that answers when the test says: pages and
// ranks across them, the end of the list (short page, empty page, failure) with its notice, a
// request while one runs, the board chosen by BoardId, and reloading; the lag view's picture.
#include <gtest/gtest.h>

#include "Game/AppFlow/ViewMenus/MnLeaderboardMenu.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Kits/Packages/Backend/Backend.h"
#include "scriptrt/Reflect.h"

namespace LeaderboardTest
{
using scriptrt::Ref;
using System::String;
using Page = System::Collections::Generic::List<Ref<Backend::LeaderboardEntry>>;

// Answers each page request with the rows `total` holds from the offset, when Answer is called.
class FakeBoard : public System::Object, public Game::ILeaderboardService
{
    SCRIPT_CLASS(FakeBoard, System::Object);

public:
    int32_t total;
    bool fail;
    Ref<Game::ServiceResult> pending;
    int32_t count;
    int32_t offset;
    Ref<String> board;
    int32_t requests;

    Ref<Game::ServiceResult> LoadDefaultPage(int32_t c, int32_t o) override { return Start(nullptr, c, o); }
    Ref<Game::ServiceResult> LoadPage(Ref<String> id, int32_t c, int32_t o) override { return Start(id, c, o); }
    Ref<Game::ServiceResult> Start(Ref<String> id, int32_t c, int32_t o)
    {
        board = id;
        count = c;
        offset = o;
        requests += 1;
        pending = Game::ServiceResult::New();
        pending->set_Pending(true);
        return pending;
    }
    void Answer()
    {
        if (fail)
        {
            pending->Fail("the board is closed"_s);
            pending->Complete();
            return;
        }
        Ref<Page> page = Page::New();
        for (int32_t i = offset; i < total && i < offset + count; ++i)
        {
            Ref<Backend::LeaderboardEntry> e = Backend::LeaderboardEntry::New();
            e->Nickname = String::FromUTF8("player " + std::to_string(i));
            e->Score = 1000 - i;
            page->Add(e);
        }
        pending->Complete(Ref<System::Object>(page));
    }
};
} // namespace LeaderboardTest

SCRIPT_REFLECT(LeaderboardTest::FakeBoard, "LeaderboardTest", SCRIPT_IMPLEMENTS(Game::ILeaderboardService),
               SCRIPT_FIELD(total), SCRIPT_FIELD(fail), SCRIPT_FIELD(pending), SCRIPT_FIELD(count),
               SCRIPT_FIELD(offset), SCRIPT_FIELD(board), SCRIPT_FIELD(requests));

namespace LeaderboardTest
{
namespace
{
using Strings = std::vector<std::string>;

class MnLeaderboardMenuTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        service = FakeBoard::New();
        board = QuellinEngine::GameObject::New("Leaderboard"_s)->AddComponent<Game::MnLeaderboardMenu>();
        board->LeaderboardService = Ref<Game::ILeaderboardService>(service);
    }
    void TearDown() override
    {
        board = nullptr;
        service = nullptr;
        ViewMenuScene::TearDown();
    }
    // Asks for a page and lets the service answer it.
    void LoadAnswered(bool reload)
    {
        if (reload)
            board->ReloadCommand();
        else
            board->LoadMoreCommand();
        Frame();
        service->Answer();
        Frame();
        Frame();
    }
    static Ref<Game::LeaderboardRow> RowAt(int32_t i)
    {
        return scriptrt::Cast<Game::LeaderboardRow>((*board->get_Entries()->ItemsAsObjects())[i]);
    }

    static inline Ref<FakeBoard> service;
    static inline Ref<Game::MnLeaderboardMenu> board;
};

TEST_F(MnLeaderboardMenuTest, RanksContinueAcrossPagesUntilAShortPage)
{
    struct Row
    {
        int32_t total;
        std::vector<int32_t> pageSizes; // the rows of each page loaded until the end
    };
    const Row rows[] = {{25, {10, 10, 5}}, {20, {10, 10, 0}}, {0, {0}}, {3, {3}}};
    for (const Row& row : rows)
    {
        service->total = row.total;
        service->requests = 0;
        TakeNotices();
        for (size_t p = 0; p < row.pageSizes.size(); ++p)
        {
            LoadAnswered(p == 0);
            const bool last = p + 1 == row.pageSizes.size();
            EXPECT_EQ(board->get_IsEndReached(), last) << row.total << " rows, page " << p;
            EXPECT_EQ(TakeNotices(), last ? Strings{"2:viewmenu_leaderboard_end"} : Strings{}) << row.total;
        }
        ASSERT_EQ(board->get_Entries()->ItemsAsObjects()->get_Length(), row.total);
        for (int32_t i = 0; i < row.total; ++i)
            EXPECT_EQ(RowAt(i)->get_Rank(), i + 1) << "row " << i << " of " << row.total;
        EXPECT_EQ(board->NextOffset, row.total);
        EXPECT_EQ(service->requests, int32_t(row.pageSizes.size()));
        // The end reached, asking for more asks nothing.
        board->LoadMoreCommand();
        EXPECT_EQ(service->requests, int32_t(row.pageSizes.size()));
    }
    EXPECT_EQ(RowAt(2)->get_Score(), 998);
    EXPECT_EQ(RowAt(2)->Name->ToUTF8(), "player 2");
}

TEST_F(MnLeaderboardMenuTest, ARequestWhileOneRunsAsksNothing)
{
    service->total = 30;
    board->ReloadCommand();
    board->LoadMoreCommand();
    board->LoadMoreCommand();
    EXPECT_EQ(service->requests, 1);
    EXPECT_TRUE(board->get_IsBusy());
    service->Answer();
    Frame();
    EXPECT_FALSE(board->get_IsBusy());
    EXPECT_EQ(service->board, nullptr) << "no board id: the default board";
    board->BoardId = "weekly"_s;
    LoadAnswered(false);
    EXPECT_EQ(service->board->ToUTF8(), "weekly");
    EXPECT_EQ(service->offset, 10);
    EXPECT_EQ(RowAt(10)->get_Rank(), 11);
}

TEST_F(MnLeaderboardMenuTest, AFailedPageShowsItsMessageAndEndsTheList)
{
    service->total = 30;
    LoadAnswered(true);
    service->fail = true;
    TakeNotices();
    LoadAnswered(false);
    EXPECT_TRUE(board->get_IsEndReached());
    EXPECT_EQ(board->get_ErrorMessage()->ToUTF8(), "the board is closed");
    EXPECT_EQ(TakeNotices(), (Strings{"3:the board is closed", "2:viewmenu_leaderboard_end"}));
    EXPECT_EQ(board->get_Entries()->ItemsAsObjects()->get_Length(), 10) << "the loaded rows stay";
    // Reloading starts again from rank 1.
    service->fail = false;
    LoadAnswered(true);
    EXPECT_FALSE(board->get_IsEndReached());
    EXPECT_EQ(board->get_Entries()->ItemsAsObjects()->get_Length(), 10);
    EXPECT_EQ(RowAt(0)->get_Rank(), 1);
}

TEST(MnLagViewTest, TakesThePictureOnlyFromAFlaggedMessage)
{
    Ref<Game::MnLagView> lag = QuellinEngine::GameObject::New("Lag"_s)->AddComponent<Game::MnLagView>();
    Ref<QuellinEngine::GameObject> first = QuellinEngine::GameObject::New("First"_s);
    Ref<QuellinEngine::GameObject> second = QuellinEngine::GameObject::New("Second"_s);
    Ref<Game::ColouredEntryNotice> message = Game::ColouredEntryNotice::New();
    message->flag = true;
    message->target = first;
    lag->OnDisplayMessage(message);
    EXPECT_EQ(lag->get_Picture().object(), first.object());
    message->flag = false;
    message->target = second;
    lag->OnDisplayMessage(message);
    EXPECT_EQ(lag->get_Picture().object(), first.object()) << "a message with the flag off changes nothing";
    lag->Show();
    EXPECT_TRUE(lag->get_IsShown());
    lag->Hide();
    EXPECT_FALSE(lag->get_IsShown());
    QuellinEngine::Object::DestroyImmediate(lag->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(first);
    QuellinEngine::Object::DestroyImmediate(second);
}
} // namespace
} // namespace LeaderboardTest
