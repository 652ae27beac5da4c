#include "ScriptAPI/LegacyNetworking.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

using scriptrt::Ref;

namespace QuellinEngine
{
// ---- NetworkPlayer ----------------------------------------------------------------------------

void NetworkPlayer::ctor(Ref<System::String>, int32_t)
{
    Debug::LogError("NetworkPlayer is made by the networking; one cannot be made from an address and a port."_s);
    index = 0;
}

Ref<System::String> NetworkPlayer::get_ipAddress() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index);
}

int32_t NetworkPlayer::get_port() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index);
}

Ref<System::String> NetworkPlayer::get_guid() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index);
}

Ref<System::String> NetworkPlayer::get_externalIP() const
{
    return Internal_GetExternalIP();
}

int32_t NetworkPlayer::get_externalPort() const
{
    return Internal_GetExternalPort();
}

bool NetworkPlayer::Equals(Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return scriptrt::Unbox<NetworkPlayer>(other).index == index;
}

Ref<System::String> NetworkPlayer::ToString() const
{
    return ""_s + index;
}

Ref<System::String> NetworkPlayer::Internal_GetIPAddress(int32_t index)
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)",
                                            System::String * (int32_t))(index));
}

int32_t NetworkPlayer::Internal_GetPort(int32_t index)
{
    return SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetPort(System.Int32)", int32_t(int32_t))(index);
}

Ref<System::String> NetworkPlayer::Internal_GetExternalIP()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetExternalIP()", System::String * ())());
}

int32_t NetworkPlayer::Internal_GetExternalPort()
{
    return SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetExternalPort()", int32_t())();
}

Ref<System::String> NetworkPlayer::Internal_GetLocalIP()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetLocalIP()", System::String * ())());
}

int32_t NetworkPlayer::Internal_GetLocalPort()
{
    return SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetLocalPort()", int32_t())();
}

int32_t NetworkPlayer::Internal_GetPlayerIndex()
{
    return SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetPlayerIndex()", int32_t())();
}

Ref<System::String> NetworkPlayer::Internal_GetGUID(int32_t index)
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetGUID(System.Int32)", System::String * (int32_t))(index));
}

Ref<System::String> NetworkPlayer::Internal_GetLocalGUID()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.NetworkPlayer::Internal_GetLocalGUID()", System::String * ())());
}

// ---- NetworkViewID ----------------------------------------------------------------------------

NetworkViewID NetworkViewID::get_unassigned()
{
    NetworkViewID value{0, 0, 0};
    SCRIPT_ICALL("QuellinEngine.NetworkViewID::INTERNAL_get_unassigned(QuellinEngine.NetworkViewID&)",
                 void(NetworkViewID*))
    (&value);
    return value;
}

bool NetworkViewID::get_isMine() const
{
    return Internal_IsMine(*this);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    NetworkPlayer player{0};
    Internal_GetOwner(*this, player);
    return player;
}

Ref<System::String> NetworkViewID::ToString() const
{
    return Internal_GetString(*this);
}

bool NetworkViewID::op_Equality(NetworkViewID a, NetworkViewID b)
{
    return Internal_Compare(a, b);
}

bool NetworkViewID::Equals(Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return Internal_Compare(*this, scriptrt::Unbox<NetworkViewID>(other));
}

bool NetworkViewID::Internal_IsMine(NetworkViewID value)
{
    return SCRIPT_ICALL("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(QuellinEngine.NetworkViewID&)",
                        bool(NetworkViewID*))(&value);
}

void NetworkViewID::Internal_GetOwner(NetworkViewID value, NetworkPlayer& player)
{
    SCRIPT_ICALL("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(QuellinEngine.NetworkViewID&,"
                 "QuellinEngine.NetworkPlayer&)",
                 void(NetworkViewID*, NetworkPlayer*))
    (&value, &player);
}

Ref<System::String> NetworkViewID::Internal_GetString(NetworkViewID value)
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(QuellinEngine.NetworkViewID&)",
                     System::String * (NetworkViewID*))(&value));
}

