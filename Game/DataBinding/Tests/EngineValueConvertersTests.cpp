// The engine-value JSON converters through the JSON helper (which registers them on first use):
// round trips, reading by position, extra members, strict readers and the forgiving colour; and
// the framework utilities.
#include <gtest/gtest.h>

#include "Game/DataBinding/EngineValueConverters.h"
#include "Game/DataBinding/FrameworkUtility.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
using scriptrt::Ref;

class EngineValues : public System::Object
{
    SCRIPT_CLASS(EngineValues, System::Object);

public:
    QuellinEngine::Color colour;
    QuellinEngine::Quaternion rotation;
    QuellinEngine::Vector2 size;
    QuellinEngine::Vector3 position;
    QuellinEngine::Vector4 tint;
    Ref<QuellinEngine::Texture2D> picture;
};
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::EngineValues, "Game", SCRIPT_FIELD(colour), SCRIPT_FIELD(rotation), SCRIPT_FIELD(size),
               SCRIPT_FIELD(position), SCRIPT_FIELD(tint), SCRIPT_FIELD(picture));

namespace
{
using namespace DataBindingTest;
using FoundationTest::RaisedClass;
using Game::JsonHelper;
using QuellinEngine::Color;
using QuellinEngine::GameObject;

class EngineValueConvertersTest : public FoundationTest::FrameWorld
{
protected:
    static Ref<EngineValues> Read(const char* json)
    {
        return JsonHelper::FromJson<EngineValues>(System::String::FromUTF8(json));
    }
};
class FrameworkUtilityTest : public FoundationTest::FrameWorld
{
};
} // namespace

TEST_F(EngineValueConvertersTest, EveryValueRoundTripsATextureByItsPixels)
{
    auto values = EngineValues::New();
    values->colour = Color(0.25f, 1.0f / 3, 0.0f, 1.0f);
    values->rotation = QuellinEngine::Quaternion(0.1f, -0.2f, 0.3f, 0.9f);
    values->size = QuellinEngine::Vector2(1e-7f, 3.0f);
    values->position = QuellinEngine::Vector3(-5.5f, 0.0f, 123456.7f);
    values->tint = QuellinEngine::Vector4(1.0f, 2.0f, 3.0f, 4.0f); // whole numbers are written as decimals
    values->picture = QuellinEngine::Texture2D::New(2, 2);
    const Color pixels[] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0)};
    for (int i = 0; i < 4; ++i)
        values->picture->SetPixel(i % 2, i / 2, pixels[i]);
    values->picture->Apply();

    Ref<System::String> json = JsonHelper::ToJson(values);
    Ref<EngineValues> back = JsonHelper::FromJson<EngineValues>(json);
    EXPECT_EQ(back->colour.r, values->colour.r);
    EXPECT_EQ(back->colour.g, values->colour.g);
    EXPECT_EQ(back->rotation.y, values->rotation.y);
    EXPECT_EQ(back->rotation.w, values->rotation.w);
    EXPECT_EQ(back->size.x, values->size.x);
    EXPECT_EQ(back->position.z, values->position.z);
    EXPECT_EQ(back->tint.w, 4.0f);
    ASSERT_TRUE(back->picture != nullptr);
    EXPECT_EQ(back->picture->get_width(), 2);
    for (int i = 0; i < 4; ++i)
    {
        Color c = back->picture->GetPixel(i % 2, i / 2);
        EXPECT_EQ(c.r, pixels[i].r) << i;
        EXPECT_EQ(c.a, pixels[i].a) << i;
    }
    EXPECT_NE(json->ToUTF8().find("\"tint\":{\"x\":1.0,"), std::string::npos) << json->ToUTF8();
}

