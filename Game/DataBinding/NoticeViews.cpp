#include "Game/DataBinding/NoticeViews.h"

#include <algorithm>

#include "Game/DataBinding/Audio2D.h"
#include "Game/DataBinding/ColourText.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::AudioClip;
using QuellinEngine::Color;
using QuellinEngine::LogType;
using System::String;
namespace Texts = DataBindingTexts;

// ---- MnNoticeView ----

void MnNoticeView::ctor()
{
    textColour = Color(1, 1, 1, 1);
    errorColour = Color(1, 0, 0, 1);
    accentColour = ColourText::FromHex(Texts::NoticeAccentColour());
    okColour = Color(0, 1, 0, 1);
    minSeconds = 3.0f;
    secondsPerCharacter = 0.06f;
    notices = Notices::Make();
}

Ref<String> MnNoticeView::Format(Ref<String> text)
{
    return String::Format(Texts::NoticeFormat(), Ref<System::Object>(String::Empty()), Ref<System::Object>(text));
}

Ref<String> MnNoticeView::LogNoticesKey()
{
    return "LogNotices"_s;
}

bool MnNoticeView::LogNoticesRequested()
{
    using QuellinEngine::PlayerPrefs;
    if (!PlayerPrefs::HasKey(LogNoticesKey()))
        return false;
    // Given on the command line it is text; stored by a script, a number.
    Ref<String> text = PlayerPrefs::GetString(LogNoticesKey(), nullptr);
    return PlayerPrefs::GetInt(LogNoticesKey(), 0) == 1 || (text != nullptr && String::Equals(text, "1"_s));
}

void MnNoticeView::Awake()
{
    BoundBehaviour::Awake();
    // The log speaks to developers ("Failed getting triangles...", a missing credential store):
    // over a battle or a form it hides what the player came for, so only a developer asks for it.
    if (LogNoticesRequested())
    {
        logHandler = scriptrt::Lambda([](Ref<String> condition, Ref<String> stackTrace, LogType type) {
            ForwardLogMessage(condition, stackTrace, type);
        });
        QuellinEngine::Application::add_logMessageReceived(logHandler);
    }
    CommandConsole::Console::Register(Ref<System::Object>(this));
    CommandConsole::Console::RegisterType(scriptrt::typeof<MnNoticeView>());
}

void MnNoticeView::OnDestroy()
{
    if (logHandler != nullptr)
        QuellinEngine::Application::remove_logMessageReceived(logHandler);
    logHandler = nullptr;
    CommandConsole::Console::Unregister(Ref<System::Object>(this));
    CommandConsole::Console::UnregisterType(scriptrt::typeof<MnNoticeView>());
    BoundBehaviour::OnDestroy();
}

float MnNoticeView::DisplaySeconds(Ref<String> text)
{
    const int32_t length = text == nullptr ? 0 : text->get_Length();
    return std::max(minSeconds, float(length) * secondsPerCharacter);
}

void MnNoticeView::OnNotice(Ref<NoticeMessage> message)
{
    if (message == nullptr)
        return;
    Ref<AudioClip> sound;
    switch (message->kind)
    {
        case NoticeMessage::KindInfo: sound = infoSound; break;
        case NoticeMessage::KindWarning: sound = warningSound; break;
        case NoticeMessage::KindError: sound = errorSound; break;
        case NoticeMessage::KindSuccess: sound = successSound; break;
        default: break;
    }
    if (message->kind >= NoticeMessage::KindInfo && message->kind <= NoticeMessage::KindSuccess)
    {
        message->text = Format(message->text);
        if (sound != nullptr && QuellinEngine::Object::op_Implicit(sound))
            Audio2D::PlayUiSound(sound, 1.0f);
    }
    if (notices == nullptr)
        notices = Notices::Make();
    notices->Add(message);
    StartCoroutine(DisplayRoutine(message, DisplaySeconds(message->text)));
}

Ref<System::Collections::IEnumerator> MnNoticeView::DisplayRoutine(Ref<NoticeMessage> message, float seconds)
{
    co_yield QuellinEngine::WaitForSeconds::New(seconds);
    if (notices != nullptr)
        notices->Remove(message);
}

void MnNoticeView::Dismiss(Ref<NoticeMessage> message)
{
    if (message == nullptr)
        return;
    if (message->onClosed != nullptr)
        message->onClosed->Invoke();
    if (notices != nullptr)
        notices->Remove(message);
}

void MnNoticeView::ForwardLogMessage(Ref<String> condition, Ref<String>, LogType type)
{
    if (type != LogType::Warning && type != LogType::Error)
        return;
    // A warning or error logged while this notice is delivered (by a view or sound that fails)
    // would be forwarded again, and again, until the stack ran out.
    Statics& s = S();
    if (s.forwarding)
        return;
    struct Forwarding
    {
        bool& flag;
        explicit Forwarding(bool& f) : flag(f) { flag = true; }
        ~Forwarding() { flag = false; }
    } guard(s.forwarding);
    if (type == LogType::Warning)
        NoticeMessage::Warning(condition);
    else
        NoticeMessage::Error(condition);
}

void MnNoticeView::PublishTestNotice()
{
    const int32_t kind = QuellinEngine::Random::Range(0, 5);
    NoticeMessage::Publish(kind, String::Concat(Texts::NoticeTestText(), System::DateTime::get_UtcNow().ToString()),
                           nullptr);
}

void MnNoticeView::CommandNotice(int32_t kind, Ref<String> text)
{
    if (kind < NoticeMessage::KindMessage || kind > NoticeMessage::KindSuccess)
        scriptrt::Throw(System::ArgumentException::New(Texts::NoticeKindOutOfRange(), "kind"_s));
    NoticeMessage::Publish(kind, text, nullptr);
}

