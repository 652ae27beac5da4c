#pragma once
// MessageIdentifier: one static record per engine message ("OnTransformChanged", ...). The
// message handler numbers the messages at start-up (byte-wise order of their names) and
// delivers them to the components whose class registered a handler.
//
//     MessageData data;
//     data.SetInt(changeMask);
//     gameObject->SendMessageAny(kOnTransformChanged, data);
//
// A module with messages of its own defines further records and links them into the global
// list with MessageIdentifier::Link before MessageHandler::Initialize runs.

#include <cstdint>

struct RTTI;

struct MessageIdentifier
{
    // Options.
    enum
    {
        kSendToScripts = 1,      // also delivered to script behaviours
        kDontSendToHandler = 2,  // gets no identifier; delivered by other means
        kDontSendToDisabled = 4, // not delivered to disabled script behaviours
    };

    const char* name;
    const char* scriptParameterName; // the script-side type shown for the parameter, or null
    int32_t messageID;               // -1 until numbered
    const RTTI* parameterType;       // null for no parameter; resolved at Initialize
    int32_t options;
    // Class name of the parameter type, resolved through the type registry when the handler
    // starts (the class may live in a module built later); null for no parameter.
    const char* parameterTypeName;

    // The global list every message handler numbers. The built-in records are linked by the
    // static initialisation registry; other records link themselves here.
    static void Link(MessageIdentifier& message);
    static void Unlink(MessageIdentifier& message);
    // Walk of the list in link order; null ends it.
    struct ListNode
    {
        MessageIdentifier* message;
        ListNode* next;
    };
    static ListNode* GetGlobalList();
};

// What a sender passes: the parameter type, a pointer-sized value (object pointer, integer,
// float or bool, as the type says) and a script object (with the "CodeObject" type).
struct MessageData
{
    const RTTI* type = nullptr;
    intptr_t data = 0;
    void* scriptObject = nullptr;

    void SetObject(const RTTI* objectType, void* object)
    {
        type = objectType;
        data = reinterpret_cast<intptr_t>(object);
    }
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetBool(bool value);
    template<class T>
    T* GetObject() const
    {
        return reinterpret_cast<T*>(data);
    }
    int32_t GetInt() const { return static_cast<int32_t>(data); }
    float GetFloat() const;
    bool GetBool() const { return data != 0; }
};

// The engine messages, in record order.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnDidRemoveComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidDeleteMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnDidModifyAudioMixer;
extern MessageIdentifier kOnChangeAudioMixerFloat;
extern MessageIdentifier kOnChangeAudioMixerMute;
extern MessageIdentifier kOnChangeAudioMixerSolo;
extern MessageIdentifier kOnChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kOnChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnMovieEvent;
extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;
extern MessageIdentifier kOnSetPolygon2D;
extern MessageIdentifier kOnMeshFilterChanged;

// The built-in records in record order (71 entries).
MessageIdentifier* const* GetBuiltinMessages(int32_t& outCount);
