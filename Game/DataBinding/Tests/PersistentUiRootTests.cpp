// The persistent interface root: the first root activates its objects, survives a scene change
// and sets the application state 1 in the third frame after it woke, once its scene's bound
// behaviours have woken; a root of a later load of the scene goes at once.
#include <gtest/gtest.h>

#include <vector>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/MnConfirmDialogView.h"
#include "Game/DataBinding/PersistentUiRoot.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Delegate.h"

namespace
{
using Game::ApplicationStateMessage;
using Game::BoundBehaviour;
using Game::EventAggregator;
using Game::MnConfirmDialogView;
using Game::PersistentUiRoot;
using QuellinEngine::GameObject;
using scriptrt::Ref;

class PersistentUiRootTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        PersistentUiRoot::set_HasInstance(false);
        BoundBehaviour::set_ApplicationState(0);
        heard().clear();
        listener = scriptrt::New<System::Object>();
        EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda(
                [](Ref<System::Object> m) { heard().push_back(scriptrt::Cast<ApplicationStateMessage>(m)->State); }))),
            scriptrt::typeof<ApplicationStateMessage>(), listener);
    }
    void TearDown() override
    {
        // The surviving root outlives the fixture's scene clean-up: it goes here.
        for (Ref<GameObject>& object : objects)
        {
            if (object != nullptr && QuellinEngine::Object::op_Implicit(object))
                QuellinEngine::Object::DestroyImmediate(object);
            object = nullptr;
        }
        listener = nullptr;
        FrameWorld::TearDown();
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
        PersistentUiRoot::set_HasInstance(false);
        BoundBehaviour::set_ApplicationState(0);
    }
    static std::vector<int32_t>& heard()
    {
        static std::vector<int32_t> states;
        return states;
    }
    // A menu scene: a root (index 0) with an inactive dialog (index 1) to activate.
    static void LoadMenuScene()
    {
        objects[0] = GameObject::New("Interface"_s);
        objects[0]->SetActive(false);
        objects[1] = GameObject::New("Dialog"_s);
        objects[1]->SetActive(false);
        objects[1]->AddComponent<MnConfirmDialogView>();
        Ref<PersistentUiRoot> root = objects[0]->AddComponent<PersistentUiRoot>();
        root->Objects = scriptrt::Array<Ref<GameObject>>::New(1);
        (*root->Objects)[0] = objects[1];
        objects[0]->SetActive(true);
    }
    static inline Ref<GameObject> objects[4];
    static inline Ref<System::Object> listener;
};

TEST_F(PersistentUiRootTest, TheFirstRootStartsTheBoundBehavioursInTheThirdFrameAfterItWoke)
{
    LoadMenuScene();
    Ref<MnConfirmDialogView> dialog = objects[1]->GetComponent<MnConfirmDialogView>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(objects[1]->get_activeSelf());
    EXPECT_TRUE(dialog->get_IsInitialized()) << "its objects wake before the start";
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(heard().empty());
        EXPECT_FALSE(dialog->get_IsStarted());
        Frame();
    }
    EXPECT_EQ(heard(), std::vector<int32_t>{1});
    EXPECT_EQ(BoundBehaviour::get_ApplicationState(), 1);
    EXPECT_TRUE(dialog->get_IsStarted());
    Frame();
    EXPECT_EQ(heard(), std::vector<int32_t>{1}) << "once";
}

TEST_F(PersistentUiRootTest, ALaterRootOfTheSceneIsDestroyedAndTheFirstSurvivesTheChange)
{
    LoadMenuScene();
    Frame(0.02);
    Ref<GameObject> first = objects[0];
    Ref<GameObject> firstDialog = objects[1];
    // The scene changes (the first root is kept) and the menu scene is loaded again.
    FoundationTest::ReplaceScene();
    EXPECT_TRUE(QuellinEngine::Object::op_Implicit(first));
    LoadMenuScene();
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::op_Implicit(objects[0])) << "the second root's object is gone";
    EXPECT_FALSE(objects[1]->get_activeSelf()) << "and its objects stay as the scene left them";
    EXPECT_TRUE(QuellinEngine::Object::op_Implicit(first));
    EXPECT_TRUE(PersistentUiRoot::get_HasInstance());
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ(heard(), std::vector<int32_t>{1}) << "only the first root starts the application";
    objects[2] = first;
    objects[3] = firstDialog;
}
} // namespace
