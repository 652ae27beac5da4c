#pragma once
// The match manager's readers of its peer's messages, fed with room-protocol bytes: one input is
// one received remote call (the server's RemoteCallReceived message), run through the match's
// network view the way the multiplayer dispatcher runs a call that arrived, when it names one of
// the match manager's receivers. Shared by the fuzz target fuzz_match_messages and the match
// manager's test that reads every seed and its mutations in the normal build.
//
// Calls that would leave the battle or the room (a fleet that loads the level, a kick, the match's
// start) are not read here: they are the scene flow's, not a reader's.
#include "Kits/Multiplayer/Protocol.h"
#include "Tools/Fuzz/MatchMessageSeeds.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Box.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MatchMessageReader
{
inline const std::vector<std::string>& Methods()
{
    static const std::vector<std::string> methods = {"OnNextTurn",
                                                     "OnShot",
                                                     "OnDamage",
                                                     "OnSelectTurret",
                                                     "OnSelectSecondary",
                                                     "OnSelectPowerUp",
                                                     "OnPickUp",
                                                     "OnSelectionAction1",
                                                     "OnSelectionAction2",
                                                     "OnSelectionAction3",
                                                     "OnSelectObject",
                                                     "OnPickupLayout",
                                                     "OnHudMessage",
                                                     "OnSurrender",
                                                     "OnBattleReady",
                                                     "OnBattleState",
                                                     "OnGamerId",
                                                     "OnGuestGamerId",
                                                     "OnSides",
                                                     "OnRoomFlag",
                                                     "OnMatchOption",
                                                     "OnMatchValue",
                                                     "OnLevelName",
                                                     "OnMatchId",
                                                     "OnPlayerSideAll",
                                                     "OnPlayerSide",
                                                     "OnChatLine",
                                                     "OnTyping",
                                                     "OnKeepAlive"};
    return methods;
}

// A value as the dispatcher hands it to a receiver: the kinds the match's calls carry, the
// others as nothing (a receiver's parameters then do not fit, as with any stray kind).
inline scriptrt::Ref<System::Object> Managed(const mp::Value& value)
{
    if (const bool* v = value.AsBool())
        return scriptrt::Box(*v);
    if (const int32_t* v = value.AsInt32())
        return scriptrt::Box(*v);
    if (const int64_t* v = value.AsInt64())
        return scriptrt::Box(*v);
    if (const float* v = value.AsFloat())
        return scriptrt::Box(*v);
    if (const double* v = value.AsDouble())
        return scriptrt::Box(*v);
    if (const std::string* v = value.AsText())
        return scriptrt::Ref<System::Object>(System::String::FromUTF8(*v));
    if (const mp::Vector3* v = value.AsVector3())
        return scriptrt::Box(QuellinEngine::Vector3{v->x, v->y, v->z});
    return nullptr;
}

// Runs the call in the bytes on the view; false when the bytes are no call to a receiver here.
inline bool Read(Multiplayer::MultiplayerView* view, const uint8_t* data, size_t size)
{
    std::optional<mp::Protocol::Message> message = mp::Protocol::Decode(data, size);
    auto* call = message ? std::get_if<mp::Protocol::RemoteCallReceived>(&*message) : nullptr;
    if (call == nullptr || call->viewId != view->viewID)
        return false;
    const std::vector<std::string>& methods = Methods();
    if (std::find(methods.begin(), methods.end(), call->method) == methods.end())
        return false;
    auto arguments = Multiplayer::ObjectArray::New(int32_t(call->arguments.size()));
    for (size_t i = 0; i < call->arguments.size(); ++i)
        (*arguments)[int32_t(i)] = Managed(call->arguments[i]);
    view->Receive(System::String::FromUTF8(call->method), arguments, call->senderActor);
    return true;
}
} // namespace MatchMessageReader
