// Asset bundles written by the builder, opened by the engine's bundle load operations.
#include "Tools/ContentBuilder/ContentBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/String.h"

namespace fs = std::filesystem;

namespace
{
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ContentBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin_bundle_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        Put("fleet/Ships.txt", "frigate,brig\n");
        Put("fleet/orders/Sail.json", "{\"speed\": 4}");
        Put("harbour/Docks.csv", "north;south");
    }
    void TearDown() override { fs::remove_all(folder); }

    void Put(const std::string& path, const std::string& bytes)
    {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << bytes;
    }

    // The loaded bundle's assets in container order, through a request as the script side makes
    // it; `onlyNamed` keeps the assets of that name.
    static std::vector<std::string> Assets(AssetBundle& bundle, const char* onlyNamed = nullptr, bool first = false)
    {
        auto* request = new AssetBundleRequest(bundle.GetInstanceID(), const_cast<char*>(onlyNamed));
        for (const auto& [path, info] : bundle.m_Container)
            request->AddObject(info.asset.GetInstanceID());
        auto named = [](Object* object, void* name) {
            return name == nullptr || std::string(object->GetName()) == static_cast<const char*>(name);
        };
        std::vector<std::string> found;
        auto describe = [](Object* object) {
            auto* text = dynamic_cast<TextAsset*>(object);
            return std::string(object->GetName()) + "=" + (text ? text->GetScript().c_str() : "?");
        };
        if (first)
        {
            if (Object* object = request->GetAsset(named, request->GetRequestedType()))
                found.push_back(describe(object));
        }
        else
        {
            dynamic_array<Object*> all(kMemTempAlloc);
            request->GetAllAssets(named, request->GetRequestedType(), all);
            for (Object* object : all)
                found.push_back(describe(object));
        }
        request->Release();
        return found;
    }

    fs::path folder;
};
} // namespace

TEST_F(ContentBundleTest, ABuiltBundleLoadsFromItsFileAndFromAStreamAndAnswersItsAssets)
{
    const fs::path file = folder / "out" / "fleet";
    ASSERT_EQ(BuildContentBundle(file.string(), {(folder / "fleet").string(), (folder / "harbour/").string()}), "");
    const std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(BuildContentBundle(file.string(), {(folder / "fleet").string(), (folder / "harbour").string()}), "");
    EXPECT_EQ(ReadBytes(file), bytes) << "a rebuild differs";
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "stream" : "file");
        AssetBundleLoadFromAsyncOperation* load = nullptr;
        if (streamed)
        {
            auto* stream = new AssetBundleLoadFromStreamAsyncOperation("http://fleet/fleet");
            for (size_t at = 0; at < bytes.size(); at += 4096)
                ASSERT_TRUE(stream->FeedData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at)));
            ASSERT_TRUE(stream->FinishData()) << stream->GetErrorText().c_str();
            load = stream;
        }
        else
        {
            load = new AssetBundleLoadFromAsyncOperation("fleet");
            ASSERT_EQ(load->OpenArchive(file.string().c_str(), 0), 0);
        }
        load->IntegrateMainThread();
        ASSERT_EQ(load->GetResult(), 0) << load->GetErrorText().c_str();
        auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
        load->Release();
        load->Release();
        ASSERT_NE(bundle, nullptr);
        EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "fleet");
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), bundle);

        std::vector<std::string> paths;
        for (const auto& [path, info] : bundle->m_Container)
            paths.push_back(path);
        EXPECT_EQ(paths, (std::vector<std::string>{"assets/fleet/orders/sail.json", "assets/fleet/ships.txt",
                                                   "assets/harbour/docks.csv"}));
        EXPECT_EQ(bundle->m_ShortNameIndex.count("ships"), 1u);
        EXPECT_EQ(Assets(*bundle),
                  (std::vector<std::string>{"Sail={\"speed\": 4}", "Ships=frigate,brig\n", "Docks=north;south"}));
        EXPECT_EQ(Assets(*bundle, "Ships", true), std::vector<std::string>{"Ships=frigate,brig\n"});
        EXPECT_EQ(Assets(*bundle, "Docks"), std::vector<std::string>{"Docks=north;south"});
        EXPECT_TRUE(Assets(*bundle, "Keel", true).empty());

        AssetBundle::Unload(bundle, true);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), nullptr);
        EXPECT_FALSE(AssetBundleFileSystem::Get()->IsMounted());
    }
}

