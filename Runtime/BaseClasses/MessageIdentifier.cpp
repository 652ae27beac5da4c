#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

// name, script parameter, identifier, parameter type (resolved later), options, parameter type name
MessageIdentifier kOnTriggerEnter = {"OnTriggerEnter", nullptr, -1, nullptr, 1, "Collider"};
MessageIdentifier kOnTriggerExit = {"OnTriggerExit", nullptr, -1, nullptr, 1, "Collider"};
MessageIdentifier kOnTriggerStay = {"OnTriggerStay", nullptr, -1, nullptr, 1, "Collider"};
MessageIdentifier kOnCollisionEnter = {"OnCollisionEnter", nullptr, -1, nullptr, 1, "Collision"};
MessageIdentifier kOnCollisionExit = {"OnCollisionExit", nullptr, -1, nullptr, 1, "Collision"};
MessageIdentifier kOnCollisionStay = {"OnCollisionStay", nullptr, -1, nullptr, 1, "Collision"};
MessageIdentifier kOnCollisionEnter2D = {"OnCollisionEnter2D", nullptr, -1, nullptr, 1, "Collision2D"};
MessageIdentifier kOnCollisionExit2D = {"OnCollisionExit2D", nullptr, -1, nullptr, 1, "Collision2D"};
MessageIdentifier kOnCollisionStay2D = {"OnCollisionStay2D", nullptr, -1, nullptr, 1, "Collision2D"};
MessageIdentifier kOnTriggerEnter2D = {"OnTriggerEnter2D", nullptr, -1, nullptr, 1, "Collider2D"};
MessageIdentifier kOnTriggerExit2D = {"OnTriggerExit2D", nullptr, -1, nullptr, 1, "Collider2D"};
MessageIdentifier kOnTriggerStay2D = {"OnTriggerStay2D", nullptr, -1, nullptr, 1, "Collider2D"};
MessageIdentifier kOnJointBreak2D = {"OnJointBreak2D", nullptr, -1, nullptr, 1, "Joint2D"};
MessageIdentifier kOnJointBreak = {"OnJointBreak", nullptr, -1, nullptr, 1, "float"};
MessageIdentifier kOnTransformChanged = {"OnTransformChanged", nullptr, -1, nullptr, 0, "int"};
MessageIdentifier kOnBeforeTransformParentChanged = {
    "OnBeforeTransformParentChanged", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnTransformParentChanged = {"OnTransformParentChanged", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnTransformChildrenChanged = {"OnTransformChildrenChanged", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnParticleCollision = {"OnParticleCollision", nullptr, -1, nullptr, 1, "GameObject"};
MessageIdentifier kOnParticleTrigger = {"OnParticleTrigger", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnDidModifyMeshValidity = {"OnDidModifyMeshValidity", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDidModifyMeshDelete = {"OnDidModifyMeshDelete", nullptr, -1, nullptr, 0, "Mesh"};
MessageIdentifier kOnDidModifyMeshBounds = {"OnDidModifyMeshBounds", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDidModifyMesh = {"OnDidModifyMesh", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnLayersChanged = {"OnLayersChanged", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDestroyedComponent = {"OnDestroyedComponent", nullptr, -1, nullptr, 2, nullptr};
MessageIdentifier kOnDidAddComponent = {"OnDidAddComponent", nullptr, -1, nullptr, 0, "Component"};
MessageIdentifier kOnDidRemoveComponent = {"OnDidRemoveComponent", nullptr, -1, nullptr, 0, "Component"};
MessageIdentifier kOnBecameVisible = {"OnBecameVisible", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnBecameInvisible = {"OnBecameInvisible", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnWillRenderObject = {"OnWillRenderObject", nullptr, -1, nullptr, 5, nullptr};
MessageIdentifier kOnPreCull = {"OnPreCull", nullptr, -1, nullptr, 5, nullptr};
MessageIdentifier kOnPostRender = {"OnPostRender", nullptr, -1, nullptr, 5, nullptr};
MessageIdentifier kOnPreRender = {"OnPreRender", nullptr, -1, nullptr, 5, nullptr};
MessageIdentifier kOnControllerColliderHit = {"OnControllerColliderHit", nullptr, -1, nullptr, 1, "CodeObject"};
MessageIdentifier kOnAnimatorMove = {"OnAnimatorMove", nullptr, -1, nullptr, 5, nullptr};
MessageIdentifier kOnAnimatorMoveBuiltin = {"OnAnimatorMoveBuiltin", nullptr, -1, nullptr, 0, "RootMotionData"};
MessageIdentifier kOnAnimatorIK = {"OnAnimatorIK", nullptr, -1, nullptr, 5, "int"};
MessageIdentifier kForceRecreateCollider = {"ForceRecreateCollider", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnServerInitialized = {"OnServerInitialized", "NetworkPlayer", -1, nullptr, 1, "int"};
MessageIdentifier kOnPlayerConnected = {"OnPlayerConnected", "NetworkPlayer", -1, nullptr, 1, "int"};
MessageIdentifier kOnConnectedToServer = {"OnConnectedToServer", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnPlayerDisconnected = {"OnPlayerDisconnected", "NetworkPlayer", -1, nullptr, 1, "int"};
MessageIdentifier kOnDisconnectedFromServer = {
    "OnDisconnectedFromServer", "NetworkDisconnection", -1, nullptr, 1, "int"};
MessageIdentifier kOnFailedToConnect = {"OnFailedToConnect", "NetworkConnectionError", -1, nullptr, 1, "int"};
MessageIdentifier kOnFailedToConnectToMasterServer = {
    "OnFailedToConnectToMasterServer", "NetworkConnectionError", -1, nullptr, 1, "int"};
MessageIdentifier kOnDisconnectedFromMasterServer = {
    "OnDisconnectedFromMasterServer", "NetworkDisconnection", -1, nullptr, 1, "int"};
MessageIdentifier kOnMasterServerEvent = {"OnMasterServerEvent", "MasterServerEvent", -1, nullptr, 1, "int"};
MessageIdentifier kOnLevelWasLoaded = {"OnLevelWasLoaded", nullptr, -1, nullptr, 1, "int"};
MessageIdentifier kOnApplicationPause = {"OnApplicationPause", nullptr, -1, nullptr, 1, "bool"};
MessageIdentifier kOnApplicationFocus = {"OnApplicationFocus", nullptr, -1, nullptr, 1, "bool"};
MessageIdentifier kOnApplicationQuit = {"OnApplicationQuit", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnTerrainChanged = {"OnTerrainChanged", "TerrainChangedFlags", -1, nullptr, 1, "int"};
MessageIdentifier kOnDidModifyAnimatorController = {"OnDidModifyAnimatorController", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDidModifyMotion = {"OnDidModifyMotion", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDidDeleteMotion = {"OnDidDeleteMotion", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnDidVelocityChange = {"OnDidVelocityChange", nullptr, -1, nullptr, 4, "Vector3f"};
MessageIdentifier kOnDidModifyAvatar = {"OnDidModifyAvatar", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnRectTransformRemoved = {"OnRectTransformRemoved", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnDidModifyAudioMixer = {"OnDidModifyAudioMixer", nullptr, -1, nullptr, 0, nullptr};
MessageIdentifier kOnChangeAudioMixerFloat = {"OnChangeAudioMixerFloat",  nullptr, -1, nullptr, 0,
                                              "AudioMixerLiveUpdateFloat"};
MessageIdentifier kOnChangeAudioMixerMute = {"OnChangeAudioMixerMute",  nullptr, -1, nullptr, 0,
                                             "AudioMixerLiveUpdateBool"};
MessageIdentifier kOnChangeAudioMixerSolo = {"OnChangeAudioMixerSolo",  nullptr, -1, nullptr, 0,
                                             "AudioMixerLiveUpdateBool"};
MessageIdentifier kOnChangeAudioMixerBypassGroupEffects = {
    "OnChangeAudioMixerBypassGroupEffects", nullptr, -1, nullptr, 0, "AudioMixerLiveUpdateBool"};
MessageIdentifier kOnChangeAudioMixerBypassSingleEffect = {
    "OnChangeAudioMixerBypassSingleEffect", nullptr, -1, nullptr, 0, "AudioMixerLiveUpdateBool"};
MessageIdentifier kOnRectTransformDimensionsChange = {
    "OnRectTransformDimensionsChange", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnMovieEvent = {"OnMovieEvent", nullptr, -1, nullptr, 1, "int"};
MessageIdentifier kOnCanvasGroupChanged = {"OnCanvasGroupChanged", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnCanvasHierarchyChanged = {"OnCanvasHierarchyChanged", nullptr, -1, nullptr, 1, nullptr};
MessageIdentifier kOnSetPolygon2D = {"OnSetPolygon2D", nullptr, -1, nullptr, 0, "Polygon2D"};
MessageIdentifier kOnMeshFilterChanged = {"OnMeshFilterChanged", nullptr, -1, nullptr, 0, nullptr};

namespace
{
MessageIdentifier* const kBuiltinMessages[] = {
    &kOnTriggerEnter,
    &kOnTriggerExit,
    &kOnTriggerStay,
    &kOnCollisionEnter,
    &kOnCollisionExit,
    &kOnCollisionStay,
    &kOnCollisionEnter2D,
    &kOnCollisionExit2D,
    &kOnCollisionStay2D,
    &kOnTriggerEnter2D,
    &kOnTriggerExit2D,
    &kOnTriggerStay2D,
    &kOnJointBreak2D,
    &kOnJointBreak,
    &kOnTransformChanged,
    &kOnBeforeTransformParentChanged,
    &kOnTransformParentChanged,
    &kOnTransformChildrenChanged,
    &kOnParticleCollision,
    &kOnParticleTrigger,
    &kOnDidModifyMeshValidity,
    &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshBounds,
    &kOnDidModifyMesh,
    &kOnLayersChanged,
    &kOnDestroyedComponent,
    &kOnDidAddComponent,
    &kOnDidRemoveComponent,
    &kOnBecameVisible,
    &kOnBecameInvisible,
    &kOnWillRenderObject,
    &kOnPreCull,
    &kOnPostRender,
    &kOnPreRender,
    &kOnControllerColliderHit,
    &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin,
    &kOnAnimatorIK,
    &kForceRecreateCollider,
    &kOnServerInitialized,
    &kOnPlayerConnected,
    &kOnConnectedToServer,
    &kOnPlayerDisconnected,
    &kOnDisconnectedFromServer,
    &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer,
    &kOnDisconnectedFromMasterServer,
    &kOnMasterServerEvent,
    &kOnLevelWasLoaded,
    &kOnApplicationPause,
    &kOnApplicationFocus,
    &kOnApplicationQuit,
    &kOnTerrainChanged,
    &kOnDidModifyAnimatorController,
    &kOnDidModifyMotion,
    &kOnDidDeleteMotion,
    &kOnDidVelocityChange,
    &kOnDidModifyAvatar,
    &kOnRectTransformRemoved,
    &kOnDidModifyAudioMixer,
    &kOnChangeAudioMixerFloat,
    &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo,
    &kOnChangeAudioMixerBypassGroupEffects,
    &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange,
    &kOnMovieEvent,
    &kOnCanvasGroupChanged,
    &kOnCanvasHierarchyChanged,
    &kOnSetPolygon2D,
    &kOnMeshFilterChanged,
};

MessageIdentifier::ListNode* s_Head = nullptr;

void LinkBuiltinMessages(void*)
{
    for (MessageIdentifier* message : kBuiltinMessages)
        MessageIdentifier::Link(*message);
}

void UnlinkBuiltinMessages(void*)
{
    for (MessageIdentifier* message : kBuiltinMessages)
        MessageIdentifier::Unlink(*message);
}

StaticInitCleanupRegistrar s_MessageListRegistrar(&LinkBuiltinMessages, &UnlinkBuiltinMessages);
}

MessageIdentifier* const* GetBuiltinMessages(int32_t& outCount)
{
    outCount = static_cast<int32_t>(sizeof(kBuiltinMessages) / sizeof(kBuiltinMessages[0]));
    return kBuiltinMessages;
}

void MessageIdentifier::Link(MessageIdentifier& message)
{
    ListNode** tail = &s_Head;
    while (*tail != nullptr)
    {
        if ((*tail)->message == &message)
            return; // already linked
        tail = &(*tail)->next;
    }
    void* memory = LabeledNew(sizeof(ListNode), kMemPermanent, alignof(ListNode), __FILE__, __LINE__);
    *tail = new (memory) ListNode{&message, nullptr};
}

void MessageIdentifier::Unlink(MessageIdentifier& message)
{
    for (ListNode** link = &s_Head; *link != nullptr; link = &(*link)->next)
    {
        if ((*link)->message != &message)
            continue;
        ListNode* node = *link;
        *link = node->next;
        LabeledDelete(node, kMemPermanent);
        return;
    }
}

MessageIdentifier::ListNode* MessageIdentifier::GetGlobalList()
{
    return s_Head;
}

void MessageData::SetInt(int32_t value)
{
    data = value;
}

void MessageData::SetFloat(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    data = bits;
}

void MessageData::SetBool(bool value)
{
    data = value ? 1 : 0;
}

float MessageData::GetFloat() const
{
    const int32_t bits = static_cast<int32_t>(data);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
