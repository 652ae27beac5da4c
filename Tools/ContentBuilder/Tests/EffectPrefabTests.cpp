// The battle's effect prefabs as built from the project's sources: every one holds particle
// systems that the dump lists; copied into a running world and stepped without graphics, every
// system emits, the one-shot effects have finished once their systems' durations and start
// lifetimes (a sub-emitter's after its parent's) have passed, and the looping ones still emit.
// Every ship carries the wake on its named child, and damaged weapons burn with the fire effect.
// (The engine is started for this program by the builder's first test file.)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/SceneFixtureClasses.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;
using SceneFixture::EveryField;

struct Effect
{
    const char* name;
    bool looping;
};
const Effect kEffects[] = {
    {"flash", false},         {"flash-light", false},
    {"flash-heavy", false},   {"explosion", false},
    {"splash", false},        {"near-miss", false},
    {"hit", false},           {"obstacle-hit", false},
    {"flak-burst", false},    {"plane-explosion", false},
    {"smoke", true},          {"ship-effect", true},
    {"fire", true},           {"wake", true},
    {"sinking-blast", false}, {"sinking-smoke", false},
};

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
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void CollectSystems(Transform& transform, std::vector<ParticleSystem*>& out)
{
    if (ParticleSystem* ps = transform.GetGameObject().QueryComponent<ParticleSystem>())
        out.push_back(ps);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectSystems(transform.GetChild(i), out);
}

// What the particle manager's frame end asks before it stops a system: emission is over and the
// last particle is gone.
bool Finished(const ParticleSystem& ps)
{
    return !ps.IsAlive() || (ps.GetState().stopEmitting && ps.GetParticleCount() == 0);
}

float LongestLifetime(ParticleSystem& ps)
{
    return ps.GetInitialModule().startLifetime.FindMinMaxValue().y;
}

class EffectPrefabs : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-effect-prefabs-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(EffectPrefabs, EveryEffectEmitsAndTheOneShotsFinishInTime)
{
    // The boot scene names every effect prefab, so that the load brings them in.
    std::string slots;
    for (const Effect& e : kEffects)
        slots += std::string(slots.empty() ? "" : ", ") + "\"@prefab:effects/" + e.name + "\"";
    const fs::path sources = folder / "Content";
    // The project's effect prefabs with the particle materials, art and shaders they name, and the
    // built-in shaders (which every build with shaders takes).
    WriteMinimalContent(sources,
                        {"prefabs/effects", "materials/particles", "art/particles", "shaders/builtin",
                         "shaders/quellin/Particles-Additive.velmar", "shaders/quellin/Particles-AlphaBlended.velmar"});
    WriteText(sources / "scenes" / "Boot.json",
              R"({"objects": [{"name": "Effects", "components": [{"script": "SceneFixture.EveryField",
                  "fields": {"slots": [)" +
                  slots + "]}}]}]}");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    EXPECT_NE(listing.find("texture FlameSheet: format 4 256x256"), std::string::npos);
    EXPECT_NE(listing.find(": ParticleSystem (class 198"), std::string::npos);

    const std::string file = (data / "globalgamemanagers").string();
    ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
    GetRuntimeSceneManager()->ActivateFirstScene();
    for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
    {
        GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
        mapped.push_back(name);
    }
    ASSERT_EQ(
        LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                       (1u << ManagerContext::kTagManager) | (1u << ManagerContext::kResourceManager)),
        "");
    ASSERT_NE(LoadFirstScene(), nullptr);
    GameObject* holder = FindGameObjectNamed("Effects");
    ASSERT_NE(holder, nullptr);
    EveryField* fields = nullptr;
    for (int32_t c = 0; c < holder->GetComponentCount(); ++c)
        if (auto* behaviour = dynamic_cast<CodeBehaviour*>(&holder->GetComponentAtIndex(c)))
            fields = reinterpret_cast<EveryField*>(behaviour->GetCachedScriptObject());
    ASSERT_TRUE(fields != nullptr && fields->slots != nullptr);
    ASSERT_EQ(fields->slots->get_LongLength(), int64_t(std::size(kEffects)));

