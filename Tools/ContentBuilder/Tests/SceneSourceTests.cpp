// Scene sources with script field values, references, tags, layers and poses: a data set built
// from a fixture scene loads in the player with every value the source gave, read in script.
// Broken sources are refused naming the file and the member, leaving the output as it was.
// (The engine is started for this program by the builder's first test file.)
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "ScriptAPI/Resources.h"
#include "Tools/ContentBuilder/Tests/SceneFixtureClasses.h"

namespace
{
namespace fs = std::filesystem;
using namespace SceneFixture;

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The fixture scene: one behaviour with a field of every kind, pointing at other objects.
std::string FixtureScene(const std::string& fields)
{
    return R"({"objects": [
  {"name": "Fleet", "tag": "FleetGroup", "layer": "Units", "position": [1, 2, 3], "rotation": [0, 90, 0],
   "scale": [2, 2, 2],
   "components": [{"script": "SceneFixture.EveryField", "fields": )" +
           fields + R"(}],
   "children": [
     {"name": "Slot", "tag": "Unit", "layer": "Units", "components": [{"script": "SceneFixture.EveryField"}]},
     {"name": "Hidden", "active": false, "tag": "Unit"}
   ]},
  {"name": "Rock", "tag": "Obstacle", "layer": "Obstacles"}
]})";
}

std::string NumbersText(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(i * 3);
    return text + "]";
}

std::string EveryFieldSource()
{
    return R"({
  "flag": true, "label": "Ærø – 北京 ⚓", "hull": "Carrier", "hullByNumber": 2,
  "v2": [1.5, -2], "v3": {"x": 1, "y": 2, "z": 3}, "v4": [1, 2, 3, 4], "heading": [0, 90, 0],
  "tint": [1, 0.5, 0.25, 1], "hits": ["Units", "Obstacles"],
  "numbers": )" +
           NumbersText(1000) +
           R"(, "empty": [], "ratios": [0.5, 1.5], "names": ["a", "", "ß"],
  "hulls": ["Destroyer", 5], "points": [[0, 0, 1], [1, 0, 0]], "tints": [[0, 0, 0, 1]],
  "data": {"typeId": 3, "crew": {"level": 12, "captain": "Holm"}},
  "ships": [{"typeId": 1}, {"typeId": 2, "crew": {"level": 4, "captain": "Ney", "available": false}},
            {"typeId": 7, "crew": {"level": 9}}],
  "target": "@scene:/Rock", "targetTransform": "@scene:/Fleet/Slot#Transform",
  "peer": "@scene:/Fleet/Slot#SceneFixture.EveryField", "slots": ["@scene:/Fleet/Slot", null, "@scene:/Rock"]
})";
}

class SceneSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-scene-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadData();
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }

    // The fewest sources a build takes (the project's engine settings, contract and language
    // files) with `scene` as the boot scene.
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = WriteMinimalContent(folder / "Content");
        WriteText(copy / "scenes" / "Boot.json", scene);
        return copy;
    }

    // Loads the built data's managers and first scene as the player does.
    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        ASSERT_NE(GetRuntimeSceneManager(), nullptr);
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            m_Mapped.push_back(name);
        }
        ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                 (1u << ManagerContext::kTagManager) |
                                                     (1u << ManagerContext::kResourceManager)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }

    void UnloadData()
    {
        UnloadBuiltData(m_Mapped);
        m_Mapped.clear();
    }

    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    static EveryField* FieldsOf(GameObject* object)
    {
        if (object == nullptr)
            return nullptr;
        for (int32_t c = 0; c < object->GetComponentCount(); ++c)
            if (auto* behaviour = dynamic_cast<CodeBehaviour*>(&object->GetComponentAtIndex(c)))
                return reinterpret_cast<EveryField*>(behaviour->GetCachedScriptObject());
        return nullptr;
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> m_Mapped;
};

std::string Text(const Ref<System::String>& text)
{
    return text == nullptr ? std::string("<null>") : text->ToUTF8();
}

