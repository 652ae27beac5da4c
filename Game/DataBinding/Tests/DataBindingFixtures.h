#pragma once
// Models and recorders the data-binding tests share: an observable behaviour, an observable
// object and a plain model of the same shape (a property, a field, methods with and without a
// parameter, an iterator method), and a recorder of change records.
#include <string>
#include <vector>

#include "Game/DataBinding/ObservableBehaviour.h"
#include "Game/DataBinding/ObservableObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Enum.h"

namespace DataBindingTest
{
using Game::PropertyChangedArgs;
using scriptrt::Ref;

enum class Rank : int32_t
{
    Cadet = 0,
    Captain = 1,
    Admiral = 2
};
SCRIPT_ENUM(Rank, "Game", Cadet, Captain, Admiral);

// Every line any recorder or model writes, in order.
std::vector<std::string>& Journal();
std::string Text(Ref<System::Object> value);

#define DATABINDING_TEST_MODEL_MEMBERS                            \
public:                                                           \
    Ref<System::String> Title;                                    \
    int32_t steps;                                                \
    int32_t get_Score()                                           \
    {                                                             \
        return score;                                             \
    }                                                             \
    void set_Score(int32_t value)                                 \
    {                                                             \
        score = value;                                            \
        Notify("Score", scriptrt::Box(value));                    \
    }                                                             \
    int32_t Doubled()                                             \
    {                                                             \
        return score * 2;                                         \
    }                                                             \
    int32_t Times(int32_t factor)                                 \
    {                                                             \
        return score * factor;                                    \
    }                                                             \
    void AddPoints(int32_t points)                                \
    {                                                             \
        set_Score(score + points);                                \
    }                                                             \
    void Promote(Rank to)                                         \
    {                                                             \
        rank = to;                                                \
    }                                                             \
    Rank get_CurrentRank()                                        \
    {                                                             \
        return rank;                                              \
    }                                                             \
    Ref<System::Collections::IEnumerator> Countdown(int32_t from) \
    {                                                             \
        steps = from;                                             \
        while (steps > 0)                                         \
        {                                                         \
            co_yield nullptr;                                     \
            --steps;                                              \
        }                                                         \
    }                                                             \
    Ref<System::Collections::IEnumerator> Tick()                  \
    {                                                             \
        steps = 1;                                                \
        co_yield nullptr;                                         \
        steps = 0;                                                \
    }                                                             \
                                                                  \
private:                                                          \
    int32_t score;                                                \
    Rank rank;

class ScoreView : public Game::ObservableBehaviour
{
    SCRIPT_CLASS(ScoreView, Game::ObservableBehaviour);
    void Notify(const char* name, Ref<System::Object> value)
    {
        OnPropertyChanged(System::String::FromUTF8(name), value);
    }
    DATABINDING_TEST_MODEL_MEMBERS
};

class ScoreModel : public Game::ObservableObject
{
    SCRIPT_CLASS(ScoreModel, Game::ObservableObject);
    void Notify(const char* name, Ref<System::Object> value)
    {
        OnPropertyChanged(System::String::FromUTF8(name), value);
    }
    DATABINDING_TEST_MODEL_MEMBERS
};

class PlainScore : public System::Object
{
    SCRIPT_CLASS(PlainScore, System::Object);
    void Notify(const char*, Ref<System::Object>) {}
    DATABINDING_TEST_MODEL_MEMBERS
};

// Writes "tag:Name=value" for each record; keeps the last record it received.
class ChangeRecorder : public System::Object
{
    SCRIPT_CLASS(ChangeRecorder, System::Object);

public:
    Ref<System::String> tag;
    Ref<PropertyChangedArgs> kept;
    Ref<System::Object> lastSender;
    int32_t count;
    void OnChanged(Ref<PropertyChangedArgs> args);
    static Ref<ChangeRecorder> Make(const char* tag);
};
} // namespace DataBindingTest
