#include "Tests/RenderScenes/Probes/BindingProbe.h"

#include <string>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Probes
{
using System::String;

namespace
{
void Listing(const std::string& line)
{
    QuellinEngine::Debug::Log(String::FromUTF8("listing: " + line));
}

std::string Text(Ref<System::Object> value)
{
    return value == nullptr ? std::string("null") : value->ToString()->ToUTF8();
}
} // namespace

void BindingEntry::set_Name(Ref<String> value)
{
    name = value;
    OnPropertyChanged(String::FromUTF8("Name"), Ref<System::Object>(value));
}

Ref<BindingEntry> BindingProbe::Ship(const char* shipName)
{
    auto entry = BindingEntry::New();
    entry->set_Name(String::FromUTF8(shipName));
    return entry;
}

void BindingProbe::Awake()
{
    ObservableBehaviour::Awake();
    add_PropertyChanged(scriptrt::Bind<&BindingProbe::OnChanged>(this));
    title = String::FromUTF8("Harbour");
    fleet = Ships::Make();
    fleet->Add(Ship("Destroyer"));
    fleet->Add(Ship("Frigate"));
    fleet->add_ItemAddedAny(scriptrt::Bind<&BindingProbe::OnShipAdded>(this));
    fleet->add_ItemRemovedAny(scriptrt::Bind<&BindingProbe::OnShipRemoved>(this));
}

void BindingProbe::Update()
{
    switch (++frames)
    {
        case 4: set_Title(String::FromUTF8("Fleet ready")); break;
        case 6: set_Score(10); break;
        case 8: set_Sound(true); break;
        case 10: fleet->Add(Ship("Cruiser")); break;
        case 12: fleet->Insert(0, Ship("Scout")); break;
        case 14: fleet->Remove(fleet->get_Item(2)); break;
        case 16: set_Score(25); break;
        case 18: fleet->get_Item(0)->set_Name(String::FromUTF8("Flagship")); break;
        default: break;
    }
}

void BindingProbe::set_Title(Ref<String> value)
{
    title = value;
    OnPropertyChanged(String::FromUTF8("Title"), Ref<System::Object>(value));
}

void BindingProbe::set_Score(int32_t value)
{
    score = value;
    OnPropertyChanged(String::FromUTF8("Score"), scriptrt::Box(value));
}

void BindingProbe::set_Sound(bool value)
{
    sound = value;
    OnPropertyChanged(String::FromUTF8("Sound"), scriptrt::Box(value));
}

void BindingProbe::OnChanged(Ref<Game::PropertyChangedArgs> args)
{
    Listing("frame " + std::to_string(frames) + " " + Text(args->PropertyName) + " = " + Text(args->Value));
}

void BindingProbe::OnShipAdded(Ref<System::Object> ship)
{
    Listing("frame " + std::to_string(frames) + " ship added " + Text(scriptrt::Cast<BindingEntry>(ship)->get_Name()));
}

void BindingProbe::OnShipRemoved(Ref<System::Object> ship)
{
    Listing("frame " + std::to_string(frames) + " ship removed " +
            Text(scriptrt::Cast<BindingEntry>(ship)->get_Name()));
}
} // namespace Probes

SCRIPT_REFLECT(Probes::BindingEntry, "Probes", SCRIPT_PRIVATE_FIELD(name), SCRIPT_PROPERTY(Name));
SCRIPT_REFLECT(Probes::BindingProbe, "Probes", SCRIPT_PRIVATE_FIELD(title), SCRIPT_PRIVATE_FIELD(score),
               SCRIPT_PRIVATE_FIELD(sound), SCRIPT_PRIVATE_FIELD(fleet), SCRIPT_PRIVATE_FIELD(frames),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_PROPERTY(Title), SCRIPT_PROPERTY(Score),
               SCRIPT_PROPERTY(Sound), SCRIPT_PROPERTY(Fleet), SCRIPT_METHOD(OnChanged), SCRIPT_METHOD(OnShipAdded),
               SCRIPT_METHOD(OnShipRemoved));