TEST_F(SceneSources, EveryKindOfFieldReadsBackInScriptAsTheSourceGaveIt)
{
    const fs::path sources = Sources(FixtureScene(EveryFieldSource()));
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");
    EveryField* fields = FieldsOf(Named("Fleet"));
    ASSERT_NE(fields, nullptr);

    struct Case
    {
        const char* kind;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"bool", [&] { return fields->flag; }},
        {"int kept from the constructor", [&] { return fields->count == 7; }},
        {"float kept from the constructor", [&] { return fields->ratio == 0.25f; }},
        {"non-ASCII string", [&] { return Text(fields->label) == "Ærø – 北京 ⚓"; }},
        {"enum by member name", [&] { return fields->hull == Hull::Carrier; }},
        {"enum by number", [&] { return fields->hullByNumber == Hull::Cruiser; }},
        {"Vector2", [&] { return fields->v2.x == 1.5f && fields->v2.y == -2.0f; }},
        {"Vector3 in the stored form", [&] { return fields->v3.x == 1 && fields->v3.y == 2 && fields->v3.z == 3; }},
        {"Vector4", [&] { return fields->v4.x == 1 && fields->v4.w == 4; }},
        {"Quaternion from Euler degrees",
         [&] {
             const float half = std::sqrt(0.5f);
             return std::fabs(fields->heading.y - half) < 1e-6f && std::fabs(fields->heading.w - half) < 1e-6f &&
                    std::fabs(fields->heading.x) < 1e-6f && std::fabs(fields->heading.z) < 1e-6f;
         }},
        {"Color", [&] { return fields->tint.r == 1 && fields->tint.g == 0.5f && fields->tint.b == 0.25f; }},
        {"LayerMask by layer names", [&] { return fields->hits.m_Mask == ((1u << 8) | (1u << 9)); }},
        {"array of 1,000 ints",
         [&] {
             if (fields->numbers == nullptr || fields->numbers->get_LongLength() != 1000)
                 return false;
             for (int32_t i = 0; i < 1000; ++i)
                 if ((*fields->numbers)[i] != i * 3)
                     return false;
             return true;
         }},
        {"empty array", [&] { return fields->empty != nullptr && fields->empty->get_LongLength() == 0; }},
        {"list of floats",
         [&] {
             return fields->ratios != nullptr && fields->ratios->get_Count() == 2 &&
                    fields->ratios->get_Item(1) == 1.5f;
         }},
        {"array of strings",
         [&] {
             return fields->names != nullptr && fields->names->get_LongLength() == 3 &&
                    Text((*fields->names)[1]).empty() && Text((*fields->names)[2]) == "ß";
         }},
        {"array of enums",
         [&] {
             return fields->hulls != nullptr && (*fields->hulls)[0] == Hull::Destroyer &&
                    (*fields->hulls)[1] == Hull::Carrier;
         }},
        {"list of Vector3",
         [&] {
             return fields->points != nullptr && fields->points->get_Count() == 2 && fields->points->get_Item(1).x == 1;
         }},
        {"array of Color", [&] { return fields->tints != nullptr && (*fields->tints)[0].a == 1; }},
        {"nested record two levels deep",
         [&] {
             return fields->data != nullptr && fields->data->typeId == 3 && fields->data->crew != nullptr &&
                    fields->data->crew->level == 12 && Text(fields->data->crew->captain) == "Holm" &&
                    fields->data->crew->available; // kept from the record's constructor
         }},
        {"array of records",
         [&] {
             return fields->ships != nullptr && fields->ships->get_LongLength() == 3 &&
                    (*fields->ships)[1]->typeId == 2 && !(*fields->ships)[1]->crew->available &&
                    Text((*fields->ships)[1]->crew->captain) == "Ney";
         }},
        {"records an array adds keep their constructor's values where the source is silent",
         [&] {
             return fields->ships != nullptr && fields->ships->get_LongLength() == 3 &&
                    (*fields->ships)[0]->crew != nullptr && (*fields->ships)[0]->crew->available &&
                    (*fields->ships)[2]->crew->level == 9 && (*fields->ships)[2]->crew->available;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.kind;
}

TEST_F(SceneSources, ReferencesResolveToTheObjectsAndComponentsTheyName)
{
    const fs::path sources = Sources(FixtureScene(EveryFieldSource()));
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");
    GameObject* fleet = Named("Fleet");
    GameObject* slot = Named("Slot");
    GameObject* rock = Named("Rock");
    ASSERT_TRUE(fleet != nullptr && slot != nullptr && rock != nullptr);
    EveryField* fields = FieldsOf(fleet);
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(fields->target, nullptr);
    EXPECT_EQ(fields->target->GetCachedPtr(), rock);
    ASSERT_NE(fields->targetTransform, nullptr);
    EXPECT_EQ(fields->targetTransform->GetCachedPtr(), slot->QueryComponent<Transform>());
    ASSERT_NE(fields->peer, nullptr);
    EXPECT_EQ(static_cast<System::Object*>(fields->peer.get()), static_cast<System::Object*>(FieldsOf(slot)));
    ASSERT_NE(fields->slots, nullptr);
    ASSERT_EQ(fields->slots->get_LongLength(), 3);
    EXPECT_EQ((*fields->slots)[0]->GetCachedPtr(), slot);
    EXPECT_EQ((*fields->slots)[1], nullptr);
    EXPECT_EQ((*fields->slots)[2]->GetCachedPtr(), rock);
}

// An object carrying several components of one class names each by its place among them.
TEST_F(SceneSources, AnIndexPicksOneOfSeveralComponentsOfAClass)
{
    const fs::path sources = Sources(R"({"objects": [{"name": "Fleet", "components": [
  {"script": "SceneFixture.EveryField", "fields": {"count": 40, "peer": "@scene:/Fleet#SceneFixture.EveryField[2]"}},
  {"script": "SceneFixture.EveryField", "fields": {"count": 41, "peer": "@scene:/Fleet#SceneFixture.EveryField[0]"}},
  {"script": "SceneFixture.EveryField", "fields": {"count": 42}}]}]})");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");
    EveryField* first = FieldsOf(Named("Fleet"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->peer, nullptr);
    EXPECT_EQ(first->peer->count, 42);
    EXPECT_EQ(first->peer->peer, nullptr) << "the third has no peer of its own";
}

