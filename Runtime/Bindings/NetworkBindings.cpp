// Native half of the legacy networking's script classes: QuellinEngine.NetworkPlayer (the
// player queries of the network manager), QuellinEngine.NetworkViewID and NetworkView.Find,
// QuellinEngine.BitStream (a script's OnSerializeNetworkView packing through the state packer
// in use) and NetworkMessageInfo's null view. Main thread only.
#include "Runtime/Bindings/NetworkScriptBridge.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
ScriptingStringPtr Text(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), text.size());
}

// ---- NetworkPlayer ---------------------------------------------------------------------------------

ScriptingStringPtr NetworkPlayer_GetIPAddress(int32_t index)
{
    NetworkManager* net = GetNetworkManager();
    return Text(net != nullptr ? net->GetIPAddress(index) : std::string());
}

int32_t NetworkPlayer_GetPort(int32_t index)
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr ? net->GetPort(index) : 0;
}

ScriptingStringPtr NetworkPlayer_GetExternalIP()
{
    NetworkManager* net = GetNetworkManager();
    return Text(net != nullptr ? net->GetExternalIP() : netkit::kUnassignedAddress.ToString(false));
}

int32_t NetworkPlayer_GetExternalPort()
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr ? net->GetExternalPort() : 0;
}

ScriptingStringPtr NetworkPlayer_GetLocalIP()
{
    return Text(GetLocalIP());
}

int32_t NetworkPlayer_GetLocalPort()
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr ? net->GetLocalPort() : 0;
}

int32_t NetworkPlayer_GetPlayerIndex()
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr ? net->GetPlayerID() : -1;
}

ScriptingStringPtr NetworkPlayer_GetGUID(int32_t index)
{
    NetworkManager* net = GetNetworkManager();
    return Text(net != nullptr ? net->GetGUID(index) : std::string("0"));
}

ScriptingStringPtr NetworkPlayer_GetLocalGUID()
{
    NetworkManager* net = GetNetworkManager();
    return Text(net != nullptr ? net->GetLocalGUID() : std::string("0"));
}

// ---- NetworkViewID and NetworkView -----------------------------------------------------------------

void NetworkViewID_get_unassigned(NetworkViewID* out)
{
    *out = NetworkViewID();
}

bool NetworkViewID_IsMine(NetworkViewID* id)
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr && net->FindOwner(*id) == net->GetPlayerID();
}

void NetworkViewID_GetOwner(NetworkViewID* id, int32_t* player)
{
    NetworkManager* net = GetNetworkManager();
    *player = net != nullptr ? net->FindOwner(*id) : -1;
}

ScriptingStringPtr NetworkViewID_GetString(NetworkViewID* id)
{
    return Text(id->ToString());
}

bool NetworkViewID_Compare(NetworkViewID* a, NetworkViewID* b)
{
    return *a == *b;
}

ScriptingObjectPtr NetworkView_Find(NetworkViewID* id)
{
    NetworkManager* net = GetNetworkManager();
    NetworkView* view = net != nullptr ? net->FindView(*id) : nullptr;
    return view != nullptr ? GetOrCreateScriptingWrapper(view) : nullptr;
}

void NetworkView_Internal_RPC(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode, int32_t target,
                              ScriptingArrayPtr arguments)
{
    NetworkView& view = GetNativeOrRaise<NetworkView>(self);
    if (name == nullptr)
        RaiseArgumentNullException("name");
    const std::string function = ScriptingStringToEngineString(name).c_str();
    netkit::BitStream stream;
    std::string error;
    if (!WriteScriptRPCArguments(arguments, stream, error))
    {
        if (NetworkManager* net = GetNetworkManager())
            net->NetworkError(&view, "Can't send RPC function '%s': %s", function.c_str(), error.c_str());
        else
            LogErrorMessage("Can't send RPC function '" + function + "': " + error);
        return;
    }
    view.RPC(function.c_str(), mode, target, stream);
}

ScriptingObjectPtr NetworkMessageInfo_NullNetworkView(void*)
{
    return nullptr;
}

// ---- BitStream ----------------------------------------------------------------------------------

// The packer in use from the object's first field; only valid during the call that made it.
StatePacker& PackerOrRaise(ScriptingObjectPtr self)
{
    StatePacker* packer = nullptr;
    if (self != nullptr)
        std::memcpy(&packer, reinterpret_cast<const char*>(self) + kScriptingObjectHeaderSize, sizeof(packer));
    if (packer == nullptr)
        RaiseNullReferenceException("CHECK_PTR");
    return *packer;
}

