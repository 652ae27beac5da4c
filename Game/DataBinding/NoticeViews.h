#pragma once
// The notice views. MnNoticeView shows every published NoticeMessage for a time that grows with
// its text (at least minSeconds, secondsPerCharacter per character), plays the sound of its kind
// on the interface channel and lets the player dismiss it. The engine's log is the developer's:
// only a run with the developer switch "-LogNotices 1" also shows its warnings and errors as
// notices while the view lives; a player never sees them. MnNetworkNotices and MnPlayerNotices turn the
// room connection's and the room players' events into notices.
//
//     NoticeMessage::Error("The harbour is full"_s);    // shown, with errorSound
//     view->Dismiss(message);                             // runs its onClosed once, then removes it
//     MnNoticeView::PublishTestNotices();                 // five test notices of random kinds
//
// While a view lives, the in-game console has "notice KIND TEXT" (KIND 0-4 as NoticeMessage's
// kinds), "testnotice" and "testnotices".
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ObservableList.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/LogType.h"

namespace Game
{
class MnNoticeView : public BoundBehaviour
{
    SCRIPT_CLASS(MnNoticeView, BoundBehaviour);

public:
    using Notices = ObservableList<Ref<NoticeMessage>>;

    void ctor();

    QuellinEngine::Color textColour;
    QuellinEngine::Color errorColour;
    QuellinEngine::Color accentColour;
    QuellinEngine::Color okColour;
    Ref<QuellinEngine::AudioClip> infoSound;
    Ref<QuellinEngine::AudioClip> errorSound;
    Ref<QuellinEngine::AudioClip> warningSound;
    Ref<QuellinEngine::AudioClip> successSound;
    float minSeconds;
    float secondsPerCharacter;
    Ref<Notices> notices;

    void Awake();
    void OnDestroy();
    // [Handler] Kinds 1-4 are formatted and play their sound; every notice is shown for its time.
    void OnNotice(Ref<NoticeMessage> message);
    void Dismiss(Ref<NoticeMessage> message);
    float DisplaySeconds(Ref<System::String> text);
    Ref<System::Collections::IEnumerator> DisplayRoutine(Ref<NoticeMessage> message, float seconds);

    // The preference "LogNotices" (given as -LogNotices 1): the log's warnings and errors are shown.
    static Ref<System::String> LogNoticesKey();
    static bool LogNoticesRequested();
    // A logged warning becomes a warning notice, an error an error notice; other types nothing.
    // What is logged while a forwarded notice is being delivered is not forwarded again.
    static void ForwardLogMessage(Ref<System::String> condition, Ref<System::String> stackTrace,
                                  QuellinEngine::LogType type);
    static void PublishTestNotice();
    static void PublishTestNotices();
    // The console's "notice": publishes one notice of a kind 0-4 (others are refused).
    void CommandNotice(int32_t kind, Ref<System::String> text);
    static Ref<System::String> Format(Ref<System::String> text);

    struct Statics
    {
        bool forwarding;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    Ref<QuellinEngine::LogCallback> logHandler;
};

// The room connection's notices: connected (A), and disconnected (B: lost when the flag is set,
// else closed).
class MnNetworkNotices : public BoundBehaviour
{
    SCRIPT_CLASS(MnNetworkNotices, BoundBehaviour);

public:
    void ctor();

    bool showNotices;
    bool playSounds;
    QuellinEngine::Color green;
    QuellinEngine::Color yellow;
    Ref<QuellinEngine::AudioClip> eventSoundA;
    Ref<QuellinEngine::AudioClip> eventSoundB;
    Ref<System::String> textA;
    Ref<System::String> textB;
    Ref<System::String> textC;

    void OnEventA();
    void OnEventB(bool flag);
    void Initialize(Ref<LocalizationService> localization) override { BoundBehaviour::Initialize(localization); }

    // The multiplayer package's engine messages.
    void OnConnectedToMaster() { OnEventA(); }
    void OnDisconnectedFromRoomServer() { OnEventB(false); }
};

// A room player as the player notices see it: the local player is flagged and ignored.
class NoticePlayer : public System::Object
{
    SCRIPT_CLASS(NoticePlayer, System::Object);

public:
    Ref<System::String> Name;
    bool IsLocal;
};

// Published when another player joins or leaves the room.
class PlayerJoinedEvent : public System::Object
{
    SCRIPT_CLASS(PlayerJoinedEvent, System::Object);

public:
    Ref<NoticePlayer> Player;
};
class PlayerLeftEvent : public System::Object
{
    SCRIPT_CLASS(PlayerLeftEvent, System::Object);

public:
    Ref<NoticePlayer> Player;
};

class MnPlayerNotices : public BoundBehaviour
{
    SCRIPT_CLASS(MnPlayerNotices, BoundBehaviour);

public:
    void ctor();

    QuellinEngine::Color green;
    QuellinEngine::Color yellow;
    Ref<QuellinEngine::AudioClip> joinSound;
    Ref<QuellinEngine::AudioClip> leaveSound;
    Ref<System::String> joinText;
    Ref<System::String> leaveText;
    float soundInterval;
    float lastSoundTime;

    // [Handler]
    void OnPlayerJoined(Ref<PlayerJoinedEvent> event);
    // [Handler]
    void OnPlayerLeft(Ref<PlayerLeftEvent> event);

private:
    void Notify(Ref<NoticePlayer> player, Ref<System::String> format, Ref<QuellinEngine::AudioClip> sound);
};
} // namespace Game