TEST_F(SceneSources, ObjectsKeepTheirTagLayerActiveFlagAndPose)
{
    const fs::path sources = Sources(FixtureScene("{}"));
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    GameObject* fleet = Named("Fleet");
    GameObject* hidden = Named("Hidden");
    GameObject* rock = Named("Rock");
    ASSERT_TRUE(fleet != nullptr && hidden != nullptr && rock != nullptr);
    EXPECT_EQ(tags->TagToString(fleet->GetTag()), std::string("FleetGroup"));
    EXPECT_EQ(tags->TagToString(rock->GetTag()), std::string("Obstacle"));
    EXPECT_EQ(fleet->GetLayer(), 8u);
    EXPECT_EQ(rock->GetLayer(), 9u);
    EXPECT_EQ(tags->LayerToString(9), std::string("Obstacles"));
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_TRUE(fleet->IsActive());
    // The script side finds the active objects by tag, and refuses a tag the manager lacks.
    Ref<Array<Ref<QuellinEngine::GameObject>>> units = QuellinEngine::GameObject::FindGameObjectsWithTag("Unit"_s);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->get_LongLength(), 1); // "Hidden" is inactive
    EXPECT_EQ((*units)[0]->GetCachedPtr(), Named("Slot"));
    Ref<QuellinEngine::GameObject> scripted = FieldsOf(Named("Slot"))->get_gameObject();
    EXPECT_TRUE(scripted->CompareTag("Unit"_s));
    EXPECT_EQ(scripted->get_layer(), 8);
    std::string raised = "<none>";
    try
    {
        scripted->CompareTag("Cloud"_s);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        raised = e->_message ? e->_message->ToUTF8() : std::string();
    }
    EXPECT_EQ(raised, "Tag: Cloud is not defined.");
    Transform* pose = fleet->QueryComponent<Transform>();
    EXPECT_EQ(pose->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(pose->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_NEAR(pose->GetLocalRotation().y, std::sqrt(0.5f), 1e-6f);
}

TEST_F(SceneSources, BrokenFieldsNameTheFileAndMemberAndLeaveTheOutputAlone)
{
    struct Case
    {
        const char* fault;
        std::string scene;
        const char* expected; // part of the message
    };
    const std::string fleet = "objects[0].components[0].fields.";
    const Case cases[] = {
        {"an unknown field", FixtureScene(R"({"speed": 1})"), "fields.speed: no field reads this member"},
        {"a value of the wrong kind", FixtureScene(R"({"count": "many"})"), "fields.count: expected a number"},
        {"a nested value of the wrong kind", FixtureScene(R"({"data": {"crew": {"level": true}}})"),
         "fields.data.crew.level: expected a number"},
        {"an unknown enum member", FixtureScene(R"({"hull": "Frigate"})"), "fields.hull: no member \"Frigate\""},
        {"an undeclared layer in a mask", FixtureScene(R"({"hits": ["Clouds"]})"),
         "fields.hits[0]: no layer \"Clouds\""},
        {"a reference to a missing object", FixtureScene(R"({"target": "@scene:/Fleet/Nobody"})"),
         "fields.target: no object \"/Fleet/Nobody\""},
        {"a reference to a missing component", FixtureScene(R"({"peer": "@scene:/Rock#SceneFixture.EveryField"})"),
         "fields.peer: no component \"SceneFixture.EveryField\""},
        {"a reference of the wrong class", FixtureScene(R"({"peer": "@scene:/Rock"})"), "fields.peer: the reference"},
        {"a component index past the components",
         FixtureScene(R"({"peer": "@scene:/Fleet/Slot#SceneFixture.EveryField[1]"})"),
         "fields.peer: no component \"SceneFixture.EveryField[1]\""},
        {"a component index that is not a number",
         FixtureScene(R"({"peer": "@scene:/Fleet/Slot#SceneFixture.EveryField[x]"})"),
         "fields.peer: the reference \"@scene:/Fleet/Slot#SceneFixture.EveryField[x]\" gives no component index"},
        {"a reference of an unknown kind", FixtureScene(R"({"target": "@nowhere:x"})"), "fields.target: the reference"},
        {"an array past the bound", FixtureScene(R"({"numbers": )" + NumbersText(1000001) + "}"),
         "fields.numbers: an array of 1000001 elements"},
        {"an undeclared tag", R"({"objects": [{"name": "A", "tag": "Cloud"}]})", "objects[0].tag: no tag \"Cloud\""},
        {"an undeclared layer", R"({"objects": [{"name": "A", "layer": "Clouds"}]})",
         "objects[0].layer: no layer \"Clouds\""},
        {"a pose of the wrong shape", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "objects[0].position: expected three numbers"},
        {"a class that is not a behaviour",
         R"({"objects": [{"name": "A", "components": [{"script": "SceneFixture.NotABehaviour"}]}]})",
         "objects[0].components[0].script: \"SceneFixture.NotABehaviour\" is not a script behaviour class"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources = Sources(c.scene);
        const fs::path out = folder / "Data";
        fs::remove_all(out);
        WriteText(out / "kept", "earlier build");
        const std::string error = BuildContentFolder(sources.string(), out.string());
        EXPECT_NE(error.find("Boot.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(ReadAll(out / "kept"), "earlier build");
        EXPECT_FALSE(fs::exists(out / "globalgamemanagers"));
    }
    (void)fleet;
}
} // namespace

namespace
{
// The listing's block of the behaviour whose fields include `marker` (a line of the block).
std::string BehaviourBlock(const std::string& listing, const std::string& marker)
{
    const size_t at = listing.find(marker);
    if (at == std::string::npos)
        return std::string();
    const size_t start = listing.rfind("  object ", at);
    size_t end = listing.find("\n  object ", at);
    const size_t nextFile = listing.find("\n", listing.find("\n", at) + 1);
    (void)nextFile;
    if (end == std::string::npos)
        end = listing.size();
    return listing.substr(start, end + 1 - start);
}

TEST_F(SceneSources, TheDumpListsFieldValuesAndReferencesAsTheSourceWritesThem)
{
    std::string source = EveryFieldSource();
    const std::string numbers = NumbersText(1000);
    source.replace(source.find(numbers), numbers.size(), "[3, 1, 4]");
    const fs::path sources = Sources(FixtureScene(source));
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    const std::string block = BehaviourBlock(listing, "    label = \"Æ");
    const std::string golden = ReadAll(fs::path(QUELLIN_CONTENT_FIXTURES) / "every-field.listing");
    EXPECT_EQ(block, golden);
    if (block != golden)
        WriteText(folder.parent_path() / "every-field.listing.actual", block);
}
} // namespace

namespace
{
// A fleet group as the battle scenes hold it: a marker with its placeholders' data, the slots
// referring into the prefab itself and the flagship to another prefab.
const char* const kFleetGroupPrefab = R"({"objects": [
  {"name": "GroupA", "tag": "FleetGroup", "components": [{"script": "SceneFixture.EveryField", "fields": {
     "label": "group", "slots": ["@resource:fleets/groupa:/GroupA/Slot0", "@resource:fleets/groupa:/GroupA/Slot1"],
     "targetTransform": "@resource:fleets/groupa:/GroupA/Slot1#Transform", "target": "@prefab:ships/boat",
     "peer": "@resource:fleets/groupa:/GroupA/Slot1#SceneFixture.EveryField"}}],
   "children": [
     {"name": "Slot0", "tag": "Unit", "components": [{"script": "SceneFixture.EveryField",
        "fields": {"hull": "Destroyer", "data": {"typeId": 1, "crew": {"level": 3, "captain": "Ames"}}}}]},
     {"name": "Slot1", "tag": "Unit", "components": [{"script": "SceneFixture.EveryField",
        "fields": {"hull": "Carrier", "data": {"typeId": 5}}}]}
   ]}
]})";

const char* const kBoatPrefab = R"({"objects": [
  {"name": "Boat", "children": [{"name": "Hull", "components": [{"script": "SceneFixture.EveryField",
     "fields": {"count": 41}}]}]}
]})";

TEST_F(SceneSources, PrefabsAndResourcePrefabsLoadAndInstantiateWithTheirFieldsAndReferences)
{
    const fs::path sources = Sources(FixtureScene(
        R"({"target": "@prefab:ships/boat", "peer": "@prefab:ships/boat:/Boat/Hull#SceneFixture.EveryField",
            "targetTransform": "@scene:/Rock#Transform"})"));
    WriteText(sources / "prefabs" / "ships" / "boat.json", kBoatPrefab);
    WriteText(sources / "resources" / "fleets" / "GroupA.json", kFleetGroupPrefab);
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    // The dump names references into the resource prefabs by their resource paths.
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    EXPECT_NE(listing.find("    slots = [\"@resource:fleets/groupa:/GroupA/Slot0\", "
                           "\"@resource:fleets/groupa:/GroupA/Slot1\"]\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("    targetTransform = \"@resource:fleets/groupa:/GroupA/Slot1#Transform\"\n"),
              std::string::npos);
    GetPathNamePersistentManager()->SetPathRemap("resources.assets", (folder / "Data" / "resources.assets").string());
    m_Mapped.push_back("resources.assets");
    LoadData(folder / "Data");

    // A scene field names a prefab's root and a component inside it.
    EveryField* fleet = FieldsOf(Named("Fleet"));
    ASSERT_NE(fleet, nullptr);
    ASSERT_NE(fleet->target, nullptr);
    auto* boat = static_cast<GameObject*>(fleet->target->GetCachedPtr());
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(std::string(boat->GetName()), "Boat");
    ASSERT_NE(fleet->peer, nullptr);
    EXPECT_EQ(fleet->peer->count, 41);
    EXPECT_EQ(fleet->peer->get_gameObject()->get_transform()->get_parent()->get_gameObject()->GetCachedPtr(), boat);

    // The resource prefab loads by its lower-case path and instantiates with its children's fields.
    Ref<QuellinEngine::Object> loaded = QuellinEngine::Resources::Load("fleets/groupa"_s);
    ASSERT_NE(loaded, nullptr);
    auto* group = dynamic_cast<GameObject*>(static_cast<Object*>(loaded->GetCachedPtr()));
    ASSERT_NE(group, nullptr);
    // The loaded prefab itself refers into itself.
    EveryField* original = FieldsOf(group);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(original->targetTransform, nullptr);
    EXPECT_EQ(original->targetTransform->GetCachedPtr(), &group->QueryComponent<Transform>()->GetChild(1));
    // The marker names a child's behaviour, which the load reads after the marker.
    ASSERT_NE(original->peer, nullptr);
    EXPECT_EQ(original->peer->GetCachedPtr(),
              FieldsOf(&group->QueryComponent<Transform>()->GetChild(1).GetGameObject())->GetCachedPtr());
    Ref<QuellinEngine::Object> copyRef = QuellinEngine::Object::Instantiate(loaded);
    ASSERT_NE(copyRef, nullptr);
    auto* copy = dynamic_cast<GameObject*>(static_cast<Object*>(copyRef->GetCachedPtr()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, group);
    Transform* copyPose = copy->QueryComponent<Transform>();
    ASSERT_EQ(copyPose->GetChildrenCount(), 2);
    GameObject& slot0 = copyPose->GetChild(0).GetGameObject();
    GameObject& slot1 = copyPose->GetChild(1).GetGameObject();
    EXPECT_EQ(FieldsOf(&slot0)->hull, Hull::Destroyer);
    EXPECT_EQ(FieldsOf(&slot0)->data->crew->level, 3);
    EXPECT_EQ(Text(FieldsOf(&slot0)->data->crew->captain), "Ames");
    EXPECT_EQ(FieldsOf(&slot1)->hull, Hull::Carrier);
    EXPECT_EQ(FieldsOf(&slot1)->data->typeId, 5);

    // The copy's references into itself point into the copy; those to other assets are kept.
    EveryField* marker = FieldsOf(copy);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(Text(marker->label), "group");
    ASSERT_NE(marker->slots, nullptr);
    ASSERT_EQ(marker->slots->get_LongLength(), 2);
    EXPECT_EQ((*marker->slots)[0]->GetCachedPtr(), &slot0);
    EXPECT_EQ((*marker->slots)[1]->GetCachedPtr(), &slot1);
    ASSERT_NE(marker->targetTransform, nullptr);
    EXPECT_EQ(marker->targetTransform->GetCachedPtr(), slot1.QueryComponent<Transform>());
    ASSERT_NE(marker->target, nullptr);
    EXPECT_EQ(marker->target->GetCachedPtr(), boat);
    ASSERT_NE(marker->peer, nullptr);
    EXPECT_EQ(marker->peer->GetCachedPtr(), FieldsOf(&slot1)->GetCachedPtr());
    DestroyObjectChecked(copy, true);
}

TEST_F(SceneSources, BrokenPrefabReferencesNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        std::string fields;
        const char* expected;
    };
    const Case cases[] = {
        {"a missing prefab", R"({"target": "@prefab:ships/none"})", "fields.target: no prefab \"ships/none\""},
        {"a missing resource", R"({"target": "@resource:fleets/none"})",
         "fields.target: no resource prefab \"fleets/none\""},
        {"a missing object inside a prefab", R"({"target": "@prefab:ships/boat:/Boat/Mast"})",
         "fields.target: no object \"/Boat/Mast\" in the prefab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources = Sources(FixtureScene(c.fields));
        WriteText(sources / "prefabs" / "ships" / "boat.json", kBoatPrefab);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find("Boot.json: objects[0].components[0]."), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // A prefab is one tree; its own faults name its file.
    const fs::path sources = Sources(FixtureScene("{}"));
    WriteText(sources / "prefabs" / "ships" / "boat.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
    const std::string twoRoots = BuildContentFolder(sources.string(), (folder / "Data").string());
    EXPECT_NE(twoRoots.find("boat.json: objects: a prefab holds exactly one root object"), std::string::npos)
        << twoRoots;
    WriteText(sources / "prefabs" / "ships" / "boat.json",
              R"({"objects": [{"name": "A", "components": [{"script": "SceneFixture.EveryField",
                  "fields": {"hull": "Frigate"}}]}]})");
    const std::string badField = BuildContentFolder(sources.string(), (folder / "Data").string());
    EXPECT_NE(badField.find("boat.json: objects[0].components[0].fields.hull: no member \"Frigate\""),
              std::string::npos)
        << badField;
}
} // namespace

