// Binding contexts and bindings over real game objects: model replacement and adapter ownership,
// a child context following its parent's member, the service wait, inert modes, bindings moved
// between contexts, disabled bindings and the two-way bindings writing back through controls.
#include <gtest/gtest.h>

#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/Bindings.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/DataBinding/ViewBindings.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
// A binding that journals what its context sends it.
class JournalBinding : public System::Object, public Game::IBinding
{
    SCRIPT_CLASS(JournalBinding, System::Object);

public:
    Ref<System::String> tag;
    Ref<Game::BindingContext> context;
    Ref<Game::IObservableModel> model;
    Ref<Game::BindingContext> get_Context() override { return context; }
    void set_Context(Ref<Game::BindingContext> value) override { context = value; }
    void SetModel(Ref<Game::IObservableModel> observable) override
    {
        model = observable;
        Journal().push_back(tag->ToUTF8() + ":model " + (observable == nullptr ? "null" : Text(observable.object())));
    }
    void OnModelPropertyChanged(Ref<PropertyChangedArgs> args) override
    {
        Journal().push_back(tag->ToUTF8() + ":change " + Text(args->PropertyName));
        if (detachOnChange != nullptr && context != nullptr)
            context->RemoveBinding(detachOnChange);
        detachOnChange = nullptr;
    }
    // Detached from the context by this binding's next change record.
    Ref<Game::IBinding> detachOnChange;
};

// A view model with a sub-model member, for a child context to follow.
class FleetModel : public Game::ObservableObject
{
    SCRIPT_CLASS(FleetModel, Game::ObservableObject);

public:
    Ref<ScoreModel> get_Flagship() { return flagship; }
    void set_Flagship(Ref<ScoreModel> value)
    {
        flagship = value;
        OnPropertyChanged("Flagship"_s, Ref<System::Object>(value));
    }
    Ref<ScoreModel> flagship;
    bool Sound;
    float Volume;
    int32_t Quality;
};

class SettingsView : public Game::ObservableBehaviour
{
    SCRIPT_CLASS(SettingsView, Game::ObservableBehaviour);

public:
    bool get_Sound() { return sound; }
    void set_Sound(bool value)
    {
        sound = value;
        OnPropertyChanged("Sound"_s, scriptrt::Box(value));
    }
    float get_Volume() { return volume; }
    void set_Volume(float value)
    {
        volume = value;
        OnPropertyChanged("Volume"_s, scriptrt::Box(value));
    }
    Ref<System::String> get_Captain() { return captain; }
    void set_Captain(Ref<System::String> value)
    {
        captain = value;
        OnPropertyChanged("Captain"_s, Ref<System::Object>(value));
    }
    int32_t get_Quality() { return quality; }
    void set_Quality(int32_t value)
    {
        quality = value;
        OnPropertyChanged("Quality"_s, scriptrt::Box(value));
    }

private:
    bool sound;
    float volume;
    int32_t quality;
    Ref<System::String> captain;
};
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::JournalBinding, "Game", SCRIPT_FIELD(tag), SCRIPT_FIELD(context), SCRIPT_FIELD(model),
               SCRIPT_FIELD(detachOnChange), SCRIPT_IMPLEMENTS(Game::IBinding));
SCRIPT_REFLECT(DataBindingTest::FleetModel, "Game", SCRIPT_FIELD(flagship), SCRIPT_FIELD(Sound), SCRIPT_FIELD(Volume),
               SCRIPT_FIELD(Quality), SCRIPT_PROPERTY(Flagship));
SCRIPT_REFLECT(DataBindingTest::SettingsView, "Game", SCRIPT_PRIVATE_FIELD(sound), SCRIPT_PRIVATE_FIELD(volume),
               SCRIPT_PRIVATE_FIELD(quality), SCRIPT_PRIVATE_FIELD(captain), SCRIPT_PROPERTY(Sound),
               SCRIPT_PROPERTY(Volume), SCRIPT_PROPERTY(Quality), SCRIPT_PROPERTY(Captain));

