// QuellinEngine.AssetBundleCreateRequest and QuellinEngine.AssetBundleRequest handles over
// native operations: the bundle read after the preload manager completes the load, the
// compatibility switch, and the asset getters filtering by the requested class.
#include <gtest/gtest.h>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/AssetBundleCreateRequest.h"
#include "ScriptAPI/AssetBundleRequest.h"

namespace
{
using scriptrt::Ref;

// A load whose integration "registers" a bundle object made here.
class FakeBundleLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    FakeBundleLoad() : AssetBundleLoadFromAsyncOperation("fake") {}
    void IntegrateMainThread() override
    {
        ++integrations;
        bundle =
            static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Bundle.store(bundle->GetInstanceID());
    }
    int integrations = 0;
    AssetBundle* bundle = nullptr;
};

template<class Handle>
Ref<Handle> HandleOf(ScriptingClassPtr klass, ::AsyncOperation* operation)
{
    ScriptingObjectPtr handle = ScriptingObjectNew(klass);
    operation->Retain();
    ScriptingObjectSetRecordPtr(handle, operation);
    return Ref<Handle>(reinterpret_cast<Handle*>(handle));
}

TEST(AssetBundleCreateRequestHandle, ReadingTheBundleCompletesTheLoad)
{
    auto* load = new FakeBundleLoad();
    Ref<QuellinEngine::AssetBundleCreateRequest> handle =
        HandleOf<QuellinEngine::AssetBundleCreateRequest>(GetCommonScriptingClasses().assetBundleCreateRequest, load);
    EXPECT_TRUE(load->GetCompatibilityChecks());
    handle->DisableCompatibilityChecks();
    EXPECT_FALSE(load->GetCompatibilityChecks());

    GetPreloadManager().AddToQueue(load);
    EXPECT_FALSE(handle->get_isDone());
    Ref<QuellinEngine::Object> bundle = handle->get_assetBundle(); // drives the preload manager
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->integrations, 1);
    ASSERT_NE(load->bundle, nullptr);
    EXPECT_EQ(Engine(reinterpret_cast<System::Object*>(bundle.get())), GetOrCreateScriptingWrapper(load->bundle));
    EXPECT_EQ(handle->get_assetBundle().get(), bundle.get()); // done: answered at once
    EXPECT_EQ(load->integrations, 1);

    Object::Destroy(load->bundle);
    handle->Finalize();
    load->Release();
    load->Release();
    // The preload thread is not left running into tests that attach threads of their own.
    GetPreloadManager().Stop();
}

TEST(AssetBundleCreateRequestHandle, AFailedOrNeverQueuedLoadAnswersNull)
{
    auto* failed = new AssetBundleLoadFromStreamAsyncOperation("failed");
    failed->SetResult(4);
    Ref<QuellinEngine::AssetBundleCreateRequest> handle =
        HandleOf<QuellinEngine::AssetBundleCreateRequest>(GetCommonScriptingClasses().assetBundleCreateRequest, failed);
    EXPECT_TRUE(handle->get_isDone());
    EXPECT_EQ(handle->get_assetBundle().get(), nullptr);
    handle->Finalize();
    failed->Release();
    failed->Release();

    auto* idle = new AssetBundleLoadFromStreamAsyncOperation("idle");
    Ref<QuellinEngine::AssetBundleCreateRequest> idleHandle =
        HandleOf<QuellinEngine::AssetBundleCreateRequest>(GetCommonScriptingClasses().assetBundleCreateRequest, idle);
    EXPECT_EQ(idleHandle->get_assetBundle().get(), nullptr); // returns instead of waiting for ever
    idleHandle->Finalize();
    idle->Release();
    idle->Release();

    Ref<QuellinEngine::AssetBundleCreateRequest> empty = QuellinEngine::AssetBundleCreateRequest::New();
    EXPECT_EQ("System.NullReferenceException: GetRef", RaisedBy([&] { empty->get_assetBundle(); }));
    EXPECT_EQ("System.NullReferenceException: GetRef", RaisedBy([&] { empty->DisableCompatibilityChecks(); }));
}

TEST(AssetBundleRequestHandle, AssetsAreFilteredByTheRequestedClass)
{
    GameObject& ship = MakeGameObject("ship");
    GameObject& dock = MakeGameObject("dock");
    Object* transform = ship.GetTransformComponent();
    ScriptingClassPtr component = GetCommonScriptingClasses().component;
    ScriptingClassPtr object = GetCommonScriptingClasses().object;

    struct Case
    {
        ScriptingClassPtr requested;
        std::vector<Object*> expected;
    };
    const Case cases[] = {
        {object, {&ship, transform, &dock}},
        {component, {transform}},
        {ScriptingObjectGetClass(GetOrCreateScriptingWrapper(&dock)), {&ship, &dock}},
    };
    for (const Case& c : cases)
    {
        auto* request = new AssetBundleRequest(0, const_cast<void*>(static_cast<const void*>(c.requested)));
        request->AddObject(ship.GetInstanceID());
        request->AddObject(transform->GetInstanceID());
        request->AddObject(0);
        request->AddObject(dock.GetInstanceID());
        Ref<QuellinEngine::AssetBundleRequest> handle =
            HandleOf<QuellinEngine::AssetBundleRequest>(GetCommonScriptingClasses().assetBundleRequest, request);
        Ref<QuellinEngine::Object> first = handle->get_asset(); // completes the request on the spot
        ASSERT_NE(first.get(), nullptr);
        EXPECT_EQ(Engine(reinterpret_cast<System::Object*>(first.get())), GetOrCreateScriptingWrapper(c.expected[0]));
        auto all = handle->get_allAssets();
        ASSERT_EQ(static_cast<size_t>(all->get_Length()), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Engine(reinterpret_cast<System::Object*>((*all)[i].get())),
                      GetOrCreateScriptingWrapper(c.expected[i]));
        handle->Finalize();
        request->Release();
    }
    DestroyGameObject(ship);
    DestroyGameObject(dock);
}
} // namespace
