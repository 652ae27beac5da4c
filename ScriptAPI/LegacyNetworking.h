#pragma once
// The legacy networking's script classes: NetworkPlayer (a player by its index), NetworkViewID
// (a view's identity on every peer), NetworkMessageInfo (what a call or a state pass is told
// about its origin), HostData (one row of a master-server host list), the view lookup NetworkView.Find and BitStream (a
// script's OnSerializeNetworkView packing).
//
//     NetworkPlayer me;  me.index = NetworkPlayer::Internal_GetPlayerIndex();
//     Ref<NetworkView> view = NetworkView::Find(id);      // null when no view has it
#include <cstdint>

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RPC.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class NetworkView;

struct NetworkPlayer
{
    SCRIPT_STRUCT(NetworkPlayer);
    int32_t index;

    // Ignores both arguments and logs an error: players come from the network, not from text.
    void ctor(scriptrt::Ref<System::String> ip, int32_t port);
    scriptrt::Ref<System::String> get_ipAddress() const;
    int32_t get_port() const;
    scriptrt::Ref<System::String> get_guid() const;
    scriptrt::Ref<System::String> get_externalIP() const;
    int32_t get_externalPort() const;
    static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    bool Equals(scriptrt::Ref<System::Object> other) const;
    int32_t GetHashCode() const { return index; }
    scriptrt::Ref<System::String> ToString() const;

    static scriptrt::Ref<System::String> Internal_GetIPAddress(int32_t index);
    static int32_t Internal_GetPort(int32_t index);
    static scriptrt::Ref<System::String> Internal_GetExternalIP();
    static int32_t Internal_GetExternalPort();
    static scriptrt::Ref<System::String> Internal_GetLocalIP();
    static int32_t Internal_GetLocalPort();
    static int32_t Internal_GetPlayerIndex();
    static scriptrt::Ref<System::String> Internal_GetGUID(int32_t index);
    static scriptrt::Ref<System::String> Internal_GetLocalGUID();
};

struct NetworkViewID
{
    SCRIPT_STRUCT(NetworkViewID);
    int32_t m_LevelPrefix;
    int32_t m_ID;
    int32_t m_Type;

    static NetworkViewID get_unassigned();
    bool get_isMine() const;
    NetworkPlayer get_owner() const;
    scriptrt::Ref<System::String> ToString() const;
    static bool op_Equality(NetworkViewID a, NetworkViewID b);
    static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !op_Equality(a, b); }
    bool Equals(scriptrt::Ref<System::Object> other) const;
    int32_t GetHashCode() const { return m_LevelPrefix ^ m_ID ^ m_Type; }

private:
    static bool Internal_IsMine(NetworkViewID value);
    static void Internal_GetOwner(NetworkViewID value, NetworkPlayer& player);
    static scriptrt::Ref<System::String> Internal_GetString(NetworkViewID value);
    static bool Internal_Compare(NetworkViewID a, NetworkViewID b);
};

struct NetworkMessageInfo
{
    SCRIPT_STRUCT(NetworkMessageInfo);
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    // The view the message came for; an unassigned identifier logs an error and gives null.
    scriptrt::Ref<NetworkView> get_networkView() const;

private:
    scriptrt::Ref<NetworkView> NullNetworkView() const;
};

class HostData : public System::Object
{
    SCRIPT_CLASS(HostData, System::Object);

public:
    void ctor() {}
    bool get_useNat() const { return m_Nat != 0; }
    void set_useNat(bool value) { m_Nat = value ? 1 : 0; }
    scriptrt::Ref<System::String> get_gameType() const { return m_GameType; }
    void set_gameType(scriptrt::Ref<System::String> value) { m_GameType = value; }
    scriptrt::Ref<System::String> get_gameName() const { return m_GameName; }
    void set_gameName(scriptrt::Ref<System::String> value) { m_GameName = value; }
    int32_t get_connectedPlayers() const { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() const { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> get_ip() const { return m_IP; }
    void set_ip(scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> value) { m_IP = value; }
    int32_t get_port() const { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    bool get_passwordProtected() const { return m_PasswordProtected != 0; }
    void set_passwordProtected(bool value) { m_PasswordProtected = value ? 1 : 0; }
    scriptrt::Ref<System::String> get_comment() const { return m_Comment; }
    void set_comment(scriptrt::Ref<System::String> value) { m_Comment = value; }
    scriptrt::Ref<System::String> get_guid() const { return m_GUID; }
    void set_guid(scriptrt::Ref<System::String> value) { m_GUID = value; }

    int32_t m_Nat;
    scriptrt::Ref<System::String> m_GameType;
    scriptrt::Ref<System::String> m_GameName;
    int32_t m_ConnectedPlayers;
    int32_t m_PlayerLimit;
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> m_IP;
    int32_t m_Port;
    int32_t m_PasswordProtected;
    scriptrt::Ref<System::String> m_Comment;
    scriptrt::Ref<System::String> m_GUID;
};

// Who receives a call by name; the buffered modes are also kept for players that join later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};
SCRIPT_ENUM(RPCMode, "QuellinEngine", Server, Others, All, OthersBuffered, AllBuffered);

class NetworkView : public Behaviour
{
    SCRIPT_CLASS(NetworkView, Behaviour);

public:
    static scriptrt::Ref<NetworkView> Find(NetworkViewID viewID);
    // Calls the [RPC] method `name` on the receivers' scripts of this view's game object. Each
    // argument is a bool, int, float, string, NetworkPlayer, NetworkViewID, Vector3 or
    // Quaternion (boxed), or a one-dimensional array of those or of bytes; anything else logs an
    // error and sends nothing.
    //
    //     auto args = scriptrt::Array<Ref<System::Object>>::New(2);
    //     (*args)[0] = scriptrt::Box(3);  (*args)[1] = aims;   // an int and a Vector3[]
    //     networkView->RPC("Salvo"_s, RPCMode::Others, args);
    void RPC(scriptrt::Ref<System::String> name, RPCMode mode,
             scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args);
    // The same for one player.
    void RPC(scriptrt::Ref<System::String> name, NetworkPlayer target,
             scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args);

private:
    void Internal_RPC(scriptrt::Ref<System::String> name, int32_t mode, int32_t target,
                      scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args);
};

// Valid only inside the OnSerializeNetworkView call that received it: the native packer is
// gone afterwards, and every call then raises NullReferenceException "CHECK_PTR".
class BitStream : public System::Object
{
    SCRIPT_CLASS(BitStream, System::Object);

public:
    void ctor() {}
    bool get_isReading();
    bool get_isWriting();
    void Serialize(bool& value);
    void Serialize(uint16_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta = 1e-5f);
    void Serialize(Quaternion& value, float maxDelta = 1e-5f);
    void Serialize(Vector3& value, float maxDelta = 1e-5f);
    void Serialize(NetworkPlayer& value);
    void Serialize(NetworkViewID& value);
    void Serialize(scriptrt::Ref<System::String>& value);

    intptr_t m_Ptr;

private:
    void Serializeb(int32_t& value);
    void Serializec(uint16_t& value);
    void Serializes(int16_t& value);
    void Serializei(int32_t& value);
    void Serializef(float& value, float maxDelta);
};
} // namespace QuellinEngine