namespace
{
using namespace DataBindingTest;
using Game::BindingContext;
using Game::BindingContextMode;
using Game::IBinding;
using Game::IObservableModel;
using Game::ObservableAdapter;
using QuellinEngine::GameObject;
namespace UI = QuellinEngine::UI;

class BindingContextTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Journal().clear();
    }
    void TearDown() override
    {
        Game::ServiceContainer::S().registrations->Clear();
        Game::ServiceContainer::S().injections->Clear();
        FrameWorld::TearDown();
    }
    static Ref<JournalBinding> Attach(Ref<BindingContext> context, const char* tag)
    {
        auto binding = JournalBinding::New();
        binding->tag = System::String::FromUTF8(tag);
        binding->context = context;
        context->AddBinding(Ref<IBinding>(binding));
        return binding;
    }
    static Ref<BindingContext> Context(const char* name, Ref<GameObject> parent = nullptr)
    {
        Ref<GameObject> holder = GameObject::New(System::String::FromUTF8(name));
        if (parent != nullptr)
            holder->get_transform()->SetParent(parent->get_transform());
        return holder->AddComponent<BindingContext>();
    }
};
} // namespace

TEST_F(BindingContextTest, ReplacingTheModelSendsNullThenTheNewObservableAndDisposesOnlyOwnAdapters)
{
    Ref<BindingContext> context = Context("panel");
    Ref<JournalBinding> a = Attach(context, "a");
    auto plain = PlainScore::New();
    context->SetModel(Ref<System::Object>(plain));
    auto adapter = scriptrt::Cast<ObservableAdapter>(Ref<System::Object>(context->get_Observable().object()));
    EXPECT_EQ(adapter->Owner.object(), plain.object());
    EXPECT_EQ(context->ModelType->get_Name()->ToUTF8(), "PlainScore");
    Journal().clear();
    context->SetModel(Ref<System::Object>(plain)); // the same model again: nothing
    EXPECT_TRUE(Journal().empty());

    auto observable = ScoreModel::New();
    context->SetModel(Ref<System::Object>(observable));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a:model null", "a:model " + Text(observable)}));
    EXPECT_TRUE(adapter->Owner == nullptr); // the context's own adapter was disposed
    EXPECT_EQ(context->get_Observable().object(), observable.object());
    context->SetModel(Ref<System::Object>());
    EXPECT_EQ(observable->get_Adapter()->Owner.object(), observable.object()); // never disposed by the context

    // A binding pointing elsewhere but still listed receives changes, not models.
    context->SetModel(Ref<System::Object>(observable));
    a->context = nullptr;
    Journal().clear();
    observable->set_Score(2);
    context->SetModel(Ref<System::Object>());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a:change Score"}));
}

