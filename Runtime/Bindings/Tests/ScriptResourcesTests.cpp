// QuellinEngine.Resources and TextAsset as script code uses them, over a resource index made in
// the test: paths in any letter case and with backslashes, components of stored game objects,
// folders, requests that load on every read, and the text and bytes of text assets.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/String.h"

using Loader = QuellinEngine::Resources;
using scriptrt::Ref;

namespace
{
class ScriptResources : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
        m_Destroyer = AddText("ships/destroyer", "Destroyer\nescort");
        AddText("ships/frigate", "Frigate");
        AddText("shipsyard/tug", "not in the ships folder");
        m_Crane = &MakeGameObject("Crane");
        m_Manager->AddResource("docks/crane", m_Crane->GetInstanceID());
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        Object::Destroy(m_Manager);
        for (::TextAsset* asset : m_Texts)
            Object::Destroy(asset);
        DestroyGameObject(*m_Crane);
    }

    ::TextAsset* AddText(const char* path, const std::string& contents)
    {
        auto* asset =
            static_cast<::TextAsset*>(Object::Produce(TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptDontDirty(EngineString(contents));
        m_Manager->AddResource(path, asset->GetInstanceID());
        m_Texts.push_back(asset);
        return asset;
    }

    ResourceManager* m_Manager = nullptr;
    ::TextAsset* m_Destroyer = nullptr;
    GameObject* m_Crane = nullptr;
    std::vector<::TextAsset*> m_Texts;
};

template<class T>
Ref<System::Type> TypeOfScript()
{
    return QuellinEngine::TypeObjectOf<T>();
}
} // namespace

TEST_F(ScriptResources, LoadFindsPathsInAnyCaseWithEitherSlash)
{
    for (const char* path : {"ships/destroyer", "Ships\\Destroyer", "SHIPS/DESTROYER"})
    {
        Ref<QuellinEngine::TextAsset> asset = Loader::Load<QuellinEngine::TextAsset>(System::String::FromUTF8(path));
        ASSERT_NE(nullptr, asset.object()) << path;
        EXPECT_EQ(WrapperOf(m_Destroyer), asset.object()) << path;
    }
    for (const char* path : {"ships", "ships/destroyer/", "ships/destroye", "", "\\", "\\\\\\"})
        EXPECT_EQ(nullptr, Loader::Load(System::String::FromUTF8(path)).object()) << path;
    EXPECT_EQ(nullptr, Loader::Load(nullptr).object());
    EXPECT_EQ(nullptr, Loader::Load(System::String::FromUTF8(std::string(100000, 'a'))).object());
    EXPECT_EQ("System.NullReferenceException: (null)",
              RaisedBy([] { Loader::Load("ships/destroyer"_s, Ref<System::Type>()); }));
}

TEST_F(ScriptResources, AGameObjectsPathWithAComponentTypeGivesTheComponent)
{
    Ref<QuellinEngine::Transform> crane = Loader::Load<QuellinEngine::Transform>("Docks/Crane"_s);
    EXPECT_EQ(WrapperOf(m_Crane->GetTransformComponent()), crane.object());
    EXPECT_EQ(WrapperOf(m_Crane), Loader::Load<QuellinEngine::GameObject>("docks/crane"_s).object());
    EXPECT_EQ(nullptr, Loader::Load<QuellinEngine::TextAsset>("docks/crane"_s).object());
    // What the path holds first is a game object: the typed cast refuses it.
    EXPECT_EQ(0u, RaisedBy([] {
                      scriptrt::Cast<QuellinEngine::TextAsset>(Loader::Load("docks/crane"_s));
                  }).rfind("System.InvalidCastException", 0));
}

TEST_F(ScriptResources, LoadAllTakesTheFolderAndItsTypeOnly)
{
    auto ships = Loader::LoadAll<QuellinEngine::TextAsset>("Ships"_s);
    ASSERT_EQ(2, ships->get_Length());
    EXPECT_EQ("Destroyer\nescort", ManagedText((*ships)[0]->get_text().object()));
    EXPECT_EQ("Frigate", ManagedText((*ships)[1]->get_text().object()));
    EXPECT_EQ(2, Loader::LoadAll("ships/"_s)->get_Length());
    EXPECT_EQ(4, Loader::LoadAll(""_s)->get_Length()) << "an empty path takes everything";

    auto none = Loader::LoadAll<QuellinEngine::TextAsset>("harbour"_s);
    ASSERT_NE(nullptr, none.object());
    EXPECT_EQ(0, none->get_Length());
    EXPECT_EQ(QuellinEngine::TextAsset::Class(), none->GetClassInfo()->elementClass);
    EXPECT_EQ("System.ArgumentException: Input path is null.", RaisedBy([] { Loader::LoadAll(nullptr); }));
    EXPECT_EQ(0, Loader::LoadAll("\\"_s)->get_Length());
}

TEST_F(ScriptResources, AResourceRequestLoadsAgainOnEveryRead)
{
    Ref<QuellinEngine::ResourceRequest> request =
        Loader::LoadAsync("ships\\destroyer"_s, TypeOfScript<QuellinEngine::TextAsset>());
    ASSERT_NE(nullptr, request.object());
    EXPECT_EQ(WrapperOf(m_Destroyer), request->get_asset().object());
    // The index changes: the next read sees it.
    m_Manager->AddResource("ships/destroyer", m_Crane->GetInstanceID());
    Object::Destroy(m_Destroyer);
    m_Texts.erase(m_Texts.begin());
    EXPECT_EQ(nullptr, request->get_asset().object());

    Ref<QuellinEngine::ResourceRequest> missing = Loader::LoadAsync("nowhere"_s);
    ASSERT_NE(nullptr, missing.object());
    EXPECT_TRUE(missing->get_isDone());
    EXPECT_EQ(nullptr, missing->get_asset().object());
}

TEST_F(ScriptResources, TextEndsAtTheFirstZeroAndBadUTF8ReadsAsReplacementCharacters)
{
    struct Case
    {
        std::string contents;
        std::u16string text;
    };
    const Case cases[] = {
        {std::string("ab\0cd", 5), u"ab"},
        {std::string(), u""},
        {std::string("ok\xFF\xFEok"), u"ok\uFFFD\uFFFDok"},
        {std::string("\xC3"), u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        ::TextAsset* native = AddText("docs/case", c.contents);
        Ref<QuellinEngine::TextAsset> asset =
            scriptrt::Cast<QuellinEngine::TextAsset>(Ref<System::Object>(WrapperOf(native)));
        Ref<System::String> text = asset->get_text();
        EXPECT_EQ(c.text, std::u16string(text->View())) << c.contents;
        auto bytes = asset->get_bytes();
        ASSERT_EQ(static_cast<int32_t>(c.contents.size()), bytes->get_Length());
        EXPECT_EQ(c.contents, std::string(bytes->begin(), bytes->end()));
        EXPECT_NE(bytes.object(), asset->get_bytes().object()) << "a new array on every read";
    }
}
