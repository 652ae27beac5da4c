#pragma once
// RoomListEntry: one row of the lobby's room list, showing a RoomEntryModel: the host, the
// title, "Players: " and the player count, "Mode: " and the subtitle in lower case.
//
//     entry->Bind(model);     // keeps the model and fills the four labels once
//
// A label the prefab leaves unset stays unset; the others are still filled. A null model raises
// ArgumentNullException("room").
#include "Game/Online/Lobby/LobbyRecords.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
class RoomListEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RoomListEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> hostLabel;
    Ref<QuellinEngine::UI::Text> titleLabel;
    Ref<QuellinEngine::UI::Text> countLabel;
    Ref<QuellinEngine::UI::Text> subtitleLabel;
    Ref<RoomEntryModel> model;

    void Bind(Ref<RoomEntryModel> room);

    static Ref<System::String> CountText(Ref<RoomEntryModel> room);
    static Ref<System::String> SubtitleText(Ref<RoomEntryModel> room);
};
} // namespace Game