TEST_F(EngineValueConvertersTest, ReadersTakeMembersByPositionAndSkipTheRest)
{
    Ref<EngineValues> v = Read(R"({"position":{"z":1.5,"x":2.5,"y":3.5,"extra":{"deep":[1,{"d":2}]},"more":4},
                                  "size":{"a":7.0,"b":8}})");
    EXPECT_EQ(v->position.x, 1.5f);
    EXPECT_EQ(v->position.y, 2.5f);
    EXPECT_EQ(v->position.z, 3.5f);
    EXPECT_EQ(v->size.y, 8.0f); // the two-component reader converts an integer
    // The four-component vector takes decimals only; the texture integers only.
    EXPECT_EQ(RaisedClass([] { Read(R"({"tint":{"x":1,"y":2.0,"z":3.0,"w":4.0}})"); }), "System.InvalidCastException");
    EXPECT_EQ(RaisedClass([] { Read(R"({"picture":{"w":2.0,"h":2,"b":null}})"); }), "System.InvalidCastException");
    EXPECT_EQ(RaisedClass([] { Read(R"({"rotation":{"x":"north","y":0,"z":0,"w":1}})"); }), "System.FormatException");
    // A texture without an image keeps its size.
    EXPECT_EQ(Read(R"({"picture":{"w":3,"h":5,"b":null}})")->picture->get_height(), 5);
}

TEST_F(EngineValueConvertersTest, AColourWithABadComponentKeepsItsStartValueAndLogsOnce)
{
    LogRecorder log;
    Ref<EngineValues> v = Read(R"({"colour":{"r":0.5,"g":0.25,"b":"deep","a":0.75}})");
    EXPECT_EQ(v->colour.r, 0.5f);
    EXPECT_EQ(v->colour.g, 0.25f);
    EXPECT_EQ(v->colour.b, 1.0f);
    EXPECT_EQ(v->colour.a, 0.75f);
    EXPECT_EQ(log.Count(kLogTypeError, "blue"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
}

TEST_F(FrameworkUtilityTest, FindsPlacesAndStoresBooleans)
{
    // A chain of 33 objects: the deepest is 32 below the root, one more than FindRoot looks.
    scriptrt::vector<Ref<GameObject>> chain;
    for (int i = 0; i < 33; ++i)
    {
        chain.push_back(GameObject::New(System::String::FromUTF8(i == 2 || i == 3 ? "twin" : "link")));
        if (i > 0)
            chain[i]->get_transform()->SetParent(chain[i - 1]->get_transform());
    }
    using Game::FrameworkUtility;
    EXPECT_EQ(FrameworkUtility::FindRoot(chain[0]->get_transform()).object(), chain[0]->get_transform().object());
    EXPECT_EQ(FrameworkUtility::FindRoot(chain[31]->get_transform()).object(), chain[0]->get_transform().object());
    EXPECT_TRUE(FrameworkUtility::FindRoot(chain[32]->get_transform()) == nullptr);
    EXPECT_EQ(FrameworkUtility::FindChildren(chain[0]->get_transform(), "twin"_s)->get_Length(), 2);
    EXPECT_EQ(FrameworkUtility::FindChild(chain[3]->get_transform(), "twin"_s).object(), chain[3].object());
    EXPECT_EQ(RaisedClass([&] { FrameworkUtility::FindChild(chain[0]->get_transform(), "twin"_s); }),
              "System.InvalidOperationException");
    chain[3]->SetActive(false);
    EXPECT_EQ(FrameworkUtility::FindChildren(chain[0]->get_transform(), "twin"_s)->get_Length(), 1);
    EXPECT_EQ(FrameworkUtility::FindChildren(chain[0]->get_transform(), "twin"_s, true)->get_Length(), 2);

    Ref<GameObject> prefab = GameObject::New("prefab"_s);
    prefab->get_transform()->set_position(QuellinEngine::Vector3(4, 5, 6));
    chain[1]->get_transform()->set_position(QuellinEngine::Vector3(10, 0, 0));
    Ref<GameObject> copy = FrameworkUtility::InstantiateChild(chain[1]->get_transform(), prefab);
    EXPECT_EQ(copy->get_transform()->get_parent().object(), chain[1]->get_transform().object());
    EXPECT_EQ(copy->get_transform()->get_position().x, 10.0f);
    EXPECT_EQ(copy->get_transform()->get_localPosition().y, 0.0f);

    QuellinEngine::PlayerPrefs::SetInt("databinding.flag"_s, 2);
    EXPECT_FALSE(FrameworkUtility::GetBool("databinding.flag"_s, true));
    FrameworkUtility::SetBool("databinding.flag"_s, true);
    EXPECT_TRUE(FrameworkUtility::GetBool("databinding.flag"_s));
    QuellinEngine::PlayerPrefs::DeleteKey("databinding.flag"_s);
    EXPECT_TRUE(FrameworkUtility::GetBool("databinding.flag"_s, true));
}