bool NetworkViewID::Internal_Compare(NetworkViewID a, NetworkViewID b)
{
    return SCRIPT_ICALL("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(QuellinEngine.NetworkViewID&,"
                        "QuellinEngine.NetworkViewID&)",
                        bool(NetworkViewID*, NetworkViewID*))(&a, &b);
}

// ---- NetworkMessageInfo, NetworkView -----------------------------------------------------------

Ref<NetworkView> NetworkMessageInfo::get_networkView() const
{
    if (NetworkViewID::op_Equality(m_ViewID, NetworkViewID::get_unassigned()))
    {
        Debug::LogError("No NetworkView is assigned to this NetworkMessageInfo object. Note that this is expected in "
                        "OnNetworkInstantiate()."_s);
        return NullNetworkView();
    }
    return NetworkView::Find(m_ViewID);
}

Ref<NetworkView> NetworkMessageInfo::NullNetworkView() const
{
    return Ref<NetworkView>(SCRIPT_ICALL("QuellinEngine.NetworkMessageInfo::NullNetworkView()",
                                         NetworkView * (const NetworkMessageInfo*))(this));
}

Ref<NetworkView> NetworkView::Find(NetworkViewID viewID)
{
    return Ref<NetworkView>(SCRIPT_ICALL("QuellinEngine.NetworkView::INTERNAL_CALL_Find(QuellinEngine.NetworkViewID&)",
                                         NetworkView * (NetworkViewID*))(&viewID));
}

void NetworkView::RPC(Ref<System::String> name, RPCMode mode, Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    Internal_RPC(name, static_cast<int32_t>(mode), -1, args);
}

void NetworkView::RPC(Ref<System::String> name, NetworkPlayer target, Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    Internal_RPC(name, 3, target.index, args);
}

void NetworkView::Internal_RPC(Ref<System::String> name, int32_t mode, int32_t target,
                               Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    SCRIPT_ICALL("QuellinEngine.NetworkView::Internal_RPC(System.String,System.Int32,System.Int32,System.Object[])",
                 void(NetworkView*, System::String*, int32_t, int32_t, scriptrt::Array<Ref<System::Object>>*))
    (this, name.get(), mode, target, args.get());
}

// ---- BitStream ----------------------------------------------------------------------------------

bool BitStream::get_isReading()
{
    return SCRIPT_ICALL("QuellinEngine.BitStream::get_isReading()", bool(BitStream*))(this);
}

bool BitStream::get_isWriting()
{
    return SCRIPT_ICALL("QuellinEngine.BitStream::get_isWriting()", bool(BitStream*))(this);
}

void BitStream::Serialize(bool& value)
{
    int32_t flag = value ? 1 : 0;
    Serializeb(flag);
    value = flag != 0;
}

void BitStream::Serialize(uint16_t& value)
{
    Serializec(value);
}

void BitStream::Serialize(int16_t& value)
{
    Serializes(value);
}

void BitStream::Serialize(int32_t& value)
{
    Serializei(value);
}

void BitStream::Serialize(float& value, float maxDelta)
{
    Serializef(value, maxDelta);
}

void BitStream::Serialize(Quaternion& value, float maxDelta)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::INTERNAL_CALL_Serializeq(QuellinEngine.BitStream,QuellinEngine.Quaternion&,"
                 "System.Single)",
                 void(BitStream*, Quaternion*, float))
    (this, &value, maxDelta);
}

void BitStream::Serialize(Vector3& value, float maxDelta)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::INTERNAL_CALL_Serializev(QuellinEngine.BitStream,QuellinEngine.Vector3&,"
                 "System.Single)",
                 void(BitStream*, Vector3*, float))
    (this, &value, maxDelta);
}

void BitStream::Serialize(NetworkPlayer& value)
{
    Serializei(value.index);
}

void BitStream::Serialize(NetworkViewID& value)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::INTERNAL_CALL_Serializen(QuellinEngine.BitStream,QuellinEngine."
                 "NetworkViewID&)",
                 void(BitStream*, NetworkViewID*))
    (this, &value);
}