TEST_F(ContentBundleTest, BadSourcesAreRefusedAndLeaveNoFile)
{
    Put("other/fleet/Ships.txt", "sloop");
    const fs::path file = folder / "out" / "fleet";
    struct Case
    {
        const char* name;
        std::vector<std::string> folders;
        const char* message;
    };
    const Case cases[] = {
        {"no folder", {}, "at least one source folder"},
        {"missing folder", {(folder / "keel").string()}, "not a folder"},
        {"the same path twice", {(folder / "fleet").string(), (folder / "other" / "fleet").string()}, "is taken"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string error = BuildContentBundle(file.string(), c.folders);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(ContentBundleTest, APrefabSourceBecomesAPrefabThatLoadsWithItsObjectsAndInstantiates)
{
    Put("navy/Notes.txt", "keep the powder dry");
    Put("navy/prefabs/Destroyer.json", R"({"objects": [{"name": "Destroyer",
        "components": [{"class": "BoxCollider", "m_Size": {"x": 2, "y": 1, "z": 8}}],
        "children": [{"name": "Mast", "position": [0, 3, 0]}]}]})");
    const fs::path file = folder / "out" / "navy";
    ASSERT_EQ(BuildContentBundle(file.string(), {(folder / "navy").string()}), "");
    const std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(BuildContentBundle(file.string(), {(folder / "navy").string()}), "");
    EXPECT_EQ(ReadBytes(file), bytes) << "a rebuild differs";

    auto* load = new AssetBundleLoadFromAsyncOperation("navy");
    ASSERT_EQ(load->OpenArchive(file.string().c_str(), 0), 0);
    load->IntegrateMainThread();
    ASSERT_EQ(load->GetResult(), 0) << load->GetErrorText().c_str();
    auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
    load->Release();
    load->Release();
    ASSERT_NE(bundle, nullptr);
    std::vector<std::string> paths;
    for (const auto& [path, info] : bundle->m_Container)
        paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"assets/navy/notes.txt", "assets/navy/prefabs/destroyer.prefab"}));
    const AssetInfo& prefab = bundle->m_Container.find("assets/navy/prefabs/destroyer.prefab")->second;
    const int32_t prefabID = prefab.asset.GetInstanceID(); // the record goes with the bundle
    // Two game objects, their transforms and the collider load together.
    dynamic_array<int32_t> preload(kMemTempAlloc);
    ASSERT_TRUE(bundle->GetPreloadObjects(prefab.asset.GetInstanceID(), preload));
    EXPECT_EQ(preload.size(), 5u);

    auto* request = new AssetBundleRequest(bundle->GetInstanceID(), nullptr);
    request->AddObject(prefab.asset.GetInstanceID());
    auto* root = dynamic_cast<GameObject*>(request->GetAsset(nullptr, nullptr));
    request->Release();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Destroyer");
    auto* clone = dynamic_cast<GameObject*>(CloneObject(*root));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Destroyer(Clone)");
    ASSERT_NE(clone->QueryComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(clone->QueryComponent<BoxCollider>()->GetSize(), Vector3f(2, 1, 8));
    Transform* hull = clone->QueryComponent<Transform>();
    ASSERT_EQ(hull->GetChildrenCount(), 1);
    Transform& mast = hull->GetChild(0);
    EXPECT_STREQ(mast.GetGameObject().GetName(), "Mast");
    EXPECT_EQ(mast.GetLocalPosition(), Vector3f(0, 3, 0));
    DestroyObjectChecked(clone, true);
    AssetBundle::Unload(bundle, true);
    EXPECT_EQ(Object::IDToPointer(prefabID), nullptr);
}

TEST_F(ContentBundleTest, BrokenPrefabSourcesNameTheirFileAndLeaveNoFile)
{
    struct Case
    {
        const char* fault;
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"two roots", R"({"objects": [{"name": "A"}, {"name": "B"}]})",
         "Destroyer.json: objects: a prefab holds exactly one root object"},
        {"an unknown class", R"({"objects": [{"name": "A", "components": [{"class": "Boxcollider"}]}]})",
         "Destroyer.json: objects[0].components[0].class: no class \"Boxcollider\""},
        {"damaged text", R"({"objects": [)", "Destroyer.json: offset "},
    };
    const fs::path file = folder / "out" / "navy";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        Put("navy/prefabs/Destroyer.json", c.source);
        const std::string error = BuildContentBundle(file.string(), {(folder / "navy").string()});
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(file));
    }
}

