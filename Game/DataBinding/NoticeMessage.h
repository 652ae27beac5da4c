#pragma once
// NoticeMessage: a short message to the player, published on the event aggregator from anywhere;
// the notice view shows it for a while and plays the sound of its kind.
//
//     NoticeMessage::Error("The harbour is full"_s);
//     NoticeMessage::Message("Tap to continue"_s, scriptrt::Lambda([] { ... })); // run on dismiss
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;

class NoticeMessage : public System::Object
{
    SCRIPT_CLASS(NoticeMessage, System::Object);

public:
    enum : int32_t
    {
        KindMessage = 0,
        KindInfo = 1,
        KindWarning = 2,
        KindError = 3,
        KindSuccess = 4
    };

    void ctor() { kind = KindInfo; }

    int32_t kind;
    Ref<System::String> text;
    Ref<System::Action> onClosed;

    static void Publish(int32_t kind, Ref<System::String> text, Ref<System::Action> onClosed);
    static void Message(Ref<System::String> text);
    static void Message(Ref<System::String> text, Ref<System::Action> onClosed);
    static void Info(Ref<System::String> text);
    static void Warning(Ref<System::String> text);
    static void Error(Ref<System::String> text);
    static void Success(Ref<System::String> text);
};
} // namespace Game