    const float dt = 1.0f / 30.0f;
    for (size_t i = 0; i < std::size(kEffects); ++i)
    {
        const Effect& e = kEffects[i];
        SCOPED_TRACE(e.name);
        ASSERT_NE((*fields->slots)[i], nullptr);
        auto* prefab = static_cast<GameObject*>((*fields->slots)[i]->GetCachedPtr());
        ASSERT_NE(prefab, nullptr);
        auto* copy = static_cast<GameObject*>(CloneObject(*prefab));
        ASSERT_NE(copy, nullptr);
        Transform& root = *copy->QueryComponent<Transform>();
        std::vector<ParticleSystem*> systems;
        CollectSystems(root, systems);
        ASSERT_FALSE(systems.empty());
        EXPECT_NE(listing.find("    m_Name = \"" + std::string(prefab->GetName()) + "\"\n"), std::string::npos);
        // The end of the effect: the systems playing from the start, then the sub-emitters they
        // feed for at most their own duration and lifetime after that.
        float playing = 0.0f, fed = 0.0f;
        for (ParticleSystem* ps : systems)
        {
            const ParticleSystemMainSettings& main = ps->GetMainSettings();
            EXPECT_EQ(main.looping, e.looping) << ps->GetGameObject().GetName();
            EXPECT_TRUE(main.autoRandomSeed) << ps->GetGameObject().GetName();
            const float span = main.startDelay.FindMinMaxValue().y + main.lengthInSec + LongestLifetime(*ps);
            (main.playOnAwake ? playing : fed) = std::max(main.playOnAwake ? playing : fed, span);
        }
        const float end = playing + fed + 0.2f;
        std::vector<size_t> peak(systems.size(), 0);
        for (float t = 0.0f; t < end; t += dt)
        {
            // Moving, as a ship or a shell's splash point does: the wake emits by distance.
            root.SetPosition(root.GetPosition() + Vector3f(0, 0, 10.0f * dt));
            for (size_t s = 0; s < systems.size(); ++s)
            {
                systems[s]->UpdateNow(0, dt);
                peak[s] = std::max(peak[s], size_t(systems[s]->GetParticleCount()));
            }
        }
        for (size_t s = 0; s < systems.size(); ++s)
        {
            SCOPED_TRACE(systems[s]->GetGameObject().GetName());
            EXPECT_GT(peak[s], 0u);
            EXPECT_EQ(Finished(*systems[s]), !e.looping) << systems[s]->GetParticleCount();
        }
        DestroyObjectChecked(copy, true);
    }
}

// The ship prefabs and weapons as the sources hold them: the same wake on every ship's child of
// the contract's name, and the fire as every weapon's damage effect.
TEST(EffectPrefabSources, ShipsCarryTheWakeAndWeaponsBurnWithTheFire)
{
    const fs::path content(QUELLIN_CONTENT_SOURCES);
    rapidjson::Document names;
    names.Parse(ReadAll(content / "contract" / "names.json").c_str());
    ASSERT_TRUE(names.IsObject());
    const std::string wakeName = names["gameState"]["scene"]["objects"]["wake"].GetString();
    rapidjson::Document wake;
    wake.Parse(ReadAll(content / "prefabs" / "effects" / "wake.json").c_str());
    ASSERT_TRUE(wake.IsObject());
    const rapidjson::Value& wakeComponents = wake["objects"][0]["components"];
    int ships = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(content / "prefabs" / "ships"))
    {
        rapidjson::Document ship;
        ship.Parse(ReadAll(entry.path()).c_str());
        ASSERT_TRUE(ship.IsObject()) << entry.path();
        const rapidjson::Value& root = ship["objects"][0];
        bool hull = false;
        if (root.HasMember("components"))
            for (const rapidjson::Value& component : root["components"].GetArray())
                hull = hull || (component.HasMember("script") &&
                                std::string(component["script"].GetString()) == "Game.ShipHull");
        if (!hull)
            continue;
        SCOPED_TRACE(entry.path().string());
        ++ships;
        const rapidjson::Value* child = nullptr;
        ASSERT_TRUE(root.HasMember("children"));
        for (const rapidjson::Value& c : root["children"].GetArray())
            if (wakeName == c["name"].GetString())
                child = &c;
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE((*child)["components"] == wakeComponents);
    }
    EXPECT_GT(ships, 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(content / "prefabs" / "weapons"))
    {
        const std::string text = ReadAll(entry.path());
        EXPECT_NE(text.find("\"damageEffectPrefab\": \"@prefab:effects/fire\""), std::string::npos) << entry.path();
    }
}

