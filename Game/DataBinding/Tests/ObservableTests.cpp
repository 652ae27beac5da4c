// The observable contract over its three implementations: notification order, the reused record,
// no subscribers, the adapter's forwarding, destruction during play versus quitting, and a
// nested notification delivered with a record of its own.
#include <gtest/gtest.h>

#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
// On "Score" it sets the same model's Title-like second property "Rank" through RaisePropertyChanged.
class Chainer : public System::Object
{
    SCRIPT_CLASS(Chainer, System::Object);

public:
    Ref<Game::IObservableModel> model;
    void OnChanged(Ref<PropertyChangedArgs> args)
    {
        if (args->PropertyName == System::String::FromUTF8("Score"))
            model->RaisePropertyChanged(System::String::FromUTF8("Rank"), scriptrt::Box(7));
    }
};
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::Chainer, "Game", SCRIPT_FIELD(model), SCRIPT_METHOD(OnChanged));

namespace
{
using namespace DataBindingTest;
using Game::IObservableModel;
using Game::ObservableAdapter;
using Game::PropertyChangedHandler;
using QuellinEngine::GameObject;

enum class Kind
{
    Behaviour,
    Object,
    AdapterOnBehaviour,
    AdapterOnObject
};

const char* Name(Kind kind)
{
    switch (kind)
    {
        case Kind::Behaviour: return "behaviour";
        case Kind::Object: return "object";
        case Kind::AdapterOnBehaviour: return "adapter on behaviour";
        case Kind::AdapterOnObject: return "adapter on object";
    }
    return "";
}

class ObservableModelTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Journal().clear();
    }

    // The observable under test and the object whose notification it delivers.
    struct Subject
    {
        Ref<IObservableModel> model;
        Ref<System::Object> owner;
        Ref<ObservableAdapter> adapter; // the owner's own adapter
    };
    Subject Make(Kind kind)
    {
        Subject s;
        if (kind == Kind::Behaviour || kind == Kind::AdapterOnBehaviour)
        {
            Ref<ScoreView> view = GameObject::New("view"_s)->AddComponent<ScoreView>();
            s.owner = Ref<System::Object>(view);
            s.adapter = view->get_Adapter();
        }
        else
        {
            Ref<ScoreModel> model = ScoreModel::New();
            s.owner = Ref<System::Object>(model);
            s.adapter = model->get_Adapter();
        }
        s.model = scriptrt::Cast<IObservableModel>(s.owner);
        if (kind == Kind::AdapterOnBehaviour || kind == Kind::AdapterOnObject)
            s.model = Ref<IObservableModel>(ObservableAdapter::New(s.owner));
        return s;
    }
    static void Subscribe(Ref<IObservableModel> model, Ref<ChangeRecorder> recorder)
    {
        model->add_PropertyChanged(scriptrt::Bind<&ChangeRecorder::OnChanged>(recorder));
    }
};
} // namespace

TEST_F(ObservableModelTest, NotificationsReachSubscribersWithTheRecordOfTheRaisingObject)
{
    for (Kind kind : {Kind::Behaviour, Kind::Object, Kind::AdapterOnBehaviour, Kind::AdapterOnObject})
    {
        SCOPED_TRACE(Name(kind));
        Journal().clear();
        Subject s = Make(kind);
        auto first = ChangeRecorder::Make("first");
        auto second = ChangeRecorder::Make("second");
        Subscribe(s.model, first);
        Subscribe(s.model, second);
        Ref<IObservableModel> owner = scriptrt::Cast<IObservableModel>(s.owner);
        owner->RaisePropertyChanged("Score"_s, scriptrt::Box(3));
        owner->RaisePropertyChanged("Title"_s, nullptr);
        EXPECT_EQ(Journal(), (std::vector<std::string>{"first:Score=3", "second:Score=3", "first:Title=null",
                                                       "second:Title=null"}));
        // One record object, reused: the kept record shows the later notification.
        EXPECT_EQ(first->kept.object(), second->kept.object());
        EXPECT_EQ(Text(first->kept->PropertyName), "Title");
        // An adapter around an observable forwards the owner's record: its Sender is the owner.
        EXPECT_EQ(first->lastSender.object(), s.owner.object());
    }
}

TEST_F(ObservableModelTest, AdaptersOwnRaiseUsesTheAdapterAsSender)
{
    for (Kind kind : {Kind::AdapterOnBehaviour, Kind::AdapterOnObject})
    {
        SCOPED_TRACE(Name(kind));
        Subject s = Make(kind);
        auto recorder = ChangeRecorder::Make("r");
        auto adapter = scriptrt::Cast<ObservableAdapter>(Ref<System::Object>(s.model.object()));
        Subscribe(s.model, recorder);
        adapter->RaisePropertyChanged("Score"_s, scriptrt::Box(1));
        EXPECT_EQ(recorder->lastSender.object(), s.model.object());
        // Disposed, the forwarder is gone: the owner's changes no longer arrive.
        adapter->Dispose();
        scriptrt::Cast<IObservableModel>(s.owner)->RaisePropertyChanged("Score"_s, scriptrt::Box(2));
        EXPECT_EQ(recorder->count, 1);
    }
}

