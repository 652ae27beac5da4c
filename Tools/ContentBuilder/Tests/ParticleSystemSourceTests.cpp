// Particle systems in scene sources: the system and its renderer written in the native form (the
// modules as nodes named by their class, curves by their stored fields), listed by the dump,
// loaded by the player and simulated.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A looping smoke column in world space with a stretched renderer (written before the system, which
// otherwise adds its own), a one-shot burst, and a spherical wind zone.
const char* const kEffects = R"({"objects": [
  {"name": "ParticleTestSmoke", "position": [0, 1, 0],
   "components": [{"class": "ParticleSystemRenderer", "m_RenderMode": 1, "m_LengthScale": 3},
                  {"class": "ParticleSystem", "lengthInSec": 2, "moveWithTransform": 1, "randomSeed": 7,
                   "autoRandomSeed": false,
                   "InitialModule": {"startLifetime": {"scalar": 1.5}, "maxNumParticles": 200},
                   "EmissionModule": {"rateOverTime": {"scalar": 30}}}]},
  {"name": "ParticleTestBurst",
   "components": [{"class": "ParticleSystem", "looping": false, "lengthInSec": 0.5,
                   "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1, "cnt0": 12, "cntmax0": 12}}]},
  {"name": "ParticleTestWind", "position": [3, 0, 0],
   "components": [{"class": "WindZone", "m_Mode": 1, "m_Radius": 4, "m_MainStrength": 2.5, "m_Turbulence": 0.5,
                   "m_PulseMagnitude": 0.25, "m_PulseFrequency": 0.5}]}
]})";

class ParticleSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-particle-sources-" + std::to_string(getpid()));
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

TEST_F(ParticleSources, SystemsAndRenderersBuildListAndLoad)
{
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources);
    WriteText(sources / "scenes" / "Boot.json", kEffects);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": ParticleSystem (class 198", ": ParticleSystemRenderer (class 199",
                             "    lengthInSec = 2", "    InitialModule.maxNumParticles = 200", "    m_LengthScale = 3",
                             ": WindZone (class 182", "    m_Radius = 4", "    m_PulseFrequency = 0.5"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing.substr(0, 4000);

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
    GameObject* smoke = FindGameObjectNamed("ParticleTestSmoke");
    GameObject* burst = FindGameObjectNamed("ParticleTestBurst");
    ASSERT_TRUE(smoke != nullptr && burst != nullptr);
    ParticleSystem* column = smoke->QueryComponent<ParticleSystem>();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetInitialModule().startLifetime.scalar, 1.5f);
    EXPECT_EQ(column->GetMainSettings().moveWithTransform, kSimulationSpaceWorld);
    EXPECT_EQ(smoke->QueryComponent<ParticleSystemRenderer>()->GetRenderMode(), ParticleSystemRenderer::kRenderStretch);
    // Both play on awake; the burst gets its renderer added.
    EXPECT_TRUE(column->IsPlaying());
    ParticleSystem* once = burst->QueryComponent<ParticleSystem>();
    ASSERT_NE(once, nullptr);
    EXPECT_NE(burst->QueryComponent<ParticleSystemRenderer>(), nullptr);
    once->UpdateNow(0, 0.02f);
    EXPECT_EQ(once->GetParticleCount(), 12u);
    // The wind zone loads with its settings and joins the wind sources while it is enabled.
    GameObject* windObject = FindGameObjectNamed("ParticleTestWind");
    ASSERT_NE(windObject, nullptr);
    WindZone* wind = windObject->QueryComponent<WindZone>();
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->GetMode(), WindZone::kSpherical);
    EXPECT_EQ(wind->GetRadius(), 4.0f);
    EXPECT_EQ(wind->GetMainStrength(), 2.5f);
    EXPECT_EQ(wind->GetTurbulence(), 0.5f);
    EXPECT_EQ(wind->GetPulseMagnitude(), 0.25f);
    bool listed = false;
    for (BehaviourListNode* n = GetWindSources().first(); n != GetWindSources().end(); n = n->next())
        listed = listed || n->GetData() == wind;
    EXPECT_TRUE(listed);
}

// A system whose source names no seed stores the one the manager's generator gives it: two builds
// of the same sources must still store the same bytes.
TEST_F(ParticleSources, TwoBuildsStoreTheSameSeeds)
{
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources);
    WriteText(sources / "scenes" / "Boot.json", kEffects);
    std::string bytes[2];
    for (int build = 0; build < 2; ++build)
    {
        const fs::path data = folder / ("Data" + std::to_string(build));
        ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
        std::ifstream file(data / "level0", std::ios::binary);
        std::ostringstream stream;
        stream << file.rdbuf();
        bytes[build] = stream.str();
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]);
}
} // namespace
