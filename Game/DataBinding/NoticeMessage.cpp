#include "Game/DataBinding/NoticeMessage.h"

#include "Game/DataBinding/EventAggregator.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void NoticeMessage::Publish(int32_t kind, Ref<System::String> text, Ref<System::Action> onClosed)
{
    Ref<NoticeMessage> notice = NoticeMessage::New();
    notice->kind = kind;
    notice->text = text;
    notice->onClosed = onClosed;
    EventAggregator::Publish(notice);
}

void NoticeMessage::Message(Ref<System::String> text)
{
    Publish(KindMessage, text, nullptr);
}

void NoticeMessage::Message(Ref<System::String> text, Ref<System::Action> onClosed)
{
    Publish(KindMessage, text, onClosed);
}

void NoticeMessage::Info(Ref<System::String> text)
{
    Publish(KindInfo, text, nullptr);
}

void NoticeMessage::Warning(Ref<System::String> text)
{
    Publish(KindWarning, text, nullptr);
}

void NoticeMessage::Error(Ref<System::String> text)
{
    Publish(KindError, text, nullptr);
}

void NoticeMessage::Success(Ref<System::String> text)
{
    Publish(KindSuccess, text, nullptr);
}
} // namespace Game

SCRIPT_REFLECT(Game::NoticeMessage, "Game", SCRIPT_METHOD(ctor), SCRIPT_FIELD(kind), SCRIPT_FIELD(text),
               SCRIPT_FIELD(onClosed), SCRIPT_METHOD(Publish),
               SCRIPT_METHOD_SIG(Message, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(Message, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::Action>)),
               SCRIPT_METHOD(Info), SCRIPT_METHOD(Warning), SCRIPT_METHOD(Error), SCRIPT_METHOD(Success));