void BitStream::Serialize(Ref<System::String>& value)
{
    System::String* raw = value.get();
    SCRIPT_ICALL("QuellinEngine.BitStream::Serialize(System.String&)", void(BitStream*, System::String**))(this, &raw);
    value = Ref<System::String>(raw);
}

void BitStream::Serializeb(int32_t& value)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializeb(System.Int32&)", void(BitStream*, int32_t*))(this, &value);
}

void BitStream::Serializec(uint16_t& value)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializec(System.Char&)", void(BitStream*, uint16_t*))(this, &value);
}

void BitStream::Serializes(int16_t& value)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializes(System.Int16&)", void(BitStream*, int16_t*))(this, &value);
}

void BitStream::Serializei(int32_t& value)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializei(System.Int32&)", void(BitStream*, int32_t*))(this, &value);
}

void BitStream::Serializef(float& value, float maxDelta)
{
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializef(System.Single&,System.Single)", void(BitStream*, float*, float))
    (this, &value, maxDelta);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::NetworkPlayer, "QuellinEngine", SCRIPT_FIELD(index), SCRIPT_PROPERTY(ipAddress),
               SCRIPT_PROPERTY(port), SCRIPT_PROPERTY(guid), SCRIPT_PROPERTY(externalIP), SCRIPT_PROPERTY(externalPort),
               SCRIPT_PROPERTY(unassigned), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString));
SCRIPT_REFLECT(QuellinEngine::NetworkViewID, "QuellinEngine", SCRIPT_FIELD(m_LevelPrefix), SCRIPT_FIELD(m_ID),
               SCRIPT_FIELD(m_Type), SCRIPT_PROPERTY(unassigned), SCRIPT_PROPERTY(isMine), SCRIPT_PROPERTY(owner),
               SCRIPT_METHOD(ToString), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode));
SCRIPT_REFLECT(QuellinEngine::NetworkMessageInfo, "QuellinEngine", SCRIPT_FIELD(m_TimeStamp), SCRIPT_FIELD(m_Sender),
               SCRIPT_FIELD(m_ViewID), SCRIPT_PROPERTY(timestamp), SCRIPT_PROPERTY(sender),
               SCRIPT_PROPERTY(networkView));
SCRIPT_REFLECT(QuellinEngine::HostData, "QuellinEngine", SCRIPT_FIELD(m_Nat), SCRIPT_FIELD(m_GameType),
               SCRIPT_FIELD(m_GameName), SCRIPT_FIELD(m_ConnectedPlayers), SCRIPT_FIELD(m_PlayerLimit),
               SCRIPT_FIELD(m_IP), SCRIPT_FIELD(m_Port), SCRIPT_FIELD(m_PasswordProtected), SCRIPT_FIELD(m_Comment),
               SCRIPT_FIELD(m_GUID), SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(useNat), SCRIPT_PROPERTY(gameType),
               SCRIPT_PROPERTY(gameName), SCRIPT_PROPERTY(connectedPlayers), SCRIPT_PROPERTY(playerLimit),
               SCRIPT_PROPERTY(ip), SCRIPT_PROPERTY(port), SCRIPT_PROPERTY(passwordProtected), SCRIPT_PROPERTY(comment),
               SCRIPT_PROPERTY(guid));
SCRIPT_REFLECT(QuellinEngine::NetworkView, "QuellinEngine", SCRIPT_METHOD(Find),
               SCRIPT_METHOD_SIG(RPC, void(scriptrt::Ref<System::String>, QuellinEngine::RPCMode,
                                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>>)),
               SCRIPT_METHOD_SIG(RPC, void(scriptrt::Ref<System::String>, QuellinEngine::NetworkPlayer,
                                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>>)));
SCRIPT_REFLECT(QuellinEngine::BitStream, "QuellinEngine", SCRIPT_FIELD(m_Ptr), SCRIPT_METHOD(ctor),
               SCRIPT_PROPERTY(isReading), SCRIPT_PROPERTY(isWriting));
static_assert(sizeof(QuellinEngine::NetworkViewID) == 12, "NetworkViewID keeps the engine's layout");
