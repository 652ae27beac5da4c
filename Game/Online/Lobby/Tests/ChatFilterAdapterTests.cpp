// The chat word filter handed to the match manager: not ready without a filter in the scene or
// with one whose list did not load, masking once it has words, and an earlier registration kept.
#include <gtest/gtest.h>

#include "Game/DataBinding/ChatWordFilter.h"
#include "Game/Online/Lobby/ChatFilterAdapter.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/GameObject.h"

namespace
{
using Game::ChatFilterAdapter;
using scriptrt::Ref;

TEST(ChatFilterAdapterTest, FollowsTheScenesFilter)
{
    Game::OnlineServices::S().wordFilter = nullptr;
    ChatFilterAdapter::Install();
    Ref<Game::IWordFilter> adapter = Game::OnlineServices::S().wordFilter;
    ASSERT_NE(adapter, nullptr);
    // The scene had no filter: the adapter's first call made one, whose list is not among the
    // test program's resources.
    EXPECT_FALSE(adapter->get_IsReady());
    EXPECT_EQ(adapter->Censor("you fool"_s)->ToUTF8(), "you fool");
    Ref<Game::ChatWordFilter> filter = Game::ChatWordFilter::get_Instance();
    auto words = Game::MaskedWordList::Words::New(1);
    (*words)[0] = "fool"_s;
    filter->set_Words(words);
    filter->set_Enabled(true);
    EXPECT_TRUE(adapter->get_IsReady());
    EXPECT_EQ(adapter->Censor("you FOOL"_s)->ToUTF8(), "you f***");
    filter->set_Enabled(false);
    EXPECT_FALSE(adapter->get_IsReady()) << "a filter without its list";

    // A registered filter stays.
    ChatFilterAdapter::Install();
    EXPECT_EQ(Game::OnlineServices::S().wordFilter.object(), adapter.object());
    QuellinEngine::Object::DestroyImmediate(filter->get_gameObject());
    Game::OnlineServices::S().wordFilter = nullptr;
}
} // namespace
