#include "Game/DataBinding/Tests/DataBindingFixtures.h"

#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
std::vector<std::string>& Journal()
{
    static std::vector<std::string> lines;
    return lines;
}

std::string Text(Ref<System::Object> value)
{
    return value == nullptr ? std::string("null") : value->ToString()->ToUTF8();
}

void ChangeRecorder::OnChanged(Ref<PropertyChangedArgs> args)
{
    ++count;
    kept = args;
    lastSender = args->Sender;
    Journal().push_back(tag->ToUTF8() + ":" + Text(args->PropertyName) + "=" + Text(args->Value));
}

Ref<ChangeRecorder> ChangeRecorder::Make(const char* tag)
{
    auto recorder = ChangeRecorder::New();
    recorder->tag = System::String::FromUTF8(tag);
    return recorder;
}
} // namespace DataBindingTest

#define DATABINDING_TEST_MODEL_REFLECTION                                                                   \
    SCRIPT_FIELD(Title), SCRIPT_FIELD(steps), SCRIPT_PRIVATE_FIELD(score), SCRIPT_PRIVATE_FIELD(rank),      \
        SCRIPT_PROPERTY(Score), SCRIPT_PROPERTY(CurrentRank), SCRIPT_METHOD(Doubled), SCRIPT_METHOD(Times), \
        SCRIPT_METHOD(AddPoints), SCRIPT_METHOD(Promote), SCRIPT_METHOD(Countdown), SCRIPT_METHOD(Tick)

SCRIPT_REFLECT(DataBindingTest::ScoreView, "Game", DATABINDING_TEST_MODEL_REFLECTION);
SCRIPT_REFLECT(DataBindingTest::ScoreModel, "Game", DATABINDING_TEST_MODEL_REFLECTION);
SCRIPT_REFLECT(DataBindingTest::PlainScore, "Game", DATABINDING_TEST_MODEL_REFLECTION);
SCRIPT_REFLECT(DataBindingTest::ChangeRecorder, "Game", SCRIPT_FIELD(tag), SCRIPT_FIELD(kept), SCRIPT_FIELD(lastSender),
               SCRIPT_FIELD(count), SCRIPT_METHOD(OnChanged));