TEST_F(ObservableModelTest, TheBehavioursAdapterHearsFirstTheObjectsSubscribersHearFirst)
{
    // (kind, expected order of the owner's subscriber and its adapter's subscriber)
    const std::pair<Kind, std::vector<std::string>> cases[] = {
        {Kind::Behaviour, {"adapter:Score=5", "owner:Score=5"}},
        {Kind::Object, {"owner:Score=5", "adapter:Score=5"}},
    };
    for (const auto& [kind, order] : cases)
    {
        SCOPED_TRACE(Name(kind));
        Journal().clear();
        Subject s = Make(kind);
        Subscribe(s.model, ChangeRecorder::Make("owner"));
        Subscribe(Ref<IObservableModel>(s.adapter), ChangeRecorder::Make("adapter"));
        s.model->RaisePropertyChanged("Score"_s, scriptrt::Box(5));
        EXPECT_EQ(Journal(), order);
    }
}

TEST_F(ObservableModelTest, WithoutSubscribersTheRecordIsNotTouched)
{
    for (Kind kind : {Kind::Behaviour, Kind::Object})
    {
        SCOPED_TRACE(Name(kind));
        Subject s = Make(kind);
        s.model->RaisePropertyChanged("Score"_s, scriptrt::Box(9));
        Ref<PropertyChangedArgs> record = kind == Kind::Behaviour ? scriptrt::Cast<ScoreView>(s.owner)->get_Args()
                                                                  : scriptrt::Cast<ScoreModel>(s.owner)->get_Args();
        ASSERT_TRUE(record != nullptr);
        EXPECT_TRUE(record->PropertyName == nullptr);
        EXPECT_EQ(record->Sender.object(), s.owner.object());
    }
}

TEST_F(ObservableModelTest, ANestedNotificationDoesNotOverwriteTheOuterRecord)
{
    for (Kind kind : {Kind::Behaviour, Kind::Object, Kind::AdapterOnObject})
    {
        SCOPED_TRACE(Name(kind));
        Journal().clear();
        Subject s = Make(kind);
        auto chainer = Chainer::New();
        chainer->model = s.model;
        s.model->add_PropertyChanged(scriptrt::Bind<&Chainer::OnChanged>(chainer));
        auto recorder = ChangeRecorder::Make("view");
        Subscribe(s.model, recorder);
        s.model->RaisePropertyChanged("Score"_s, scriptrt::Box(1));
        // The inner change first (it runs inside the first handler), then the outer one intact.
        EXPECT_EQ(Journal(), (std::vector<std::string>{"view:Rank=7", "view:Score=1"}));
        // Un-nested notifications go back to the object's single record.
        s.model->RaisePropertyChanged("Title"_s, nullptr);
        Ref<PropertyChangedArgs> outer = recorder->kept;
        s.model->RaisePropertyChanged("Steps"_s, nullptr);
        EXPECT_EQ(recorder->kept.object(), outer.object());
    }
}

TEST_F(ObservableModelTest, DestructionDuringPlayDropsTheAdapterForGoodQuittingKeepsIt)
{
    Ref<ScoreView> played = GameObject::New("played"_s)->AddComponent<ScoreView>();
    Ref<ScoreView> quitting = GameObject::New("quitting"_s)->AddComponent<ScoreView>();
    played->set_Score(4);
    quitting->set_Score(4);
    Ref<ScoreView> playedRef = played;
    Ref<ScoreView> quittingRef = quitting;
    quitting->OnApplicationQuit();
    QuellinEngine::Object::DestroyImmediate(played->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(quitting->get_gameObject());

    EXPECT_TRUE(quittingRef->get_Adapter().object() != nullptr);
    EXPECT_TRUE(quittingRef->get_Args().object() != nullptr);
    EXPECT_TRUE(playedRef->get_Adapter().object() == nullptr);
    EXPECT_TRUE(playedRef->get_Args().object() == nullptr);
    LogRecorder log;
    EXPECT_TRUE(playedRef->GetValue("Score"_s) == nullptr);
    playedRef->InvokeMethod("Score"_s, scriptrt::Box(3));
    EXPECT_TRUE(playedRef->get_Adapter().object() == nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "destroyed"), 1u);
}

TEST_F(ObservableModelTest, BeforeAwakeTheAdapterAndTheRecordAreMadeOnDemand)
{
    Ref<GameObject> holder = GameObject::New("inactive"_s);
    holder->SetActive(false);
    Ref<ScoreView> view = holder->AddComponent<ScoreView>();
    ASSERT_TRUE(view->get_Adapter().object() == nullptr);
    view->InvokeMethod("Score"_s, "6"_s);
    EXPECT_EQ(view->get_Score(), 6);
    auto recorder = ChangeRecorder::Make("r");
    view->add_PropertyChanged(scriptrt::Bind<&ChangeRecorder::OnChanged>(recorder));
    view->set_Score(8);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_EQ(recorder->lastSender.object(), view.object());
}