// A change record goes to the bindings listed when it arrived; whatever changes the list, by the
// context's own calls, by hand through its list, or from inside a binding, counts from the next.
TEST_F(BindingContextTest, ChangeRecordsReachTheBindingsListedWhenTheyArrive)
{
    Ref<BindingContext> context = Context("panel");
    Ref<JournalBinding> a = Attach(context, "a");
    Ref<JournalBinding> b = Attach(context, "b");
    auto model = ScoreModel::New();
    context->SetModel(Ref<System::Object>(model));
    a->detachOnChange = Ref<IBinding>(b);
    Journal().clear();
    model->set_Score(1); // b was listed when the record came: it gets it, after losing its model
    model->set_Score(2);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"a:change Score", "b:model null", "b:change Score", "a:change Score"}));
    EXPECT_FALSE(context->get_Bindings()->Contains(Ref<IBinding>(b)));

    Ref<JournalBinding> c = JournalBinding::New();
    c->tag = "c"_s;
    context->get_Bindings()->Add(Ref<IBinding>(c)); // by hand, past the context
    context->get_Bindings()->RemoveAt(0);
    Journal().clear();
    model->set_Score(3);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c:change Score"}));

    context->ClearBindings();
    Journal().clear();
    model->set_Score(4);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(BindingContextTest, AChildContextFollowsOneMemberOfItsParentsModel)
{
    Ref<BindingContext> parent = Context("fleet");
    Ref<BindingContext> child = Context("flagship", parent->get_gameObject());
    child->Mode = BindingContextMode::ParentProperty;
    child->set_ParentPropertyName("Flagship"_s);
    child->Refresh();
    EXPECT_EQ(child->get_Context().object(), parent.object());
    Ref<JournalBinding> label = Attach(child, "label");

    auto fleet = FleetModel::New();
    auto first = ScoreModel::New();
    fleet->flagship = first;
    parent->SetModel(Ref<System::Object>(fleet));
    EXPECT_EQ(child->Model.object(), first.object());
    EXPECT_EQ(label->model.object(), first.object()) << "the child's binding is handed the member";
    auto second = ScoreModel::New();
    fleet->set_Flagship(second);
    EXPECT_EQ(child->Model.object(), second.object());
    EXPECT_EQ(label->model.object(), second.object());
    // Another member's change is ignored.
    Journal().clear();
    fleet->RaisePropertyChanged("Volume"_s, nullptr);
    EXPECT_EQ(child->Model.object(), second.object());
    EXPECT_EQ(Journal(), (std::vector<std::string>{}));
    // The parent's model gone: the child reads nothing and keeps its model.
    parent->SetModel(Ref<System::Object>());
    EXPECT_EQ(child->Model.object(), second.object());
    EXPECT_EQ(label->model.object(), second.object());
}

TEST_F(BindingContextTest, ServiceModeBindsOnTheFirstStepAfterALateRegistration)
{
    Ref<BindingContext> context = Context("settings");
    context->Mode = BindingContextMode::Service;
    context->Namespace = "Game"_s;
    context->FullName = "Game.SettingsView"_s;
    Ref<JournalBinding> binding = Attach(context, "b");
    Frame(); // Start: the wait begins
    Ref<SettingsView> service = GameObject::New("service"_s)->AddComponent<SettingsView>();
    Frame();
    Frame();
    EXPECT_TRUE(context->Model == nullptr);
    Game::ServiceContainer::Register(Ref<System::Object>(service));
    Frame();
    EXPECT_EQ(context->Model.object(), service.object());
    EXPECT_EQ(binding->model.object(), service.object());

    // A type name no loaded type has: one warning, and the wait keeps trying.
    Ref<BindingContext> unknown = Context("unknown");
    unknown->Mode = BindingContextMode::Service;
    unknown->Namespace = "Game"_s;
    unknown->FullName = "Game.NoSuchModel"_s;
    LogRecorder log;
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(log.Count(kLogTypeWarning, "Game.NoSuchModel"), 1u);
    EXPECT_TRUE(unknown->Model == nullptr);
}

TEST_F(BindingContextTest, ModesOutsideTheFiveLeaveTheContextUntouched)
{
    Ref<BindingContext> context = Context("odd");
    auto model = ScoreModel::New();
    context->InstanceSource = nullptr;
    context->SetModel(Ref<System::Object>(model));
    context->Mode = BindingContextMode(7);
    context->Refresh();
    EXPECT_EQ(context->Model.object(), model.object());
    EXPECT_EQ(context->TypeName->ToUTF8(), "ScoreModel");
    // Mode None clears the model and the type fields.
    context->Mode = BindingContextMode::None;
    context->Refresh();
    EXPECT_TRUE(context->Model == nullptr);
    EXPECT_TRUE(context->TypeName == nullptr && context->ModelType == nullptr);
}

