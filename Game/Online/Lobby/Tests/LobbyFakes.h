#pragma once
// The lobby tests' stand-in for the player profile.
#include "Game/Online/Lobby/LobbyRecords.h"

namespace LobbyTesting
{
using scriptrt::Ref;

// The profile the network service names rooms and players by.
class FakeProfile : public System::Object, public Game::ILobbyProfile
{
    SCRIPT_CLASS(FakeProfile, System::Object);

public:
    Ref<System::String> name;
    Ref<System::String> get_DisplayName() override { return name; }
};
} // namespace LobbyTesting