namespace
{
TEST_F(SceneSources, EverySceneOfTheBuildIsWrittenAndLoadsByNameAndByIndex)
{
    const fs::path sources = Sources(FixtureScene("{}"));
    WriteText(sources / "engine" / "BuildSettings.json", R"({
    "scenes": ["Assets/Scenes/Boot.quellin", "Assets/Scenes/Harbour.quellin"],
    "usesOnMouseEvents": false, "m_Version": "5.5.0p2", "m_GraphicsAPIs": [11, 8]})");
    WriteText(sources / "prefabs" / "ships" / "boat.json", kBoatPrefab);
    WriteText(sources / "scenes" / "Harbour.json", R"({"objects": [
  {"name": "Quay", "tag": "Waypoint", "components": [{"script": "SceneFixture.EveryField",
     "fields": {"label": "harbour", "target": "@prefab:ships/boat", "peer": "@scene:/Quay#SceneFixture.EveryField"}}]}
]})");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    for (const char* name : {"level1", "sharedassets1.assets"})
    {
        GetPathNamePersistentManager()->SetPathRemap(name, (folder / "Data" / name).string());
        m_Mapped.push_back(name);
    }
    LoadData(folder / "Data");
    ASSERT_NE(Named("Fleet"), nullptr);

    struct Case
    {
        const char* way;
        const char* name;
        int32_t index;
    };
    for (const Case& c : {Case{"by name", "Harbour", -1}, Case{"by index", "", 1}})
    {
        SCOPED_TRACE(c.way);
        SceneInfo info;
        ASSERT_TRUE(ResolveScene(c.name, c.index, info));
        EXPECT_EQ(std::string(info.levelFile.c_str()), "level1");
        EXPECT_EQ(info.buildIndex, 1);
        ASSERT_NE(LoadSceneSync(info.path.c_str(), info.levelFile.c_str(), info.sharedAssetsPath.c_str(), nullptr,
                                info.buildIndex, 0),
                  nullptr);
        EXPECT_EQ(Named("Fleet"), nullptr); // the single-mode load replaced the first scene
        EveryField* quay = FieldsOf(Named("Quay"));
        ASSERT_NE(quay, nullptr);
        EXPECT_EQ(Text(quay->label), "harbour");
        ASSERT_NE(quay->target, nullptr); // a prefab of the first scene's shared file
        EXPECT_EQ(std::string(static_cast<Object*>(quay->target->GetCachedPtr())->GetName()), "Boat");
        EXPECT_EQ(static_cast<System::Object*>(quay->peer.get()), static_cast<System::Object*>(quay));
    }
    SceneInfo missing;
    EXPECT_FALSE(ResolveScene("Nowhere", -1, missing));
}
} // namespace