TEST_F(BindingContextTest, TheTypeCacheListsTheGamesTypesInNameOrder)
{
    auto types = BindingContext::get_ModelTypes();
    ASSERT_GT(types->get_Count(), 1);
    bool foundModel = false;
    for (int32_t i = 0; i < types->get_Count(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LE(
                System::String::CompareOrdinal(types->get_Item(i - 1)->get_Name(), types->get_Item(i)->get_Name()), 0);
        }
        foundModel = foundModel || types->get_Item(i)->get_FullName()->ToUTF8() == "Game.ScoreModel";
        EXPECT_EQ(types->get_Item(i)->get_Assembly()->get_FullName()->ToUTF8().find("QuellinEngine"),
                  std::string::npos);
    }
    EXPECT_TRUE(foundModel);
    EXPECT_TRUE(BindingContext::get_ModelNamespaces()->Contains("Game"_s));
}

TEST_F(BindingContextTest, BindingsAttachFollowChangesMoveAndIgnoreChangesWhileDisabled)
{
    Ref<BindingContext> left = Context("left");
    Ref<BindingContext> right = Context("right");
    Frame(); // the contexts start in mode None: no model until one is set
    Ref<GameObject> labelObject = GameObject::New("label"_s);
    labelObject->get_transform()->SetParent(left->get_transform());
    Ref<UI::Text> text = labelObject->AddComponent<UI::Text>();
    Ref<Game::TextBinding> binding = labelObject->AddComponent<Game::TextBinding>();
    binding->set_PropertyName("Score"_s);
    auto leftModel = ScoreModel::New();
    auto rightModel = ScoreModel::New();
    leftModel->set_Score(1);
    rightModel->set_Score(2);
    left->SetModel(Ref<System::Object>(leftModel));
    right->SetModel(Ref<System::Object>(rightModel));
    Frame(); // Start: the binding finds the left context and shows its value at once
    EXPECT_EQ(binding->get_Context().object(), left.object());
    EXPECT_EQ(text->get_text()->ToUTF8(), "1");
    leftModel->set_Score(4);
    EXPECT_EQ(text->get_text()->ToUTF8(), "4");

    binding->set_Context(right);
    EXPECT_EQ(text->get_text()->ToUTF8(), "2");
    EXPECT_FALSE(left->get_Bindings()->Contains(Ref<IBinding>(binding)));
    leftModel->set_Score(9);
    EXPECT_EQ(text->get_text()->ToUTF8(), "2");

    binding->set_enabled(false);
    rightModel->set_Score(3);
    EXPECT_EQ(text->get_text()->ToUTF8(), "2");
    binding->Refresh(); // an explicit refresh still applies
    EXPECT_EQ(text->get_text()->ToUTF8(), "3");

    // Destroyed during play, a binding detaches.
    QuellinEngine::Object::DestroyImmediate(binding);
    EXPECT_EQ(right->get_Bindings()->get_Count(), 0);
}

