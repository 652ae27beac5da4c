#pragma once
// BindingProbe: a render-scene view model for the data-binding scene. It is an observable
// behaviour with a title, a score, a sound flag and an observable list of ship entries; a
// binding context in mode Instance serves it to the scene's bindings. On fixed frames it changes
// its members (frame numbers counted from 1 in Update) and logs every change notification it
// raises, and every list change, as "listing: ..." lines.
//
//     Scene source: {"script": "Probes.BindingProbe", "fields": {}}   beside a Game.BindingContext
#include <cstdint>

#include "Game/DataBinding/ObservableBehaviour.h"
#include "Game/DataBinding/ObservableList.h"
#include "Game/DataBinding/ObservableObject.h"

namespace Probes
{
class BindingEntry : public Game::ObservableObject
{
    SCRIPT_CLASS(BindingEntry, Game::ObservableObject);

public:
    Ref<System::String> get_Name() { return name; }
    void set_Name(Ref<System::String> value);

private:
    friend struct scriptrt::Reflect<BindingEntry>;
    Ref<System::String> name;
};

class BindingProbe : public Game::ObservableBehaviour
{
    SCRIPT_CLASS(BindingProbe, Game::ObservableBehaviour);

public:
    using Ships = Game::ObservableList<Ref<BindingEntry>>;

    void Awake();
    void Update();

    Ref<System::String> get_Title() { return title; }
    void set_Title(Ref<System::String> value);
    int32_t get_Score() { return score; }
    void set_Score(int32_t value);
    bool get_Sound() { return sound; }
    void set_Sound(bool value);
    Ref<Ships> get_Fleet() { return fleet; }

    void OnChanged(Ref<Game::PropertyChangedArgs> args);
    void OnShipAdded(Ref<System::Object> ship);
    void OnShipRemoved(Ref<System::Object> ship);

private:
    friend struct scriptrt::Reflect<BindingProbe>;
    static Ref<BindingEntry> Ship(const char* name);
    Ref<System::String> title;
    int32_t score;
    bool sound;
    Ref<Ships> fleet;
    int32_t frames;
};
} // namespace Probes