namespace
{
TEST_F(SceneSources, TheSceneReaderInMemoryBuildsTheFuzzSeedsOrNamesTheFault)
{
    const fs::path seeds =
        fs::path(QUELLIN_CONTENT_FIXTURES) / ".." / ".." / ".." / "Fuzz" / "Corpus" / "fuzz_content_scene";
    size_t written = 0;
    EXPECT_EQ(BuildSceneSource(ReadAll(seeds / "fleet.json"), "fleet.json", &written), "");
    EXPECT_GT(written, 0u);
    const std::string error = BuildSceneSource(ReadAll(seeds / "bad.json"), "bad.json");
    EXPECT_EQ(error.rfind("bad.json: objects[0].tag: no tag \"Nope\"", 0), 0u) << error;
    EXPECT_EQ(BuildSceneSource("{\"objects\": [", "cut.json").rfind("cut.json: offset ", 0), 0u);
}
} // namespace

namespace
{
TEST_F(SceneSources, TheContractsSceneNamesMustBeWhatTheTagManagerDeclares)
{
    struct Case
    {
        const char* fault;
        const char* tagManager;
        const char* expected;
    };
    const Case cases[] = {
        {"a contract tag the manager lacks", R"({"tags": ["Unit"]})",
         "gameState.scene.tags.fleetGroup: no tag \"FleetGroup\""},
        {"a layer named otherwise", R"({"tags": ["FleetGroup", "ExtraUnit", "Unit", "Obstacle", "Waypoint", "PowerUp",
            "CameraPath", "OptionsObject", "MenuA", "MenuB", "FleetStage", "FleetSlot"], "layers": ["Default", "", "", "", "", "", "", "", "Ships"]})",
         "gameState.scene.layerNames[1]: layer 8 is \"Ships\" in the tag manager's source, not \"Units\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources = Sources(R"({"objects": []})");
        WriteText(sources / "engine" / "TagManager.json", c.tagManager);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find("names.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
} // namespace