void MnNoticeView::PublishTestNotices()
{
    for (int i = 0; i < 5; ++i)
        PublishTestNotice();
}

// ---- MnNetworkNotices ----

void MnNetworkNotices::ctor()
{
    showNotices = true;
    playSounds = true;
    green = Color(0, 1, 0, 1);
    yellow = Color(1, 0.92f, 0.016f, 1);
    textA = Texts::NetworkConnectedText();
    textB = Texts::NetworkLostText();
    textC = Texts::NetworkClosedText();
}

void MnNetworkNotices::OnEventA()
{
    if (showNotices)
        NoticeMessage::Publish(NoticeMessage::KindMessage, MnNoticeView::Format(textA), nullptr);
    if (playSounds && eventSoundA != nullptr)
        Audio2D::PlayUiSound(eventSoundA, 1.0f);
}

void MnNetworkNotices::OnEventB(bool flag)
{
    if (showNotices)
        NoticeMessage::Publish(NoticeMessage::KindMessage, MnNoticeView::Format(flag ? textB : textC), nullptr);
    if (playSounds && eventSoundB != nullptr)
        Audio2D::PlayUiSound(eventSoundB, 1.0f);
}

// ---- MnPlayerNotices ----

void MnPlayerNotices::ctor()
{
    green = Color(0, 1, 0, 1);
    yellow = Color(1, 0.92f, 0.016f, 1);
    joinText = Texts::PlayerJoinedFormat();
    leaveText = Texts::PlayerLeftFormat();
    soundInterval = 1.0f;
    lastSoundTime = 0;
}

void MnPlayerNotices::Notify(Ref<NoticePlayer> player, Ref<String> format, Ref<AudioClip> sound)
{
    if (player == nullptr || player->IsLocal)
        return;
    NoticeMessage::Publish(NoticeMessage::KindMessage,
                           MnNoticeView::Format(String::Format(format, Ref<System::Object>(player->Name))), nullptr);
    if (sound == nullptr)
        return;
    // Joins and leaves share one interval, so a crowd arriving at once is heard once.
    const float now = QuellinEngine::Time::get_time();
    if (now - lastSoundTime < soundInterval)
        return;
    Audio2D::PlayUiSound(sound, 1.0f);
    lastSoundTime = now;
}

void MnPlayerNotices::OnPlayerJoined(Ref<PlayerJoinedEvent> event)
{
    if (event != nullptr)
        Notify(event->Player, joinText, joinSound);
}

void MnPlayerNotices::OnPlayerLeft(Ref<PlayerLeftEvent> event)
{
    if (event != nullptr)
        Notify(event->Player, leaveText, leaveSound);
}
} // namespace Game

SCRIPT_REFLECT(Game::MnNoticeView, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnNoticeView"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(textColour), SCRIPT_FIELD(errorColour), SCRIPT_FIELD(accentColour),
               SCRIPT_FIELD(okColour), SCRIPT_FIELD(infoSound), SCRIPT_FIELD(errorSound), SCRIPT_FIELD(warningSound),
               SCRIPT_FIELD(successSound), SCRIPT_FIELD(minSeconds), SCRIPT_FIELD(secondsPerCharacter),
               SCRIPT_FIELD(notices, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(logHandler),
               SCRIPT_STATIC_FIELD(forwarding), SCRIPT_METHOD(OnNotice, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(Dismiss), SCRIPT_METHOD(LogNoticesKey), SCRIPT_METHOD(LogNoticesRequested),
               SCRIPT_METHOD(ForwardLogMessage),
               SCRIPT_METHOD(PublishTestNotice, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "testnotice"_s,
                                                            "one test notice of a random kind"_s)),
               SCRIPT_METHOD(PublishTestNotices, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "testnotices"_s,
                                                             "five test notices of random kinds"_s)),
               SCRIPT_METHOD(CommandNotice, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "notice"_s,
                                                        "a notice of kind 0-4 (message, info, warning, error, "
                                                        "success) with this text"_s)));
SCRIPT_REFLECT(Game::MnNetworkNotices, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnNetworkNotices"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(showNotices), SCRIPT_FIELD(playSounds), SCRIPT_FIELD(green),
               SCRIPT_FIELD(yellow), SCRIPT_FIELD(eventSoundA), SCRIPT_FIELD(eventSoundB), SCRIPT_FIELD(textA),
               SCRIPT_FIELD(textB), SCRIPT_FIELD(textC), SCRIPT_METHOD(OnEventA), SCRIPT_METHOD(OnEventB),
               SCRIPT_METHOD(OnConnectedToMaster), SCRIPT_METHOD(OnDisconnectedFromRoomServer));
SCRIPT_REFLECT(Game::NoticePlayer, "Game", SCRIPT_FIELD(Name), SCRIPT_FIELD(IsLocal));
SCRIPT_REFLECT(Game::PlayerJoinedEvent, "Game", SCRIPT_FIELD(Player));
SCRIPT_REFLECT(Game::PlayerLeftEvent, "Game", SCRIPT_FIELD(Player));
SCRIPT_REFLECT(Game::MnPlayerNotices, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnPlayerNotices"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(green), SCRIPT_FIELD(yellow), SCRIPT_FIELD(joinSound),
               SCRIPT_FIELD(leaveSound), SCRIPT_FIELD(joinText), SCRIPT_FIELD(leaveText), SCRIPT_FIELD(soundInterval),
               SCRIPT_FIELD(lastSoundTime), SCRIPT_METHOD(OnPlayerJoined, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(OnPlayerLeft, SCRIPT_ATTR(Game::HandlerAttribute)));
