#include "Game/Online/Lobby/ChatFilterAdapter.h"

#include "Game/DataBinding/ChatWordFilter.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
// The scene's filter; a scene without one (a battle scene) gets one, which loads its list.
Ref<ChatWordFilter> Filter()
{
    return ChatWordFilter::get_Instance();
}
} // namespace

bool ChatFilterAdapter::get_IsReady()
{
    Ref<ChatWordFilter> filter = Filter();
    return filter != nullptr && filter->get_Enabled();
}

Ref<System::String> ChatFilterAdapter::Censor(Ref<System::String> text)
{
    Ref<ChatWordFilter> filter = Filter();
    return filter != nullptr ? filter->Censor(text) : text;
}

void ChatFilterAdapter::Install()
{
    if (OnlineServices::S().wordFilter == nullptr)
        OnlineServices::S().wordFilter = Ref<IWordFilter>(ChatFilterAdapter::New());
}
} // namespace Game

SCRIPT_REFLECT(Game::ChatFilterAdapter, "Game", SCRIPT_IMPLEMENTS(Game::IWordFilter), SCRIPT_PROPERTY(IsReady),
               SCRIPT_METHOD(Censor), SCRIPT_METHOD(Install));