TEST_F(BindingContextTest, TwoWayBindingsWriteBackThroughRealControls)
{
    Ref<BindingContext> context = Context("options");
    Ref<SettingsView> view = context->get_gameObject()->AddComponent<SettingsView>();
    context->Mode = BindingContextMode::Instance;
    context->InstanceSource = view;

    auto control = [&](const char* name) {
        Ref<GameObject> holder = GameObject::New(System::String::FromUTF8(name));
        holder->get_transform()->SetParent(context->get_transform());
        return holder;
    };
    Ref<GameObject> toggleObject = control("sound");
    Ref<UI::Toggle> toggle = toggleObject->AddComponent<UI::Toggle>();
    toggleObject->AddComponent<Game::ToggleBinding>()->set_PropertyName("Sound"_s);
    Ref<GameObject> sliderObject = control("volume");
    Ref<UI::Slider> slider = sliderObject->AddComponent<UI::Slider>();
    slider->set_minValue(0);
    slider->set_maxValue(10);
    sliderObject->AddComponent<Game::SliderBinding>()->set_PropertyName("Volume"_s);
    Ref<GameObject> dropdownObject = control("quality");
    Ref<UI::Dropdown> dropdown = dropdownObject->AddComponent<UI::Dropdown>();
    Ref<GameObject> captionObject = control("caption");
    Ref<UI::Text> caption = captionObject->AddComponent<UI::Text>();
    dropdown->set_captionLabel(caption);
    auto options = UI::Dropdown::EntryList::New();
    for (const char* option : {"low", "medium", "high"})
        options->Add(UI::OptionEntry::New(System::String::FromUTF8(option)));
    dropdown->set_options(options);
    dropdownObject->AddComponent<Game::DropdownBinding>()->set_PropertyName("Quality"_s);
    Ref<GameObject> fieldObject = control("captain");
    Ref<UI::InputField> field = fieldObject->AddComponent<UI::InputField>();
    Ref<Game::InputFieldBinding> fieldBinding = fieldObject->AddComponent<Game::InputFieldBinding>();
    fieldBinding->set_PropertyName("Captain"_s);
    view->set_Volume(2.5f);
    view->set_Quality(1);
    view->set_Captain("Ann"_s);
    Frame();
    EXPECT_EQ(field->get_text()->ToUTF8(), "Ann");
    // The text reaches the model when the edit ends, or at every change with WriteWhileTyping.
    field->set_text("Bob"_s);
    EXPECT_EQ(view->get_Captain()->ToUTF8(), "Ann");
    field->get_onEditEnd()->Invoke(field->get_text());
    EXPECT_EQ(view->get_Captain()->ToUTF8(), "Bob");
    fieldBinding->WriteWhileTyping = true;
    field->set_text("Cy"_s);
    EXPECT_EQ(view->get_Captain()->ToUTF8(), "Cy");

    // Model to controls.
    EXPECT_FALSE(toggle->get_isOn());
    EXPECT_FLOAT_EQ(slider->get_value(), 2.5f);
    EXPECT_EQ(dropdown->get_value(), 1);
    EXPECT_EQ(caption->get_text()->ToUTF8(), "medium");
    // A bound value equal to the control's own still shows in the caption (a scene's caption
    // starts as authored, empty).
    caption->set_text(""_s);
    dropdownObject->GetComponent<Game::DropdownBinding>()->Refresh();
    EXPECT_EQ(caption->get_text()->ToUTF8(), "medium");
    view->set_Sound(true);
    EXPECT_TRUE(toggle->get_isOn());
    // Controls back to the model.
    toggle->set_isOn(false);
    slider->set_value(7.0f);
    dropdown->set_value(2);
    EXPECT_FALSE(view->get_Sound());
    EXPECT_FLOAT_EQ(view->get_Volume(), 7.0f);
    EXPECT_EQ(view->get_Quality(), 2);
    // A disabled binding does not write back.
    toggleObject->GetComponent<Game::ToggleBinding>()->set_enabled(false);
    toggle->set_isOn(true);
    EXPECT_FALSE(view->get_Sound());
}

TEST_F(BindingContextTest, AMethodBindingCallsTheModelsCommandWithItsArgumentConverted)
{
    Ref<BindingContext> context = Context("score");
    Frame();
    auto model = ScoreModel::New();
    context->SetModel(Ref<System::Object>(model));
    Ref<Game::MethodBinding> command = context->get_gameObject()->AddComponent<Game::MethodBinding>();
    command->set_MethodName("AddPoints"_s);
    command->set_Argument("3"_s);
    Frame();
    command->Call();
    EXPECT_EQ(model->get_Score(), 3);
    command->set_MethodName("Doubled"_s);
    command->set_Argument(nullptr);
    command->Call(); // parameterless form
    // Without a model: one warning naming the object and the binding's type.
    context->SetModel(Ref<System::Object>());
    LogRecorder log;
    command->Call();
    EXPECT_EQ(log.Count(kLogTypeWarning, "No model to call on score in MethodBinding"), 1u);
}