void BitStream_Serializeb(ScriptingObjectPtr self, int32_t* value)
{
    StatePacker& packer = PackerOrRaise(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

void BitStream_Serializec(ScriptingObjectPtr self, uint16_t* value)
{
    StatePacker& packer = PackerOrRaise(self);
    // Only the low 8 bits of the script character travel.
    char low = static_cast<char>(*value & 0xFF);
    packer.Serialize(low);
    *value = static_cast<uint16_t>((*value & 0xFF00) | static_cast<uint8_t>(low));
}

void BitStream_Serializes(ScriptingObjectPtr self, int16_t* value)
{
    StatePacker& packer = PackerOrRaise(self);
    short v = *value;
    packer.Serialize(v);
    *value = v;
}

void BitStream_Serializei(ScriptingObjectPtr self, int32_t* value)
{
    StatePacker& packer = PackerOrRaise(self);
    int v = *value;
    packer.Serialize(v);
    *value = v;
}

void BitStream_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOrRaise(self).Serialize(*value, maxDelta);
}

void BitStream_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    PackerOrRaise(self).Serialize(*value, maxDelta);
}

void BitStream_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    PackerOrRaise(self).Serialize(*value, maxDelta);
}

void BitStream_Serializen(ScriptingObjectPtr self, NetworkViewID* value)
{
    PackerOrRaise(self).Serialize(*value);
}

bool BitStream_get_isReading(ScriptingObjectPtr self)
{
    return PackerOrRaise(self).IsReading();
}

bool BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return !PackerOrRaise(self).IsReading();
}

void BitStream_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value)
{
    StatePacker& packer = PackerOrRaise(self);
    std::string text;
    if (!packer.IsReading())
    {
        const EngineString written = ScriptingStringToEngineString(*value);
        text.assign(written.c_str(), written.size());
    }
    packer.Serialize(text);
    if (packer.IsReading())
        *value = Text(text);
}
} // namespace

void RegisterNetworkInternalCalls()
{
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetIPAddress", &NetworkPlayer_GetIPAddress);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetPort", &NetworkPlayer_GetPort);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetExternalIP", &NetworkPlayer_GetExternalIP);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetExternalPort", &NetworkPlayer_GetExternalPort);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetLocalIP", &NetworkPlayer_GetLocalIP);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetLocalPort", &NetworkPlayer_GetLocalPort);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetPlayerIndex", &NetworkPlayer_GetPlayerIndex);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetGUID", &NetworkPlayer_GetGUID);
    RegisterInternalCall("QuellinEngine.NetworkPlayer::Internal_GetLocalGUID", &NetworkPlayer_GetLocalGUID);
    RegisterInternalCall("QuellinEngine.NetworkViewID::INTERNAL_get_unassigned", &NetworkViewID_get_unassigned);
    RegisterInternalCall("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", &NetworkViewID_IsMine);
    RegisterInternalCall("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner", &NetworkViewID_GetOwner);
    RegisterInternalCall("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString", &NetworkViewID_GetString);
    RegisterInternalCall("QuellinEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", &NetworkViewID_Compare);
    RegisterInternalCall("QuellinEngine.NetworkView::INTERNAL_CALL_Find", &NetworkView_Find);
    RegisterInternalCall("QuellinEngine.NetworkView::Internal_RPC", &NetworkView_Internal_RPC);
    RegisterInternalCall("QuellinEngine.NetworkMessageInfo::NullNetworkView", &NetworkMessageInfo_NullNetworkView);
    RegisterInternalCall("QuellinEngine.BitStream::Serializeb", &BitStream_Serializeb);
    RegisterInternalCall("QuellinEngine.BitStream::Serializec", &BitStream_Serializec);
    RegisterInternalCall("QuellinEngine.BitStream::Serializes", &BitStream_Serializes);
    RegisterInternalCall("QuellinEngine.BitStream::Serializei", &BitStream_Serializei);
    RegisterInternalCall("QuellinEngine.BitStream::Serializef", &BitStream_Serializef);
    RegisterInternalCall("QuellinEngine.BitStream::INTERNAL_CALL_Serializeq", &BitStream_Serializeq);
    RegisterInternalCall("QuellinEngine.BitStream::INTERNAL_CALL_Serializev", &BitStream_Serializev);
    RegisterInternalCall("QuellinEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_Serializen);
    RegisterInternalCall("QuellinEngine.BitStream::get_isReading", &BitStream_get_isReading);
    RegisterInternalCall("QuellinEngine.BitStream::get_isWriting", &BitStream_get_isWriting);
    RegisterInternalCall("QuellinEngine.BitStream::Serialize", &BitStream_Serialize);
}