// What a script's AssetBundle calls give, as game code would use them.
TEST_F(ContentBundleTest, ScriptsLoadABuiltBundleFromAFileOrBytesAskForItsAssetsAndUnloadIt)
{
    using QuellinEngine::TypeObjectOf;
    using scriptrt::Ref;
    Put("navy/Notes.txt", "keep the powder dry");
    Put("navy/prefabs/Destroyer.json", R"({"objects": [{"name": "Destroyer", "children": [{"name": "Mast"}]}]})");
    const fs::path file = folder / "out" / "navy";
    ASSERT_EQ(BuildContentBundle(file.string(), {(folder / "navy").string()}), "");
    auto text = [](const std::string& value) { return System::String::FromUTF8(value); };
    auto native = [](auto ref) { return ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(ref.get())); };
    auto bundleOf = [](const Ref<QuellinEngine::AssetBundleCreateRequest>& load) {
        return scriptrt::Cast<QuellinEngine::AssetBundle>(load->get_assetBundle());
    };

    Ref<QuellinEngine::AssetBundleCreateRequest> load =
        QuellinEngine::AssetBundle::LoadFromFileAsync(text(file.string()));
    ASSERT_NE(load.get(), nullptr);
    Ref<QuellinEngine::AssetBundle> navy = bundleOf(load); // completes the load
    ASSERT_NE(navy.get(), nullptr);
    EXPECT_TRUE(load->get_isDone());
    EXPECT_EQ(native(navy), GetAssetBundleManager().FindBundleByName("navy"));

    struct Case
    {
        const char* name; // null: every asset
        bool gameObjects; // the requested type: GameObject, else TextAsset
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"destroyer", true, {"Destroyer"}},
        {"DESTROYER", true, {"Destroyer"}},
        {"assets/navy/prefabs/destroyer.prefab", true, {"Destroyer"}},
        {"notes", true, {}},
        {"notes", false, {"Notes"}},
        {"keel", false, {}},
        {"", false, {}},
        {nullptr, false, {"Notes"}},
        {nullptr, true, {"Destroyer"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name ? c.name : "(all)") + (c.gameObjects ? " as game objects" : " as text"));
        Ref<System::Type> type =
            c.gameObjects ? TypeObjectOf<QuellinEngine::GameObject>() : TypeObjectOf<QuellinEngine::TextAsset>();
        Ref<QuellinEngine::AssetBundleRequest> request =
            c.name ? navy->LoadAssetAsync(text(c.name), type) : navy->LoadAllAssetsAsync(type);
        ASSERT_NE(request.get(), nullptr);
        std::vector<std::string> names;
        auto all = request->get_allAssets();
        for (int64_t i = 0; i < all->get_Length(); ++i)
            names.push_back(native((*all)[i])->GetName());
        EXPECT_EQ(names, c.expected);
        Object* first = native(request->get_asset());
        EXPECT_EQ(first ? std::string(first->GetName()) : std::string(), c.expected.empty() ? "" : c.expected[0]);
    }
    auto* prefab = dynamic_cast<GameObject*>(native(navy->LoadAssetAsync(text("Destroyer"))->get_asset()));
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->QueryComponent<Transform>()->GetChildrenCount(), 1);

    // The same bundle again while it is loaded, a wrong checksum and a missing file: done, no bundle.
    const std::vector<uint8_t> bytes = ReadBytes(file);
    auto binary = scriptrt::Array<uint8_t>::New(int64_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), binary->data());
    for (const Ref<QuellinEngine::AssetBundleCreateRequest>& failed :
         {QuellinEngine::AssetBundle::LoadFromMemoryAsync(binary),
          QuellinEngine::AssetBundle::LoadFromFileAsync(text(file.string()), 1),
          QuellinEngine::AssetBundle::LoadFromFileAsync(text((folder / "keel").string()))})
    {
        EXPECT_EQ(bundleOf(failed).get(), nullptr);
        EXPECT_TRUE(failed->get_isDone());
    }

    const int32_t prefabID = prefab->GetInstanceID();
    navy->Unload(true);
    EXPECT_EQ(Object::IDToPointer(prefabID), nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("navy"), nullptr);

    // From bytes once the first is gone; bytes that are no bundle give none.
    Ref<QuellinEngine::AssetBundle> again = bundleOf(QuellinEngine::AssetBundle::LoadFromMemoryAsync(binary));
    ASSERT_NE(again.get(), nullptr);
    EXPECT_NE(native(again->LoadAssetAsync(text("destroyer"))->get_asset()), nullptr);
    again->Unload(false);
    auto junk = scriptrt::Array<uint8_t>::New(3);
    EXPECT_EQ(bundleOf(QuellinEngine::AssetBundle::LoadFromMemoryAsync(junk)).get(), nullptr);
}
