#pragma once
// OnlineEntryRecord and OnlineScoreRecord: what the backend client's response handlers keep of a
// match entry and of a score row. Each holds the response object it was made from; the score
// record reads as its seven parts, "value | key | count | score".
//
//     Ref<OnlineScoreRecord> r = OnlineScoreRecord::New("Rival"_s, response);
//     r->value = "1200"_s;  r->score = 3;
//     r->ToString();        // "1200 | Rival | 1 | 3"
#include <cstdint>

#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class OnlineEntryRecord : public System::Object
{
    SCRIPT_CLASS(OnlineEntryRecord, System::Object);

public:
    Ref<System::Object> source; // the response object it was made from
    int32_t count;              // 1 when made
    void ctor(Ref<System::Object> from);
};

class OnlineScoreRecord : public System::Object
{
    SCRIPT_CLASS(OnlineScoreRecord, System::Object);

public:
    static Ref<System::String> Separator() { return " | "_s; }

    Ref<System::String> key;    // the first value, given when made
    Ref<System::Object> source; // the response object it was made from
    Ref<System::String> value;  // the second value, set afterwards
    int32_t count;              // 1 when made
    int32_t score;
    void ctor(Ref<System::String> first, Ref<System::Object> from);
    // value, separator, key, separator, count, separator, score (a missing text reads empty).
    Ref<System::String> ToString() override;
};
} // namespace Game
