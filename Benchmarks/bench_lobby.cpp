// The lobby's hot paths, each against the plain work it stands for:
// - MultiplayerNetworkService.ReceiveMessage of 1,000 relayed player-entry updates (the type
//   resolved among the relayed ones, the message read from its JSON, published, and the entry
//   read and applied in place to the player list of 100 entries), against reading the same 1,000
//   texts with JsonHelper.FromJson (message and entry) and a plain loop applying them to the list;
// - the room-list handling of 200 listed rooms into RoomEntryModels (ListingsOf, the work of
//   HandleRoomListUpdated on the client's list), against 200 plain script objects filled with the
//   same counts and properties.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Online/Lobby/MultiplayerNetworkService.h"
#include "Game/Online/Lobby/PlayerService.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Bench
{
using scriptrt::Ref;

// A room listing's fields as a plain script object.
class PlainListing : public System::Object
{
    SCRIPT_CLASS(PlainListing, System::Object);

public:
    Ref<Multiplayer::RoomInfo> room;
    int32_t playerCount;
    int32_t maxPlayers;
    Ref<System::String> occupancyText;
    bool isOpen;
    Ref<System::String> title;
    Ref<System::String> subtitle;
    Ref<System::String> host;
};
} // namespace Bench

SCRIPT_REFLECT(Bench::PlainListing, "Bench", SCRIPT_FIELD(room), SCRIPT_FIELD(playerCount), SCRIPT_FIELD(maxPlayers),
               SCRIPT_FIELD(occupancyText), SCRIPT_FIELD(isOpen), SCRIPT_FIELD(title), SCRIPT_FIELD(subtitle),
               SCRIPT_FIELD(host));

namespace
{
using namespace Bench;
using Game::MultiplayerNetworkService;
using Game::PlayerModel;
using Game::PlayerService;
using scriptrt::Ref;
using System::String;

constexpr int kUpdates = 1000;
constexpr int kEntries = 100;
constexpr int kRooms = 200;

void EnsureEngine()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
}

struct Lobby
{
    Ref<MultiplayerNetworkService> network;
    Ref<PlayerService> players;
    scriptrt::vector<Ref<String>> texts; // the update messages' JSON
    Ref<String> typeName;
};

Lobby& TheLobby()
{
    static Lobby lobby;
    if (lobby.network != nullptr)
        return lobby;
    Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New("Lobby"_s);
    lobby.network = holder->AddComponent<MultiplayerNetworkService>();
    lobby.players = holder->AddComponent<PlayerService>();
    lobby.typeName = scriptrt::typeof<Game::LobbyPlayerUpdateMessage>()->get_FullName();
    for (int i = 0; i < kUpdates; ++i)
    {
        Ref<PlayerModel> entry = PlayerModel::New();
        entry->Id = String::FromUTF8("entry-" + std::to_string(i % kEntries));
        entry->PlayerNumber = 2 + i % kEntries;
        entry->Count = 1;
        entry->DisplayName = String::FromUTF8("Captain " + std::to_string(i));
        entry->set_Level(i % 37);
        entry->set_Score(i);
        Ref<Game::LobbyPlayerUpdateMessage> message = Game::LobbyPlayerUpdateMessage::New();
        message->Json = entry->ToJson();
        lobby.texts.push_back(Game::JsonHelper::ToJson(message));
    }
    return lobby;
}

void BM_ReceiveThousandEntryUpdates(benchmark::State& state)
{
    EnsureEngine();
    if (!QuellinEngine::Application::get_isPlaying())
    {
        state.SkipWithError("the world is not playing: the services would not wake");
        return;
    }
    Lobby& lobby = TheLobby();
    for (auto _ : state)
        for (const Ref<String>& text : lobby.texts)
            lobby.network->ReceiveMessage(lobby.typeName, text);
    if (lobby.players->Players->get_Count() != kEntries + 1)
        state.SkipWithError("the updates did not reach the list");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_ReceiveThousandEntryUpdates);

