#pragma once
// ChatFilterAdapter: the chat word filter of the menu scene as the match manager's word filter.
// The data-binding library, where the filter lives, lies below the online services, so the lobby
// hands it over: the chat panel and the menus' network service install one adapter when they wake.
//
//     ChatFilterAdapter::Install();   // OnlineServices' word filter, unless one is registered
//
// The adapter finds the scene's filter on every call (a scene without one, such as a battle scene,
// gets one, which loads its list): ready while the filter is enabled (its word list loaded), and
// Censor is the filter's.
#include "Game/Online/OnlineServices.h"

namespace Game
{
class ChatFilterAdapter : public System::Object, public IWordFilter
{
    SCRIPT_CLASS(ChatFilterAdapter, System::Object);

public:
    bool get_IsReady() override;
    Ref<System::String> Censor(Ref<System::String> text) override;

    // Registers an adapter as OnlineServices' word filter when none is there.
    static void Install();
};
} // namespace Game