// Every hull dents where it is hit (its deformer on the hull's look), glows when selected or hit
// and leaves the sinking sequence; every effect the pool hands out goes back once played, and the
// sinking sequence's steps end themselves.
TEST(EffectPrefabSources, HullsDentAndGlowAndEveryEffectEnds)
{
    const fs::path content(QUELLIN_CONTENT_SOURCES);
    auto scriptsOf = [](const rapidjson::Value& object) {
        std::vector<const rapidjson::Value*> found;
        if (object.HasMember("components"))
            for (const rapidjson::Value& c : object["components"].GetArray())
                if (c.HasMember("script"))
                    found.push_back(&c);
        return found;
    };
    auto find = [](const std::vector<const rapidjson::Value*>& scripts, const char* name) -> const rapidjson::Value* {
        for (const rapidjson::Value* c : scripts)
            if (std::string((*c)["script"].GetString()) == name)
                return c;
        return nullptr;
    };
    int hulls = 0;
    for (const char* folder : {"ships", "units"})
        for (const fs::directory_entry& entry : fs::directory_iterator(content / "prefabs" / folder))
        {
            rapidjson::Document prefab;
            prefab.Parse(ReadAll(entry.path()).c_str());
            ASSERT_TRUE(prefab.IsObject()) << entry.path();
            const rapidjson::Value& root = prefab["objects"][0];
            const auto scripts = scriptsOf(root);
            const bool ship = find(scripts, "Game.ShipHull") != nullptr;
            const bool ground = find(scripts, "Game.GroundUnitHull") != nullptr;
            if (!ship && !ground && find(scripts, "Game.BattleUnit") == nullptr)
                continue;
            SCOPED_TRACE(entry.path().string());
            EXPECT_NE(find(scripts, "Game.UnitHighlighter"), nullptr);
            if (!ship && !ground)
                continue;
            ++hulls;
            const rapidjson::Value* dents = find(scripts, "Game.HullDeformer");
            ASSERT_NE(dents, nullptr);
            const std::string look = std::string("@prefab:") + folder + "/" + entry.path().stem().string() + ":/" +
                                     root["name"].GetString() + "/Model/Look#MeshFilter";
            ASSERT_TRUE((*dents)["fields"]["deformMeshes"].IsArray());
            EXPECT_EQ(std::string((*dents)["fields"]["deformMeshes"][0].GetString()), look);
            if (ship)
            {
                EXPECT_EQ(std::string((*find(scripts, "Game.ShipHull"))["fields"]["sinkingEffect"].GetString()),
                          "@prefab:effects/sinking");
            }
        }
    EXPECT_EQ(hulls, 8);
    for (const char* pooled : {"flash", "flash-light", "flash-heavy", "explosion", "splash", "near-miss", "hit",
                               "obstacle-hit", "flak-burst", "plane-explosion"})
    {
        SCOPED_TRACE(pooled);
        rapidjson::Document prefab;
        prefab.Parse(ReadAll(content / "prefabs" / "effects" / (std::string(pooled) + ".json")).c_str());
        const rapidjson::Value* release = find(scriptsOf(prefab["objects"][0]), "Game.ParticleAutoRelease");
        ASSERT_NE(release, nullptr);
        EXPECT_TRUE((*release)["fields"]["returnToPool"].GetBool());
    }
    rapidjson::Document sinking;
    sinking.Parse(ReadAll(content / "prefabs" / "effects" / "sinking.json").c_str());
    const rapidjson::Value* sequence = find(scriptsOf(sinking["objects"][0]), "Game.EffectSequence");
    ASSERT_NE(sequence, nullptr);
    const rapidjson::Value& steps = (*sequence)["fields"]["prefabs"];
    ASSERT_EQ(steps.Size(), 2u);
    EXPECT_EQ((*sequence)["fields"]["delays"].Size(), steps.Size());
    EXPECT_EQ((*sequence)["fields"]["offsets"].Size(), steps.Size());
    for (const char* step : {"sinking-blast", "sinking-smoke"})
    {
        rapidjson::Document prefab;
        prefab.Parse(ReadAll(content / "prefabs" / "effects" / (std::string(step) + ".json")).c_str());
        EXPECT_NE(find(scriptsOf(prefab["objects"][0]), "Game.ParticleAutoDestroy"), nullptr) << step;
    }
}
} // namespace