void BM_FromJsonAndPlainApplyOfThousandUpdates(benchmark::State& state)
{
    EnsureEngine();
    Lobby& lobby = TheLobby();
    auto list = System::Collections::Generic::List<Ref<PlayerModel>>::New();
    for (auto _ : state)
        for (const Ref<String>& text : lobby.texts)
        {
            auto message = Game::JsonHelper::FromJson<Game::LobbyPlayerUpdateMessage>(text);
            Ref<PlayerModel> received = PlayerModel::FromJson(message->Json);
            Ref<PlayerModel> found;
            for (int32_t i = 0; i < list->get_Count(); ++i)
                if (String::op_Equality(list->get_Item(i)->Id, received->Id))
                {
                    found = list->get_Item(i);
                    break;
                }
            if (found != nullptr)
                found->CopyFrom(received);
            else
                list->Add(received);
        }
    if (list->get_Count() != kEntries)
        state.SkipWithError("the updates did not reach the list");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_FromJsonAndPlainApplyOfThousandUpdates);

Ref<scriptrt::Array<Ref<Multiplayer::RoomInfo>>> Rooms()
{
    static Ref<scriptrt::Array<Ref<Multiplayer::RoomInfo>>> rooms;
    if (rooms != nullptr)
        return rooms;
    rooms = scriptrt::Array<Ref<Multiplayer::RoomInfo>>::New(kRooms);
    for (int i = 0; i < kRooms; ++i)
    {
        Ref<Multiplayer::RoomInfo> room = Multiplayer::RoomInfo::New();
        room->name = String::FromUTF8("room-" + std::to_string(i));
        room->playerCount = 1 + i % 8;
        room->maxPlayers = 8;
        room->visible = true;
        room->open = true;
        room->customProperties = Multiplayer::PropertyTable::New();
        room->customProperties->set_Item("LevelName"_s, String::FromUTF8("Level " + std::to_string(i % 9)));
        room->customProperties->set_Item("IsOpenForJoin"_s, scriptrt::Box(i % 3 != 0));
        room->customProperties->set_Item("MatchSetting"_s, String::FromUTF8(std::to_string(300 + i)));
        room->customProperties->set_Item("HostName"_s, String::FromUTF8("Host " + std::to_string(i)));
        (*rooms)[i] = room;
    }
    return rooms;
}

void BM_ListingsOfTwoHundredRooms(benchmark::State& state)
{
    EnsureEngine();
    if (!QuellinEngine::Application::get_isPlaying())
    {
        state.SkipWithError("the world is not playing: the services would not wake");
        return;
    }
    Lobby& lobby = TheLobby();
    auto rooms = Rooms();
    int32_t listed = 0;
    for (auto _ : state)
        listed = lobby.network->ListingsOf(rooms)->get_Length();
    if (listed != kRooms)
        state.SkipWithError("a room was not listed");
    state.SetItemsProcessed(state.iterations() * kRooms);
}
BENCHMARK(BM_ListingsOfTwoHundredRooms);

void BM_PlainObjectsOfTwoHundredRooms(benchmark::State& state)
{
    EnsureEngine();
    auto rooms = Rooms();
    for (auto _ : state)
    {
        auto plain = scriptrt::Array<Ref<PlainListing>>::New(kRooms);
        for (int32_t i = 0; i < kRooms; ++i)
        {
            Ref<Multiplayer::RoomInfo> room = (*rooms)[i];
            Ref<PlainListing> p = PlainListing::New();
            p->room = room;
            p->playerCount = room->get_playerCount();
            p->maxPlayers = room->get_maxPlayers();
            p->occupancyText = String::Concat(scriptrt::Box(p->playerCount)->ToString(), "/"_s,
                                              scriptrt::Box(p->maxPlayers)->ToString());
            Ref<Multiplayer::PropertyTable> properties = room->get_customProperties();
            p->host = scriptrt::Cast<String>(properties->get_Item("HostName"_s));
            p->isOpen = scriptrt::Unbox<bool>(properties->get_Item("IsOpenForJoin"_s));
            p->title = scriptrt::Cast<String>(properties->get_Item("LevelName"_s));
            p->subtitle = scriptrt::Cast<String>(properties->get_Item("MatchSetting"_s));
            (*plain)[i] = p;
        }
        benchmark::DoNotOptimize(plain.object());
    }
    state.SetItemsProcessed(state.iterations() * kRooms);
}
BENCHMARK(BM_PlainObjectsOfTwoHundredRooms);
} // namespace
