#pragma once
// The menus' small notices, published through the event aggregator by menu code and read by their
// subscribers through the getters. Like the lobby's notices (LobbyRecords.h), a publisher keeps
// one instance and overwrites it for every event:
//
//     notice->set_flag(true); notice->set_target(entry); EventAggregator::Publish(notice);
//
// What the three numbers of ColouredEntryNotice and the subjects of the one-reference notices
// stand for is their publishers' business; these records fix only the layout.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"

namespace Game
{
using scriptrt::Ref;

// A list entry to show in a colour: a flag, three numbers, the entry and the colour.
class ColouredEntryNotice : public System::Object
{
    SCRIPT_CLASS(ColouredEntryNotice, System::Object);

public:
    bool get_flag() { return flag; }
    void set_flag(bool value) { flag = value; }
    int32_t get_value1() { return value1; }
    void set_value1(int32_t value) { value1 = value; }
    int32_t get_value2() { return value2; }
    void set_value2(int32_t value) { value2 = value; }
    int32_t get_value3() { return value3; }
    void set_value3(int32_t value) { value3 = value; }
    Ref<System::Object> get_target() { return target; }
    void set_target(Ref<System::Object> value) { target = value; }
    QuellinEngine::Color get_color() { return color; }
    void set_color(QuellinEngine::Color value) { color = value; }

    bool flag;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    Ref<System::Object> target;
    QuellinEngine::Color color;
};

// Two notices of one reference each, told apart by their type.
class ObjectNoticeA : public System::Object
{
    SCRIPT_CLASS(ObjectNoticeA, System::Object);

public:
    Ref<System::Object> get_subject() { return subject; }
    void set_subject(Ref<System::Object> value) { subject = value; }

    Ref<System::Object> subject;
};

class ObjectNoticeB : public System::Object
{
    SCRIPT_CLASS(ObjectNoticeB, System::Object);

public:
    Ref<System::Object> get_subject() { return subject; }
    void set_subject(Ref<System::Object> value) { subject = value; }

    Ref<System::Object> subject;
};
} // namespace Game
