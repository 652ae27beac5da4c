#include "Game/Online/Lobby/RoomListEntry.h"

#include <string>

#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
Ref<String> OrEmpty(Ref<String> text)
{
    return text == nullptr ? String::Empty() : text;
}
} // namespace

Ref<String> RoomListEntry::CountText(Ref<RoomEntryModel> room)
{
    return String::Concat("Players: "_s, String::FromUTF8(std::to_string(room->playerCount)));
}

Ref<String> RoomListEntry::SubtitleText(Ref<RoomEntryModel> room)
{
    return String::Concat("Mode: "_s, OrEmpty(room->get_subtitleText())->ToLower());
}

void RoomListEntry::Bind(Ref<RoomEntryModel> room)
{
    if (room == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("room"_s));
    model = room;
    if (hostLabel != nullptr)
        hostLabel->set_text(OrEmpty(room->get_hostText()));
    if (titleLabel != nullptr)
        titleLabel->set_text(OrEmpty(room->get_titleText()));
    if (countLabel != nullptr)
        countLabel->set_text(CountText(room));
    if (subtitleLabel != nullptr)
        subtitleLabel->set_text(SubtitleText(room));
}
} // namespace Game

SCRIPT_REFLECT(Game::RoomListEntry, "Game", SCRIPT_FIELD(hostLabel), SCRIPT_FIELD(titleLabel), SCRIPT_FIELD(countLabel),
               SCRIPT_FIELD(subtitleLabel), SCRIPT_FIELD(model), SCRIPT_METHOD(Bind));
