#include <functional>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Assets/Loading/LoadOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterialHooks.h"
#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/GlobalTextureSettings.h"

namespace
{
class ProceduralConnectionTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        // The system exists already: the install keeps it.
        InstallProceduralMaterials(true);
    }
    void TearDown() override
    {
        PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot] = nullptr;
        PreloadManager::SetGenerationHooks(nullptr);
        Material::SetInstanceCopyFunction(nullptr);
        SetGeneratedTextureReloadFunction(nullptr);
        ProceduralTest::TearDown();
    }
};
} // namespace

TEST_F(ProceduralConnectionTest, ThePlayerLoopSlotStepsTheSystem)
{
    EXPECT_EQ(GetSubstanceSystem(), system);
    ASSERT_NE(PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot], nullptr);
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    for (int frame = 0; frame < 2000 && system->IsProcessing(); ++frame)
    {
        PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot]();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
}

TEST_F(ProceduralConnectionTest, AnInstanceOfAProceduralMaterialIsAProceduralCopy)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    Material* instance = Material::CreateInstance(material, nullptr, 1);
    ASSERT_NE(instance, nullptr);
    made.push_back(instance->GetInstanceID());
    ASSERT_TRUE(instance->IsDerivedFrom<ProceduralMaterial>());
    ProceduralMaterial& copy = static_cast<ProceduralMaterial&>(*instance);
    EXPECT_EQ(std::string(copy.GetName()), "Plank (Instance)");
    EXPECT_TRUE(copy.GetFlags() & kSubstanceCloneTextures);
    EXPECT_EQ(copy.GetPrototypeName(), "Plank");
    copy.RebuildTextures();
    for (const PPtr<ProceduralTexture>& texture : copy.GetTextures())
        made.push_back(texture.GetInstanceID());
    Finish();
    EXPECT_NE(TextureOf(copy, 0), TextureOf(*material, 0));
    EXPECT_EQ(TextureOf(copy, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    // A plain material stays a plain material.
    Material* plain =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(plain->GetInstanceID());
    Material* plainInstance = Material::CreateInstance(plain, nullptr, 1);
    made.push_back(plainInstance->GetInstanceID());
    EXPECT_FALSE(plainInstance->IsDerivedFrom<ProceduralMaterial>());
}

TEST_F(ProceduralConnectionTest, AGlobalTextureReloadRegeneratesProceduralTextures)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    const size_t uploads = device.uploads.size();
    ReloadAllTextures(true, true, false);
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(device.uploads.size(), uploads + 2);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(TextureOf(*material, i)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
}

TEST_F(ProceduralConnectionTest, WithoutASystemTheSlotAndTheLoadChecksDoNothing)
{
    CountLoadForGeneration();
    EXPECT_EQ(system->GetLoadCount(), 1) << "with a system the load check counts";
    DestroySubstanceSystem();
    system = nullptr;
    ASSERT_EQ(GetSubstanceSystem(), nullptr);
    const size_t uploads = device.uploads.size();
    const PreloadGenerationHooks* hooks = PreloadManager::GetGenerationHooks();
    ASSERT_NE(hooks, nullptr) << "the hooks stay installed";
    PlayerLoopCallbacks[kPlayerLoopProceduralMaterialSlot]();
    EXPECT_FALSE(hooks->isProcessing());
    hooks->step(true);
    hooks->waitForAll();
    ReloadAllTextures(true, true, false);
    CountLoadForGeneration();
    EXPECT_EQ(GetSubstanceSystem(), nullptr) << "none of them makes a system";
    EXPECT_EQ(device.uploads.size(), uploads) << "nothing was generated or uploaded";
    system = CreateSubstanceSystem();
    EXPECT_EQ(system->GetLoadCount(), 0) << "the load counted without a system went nowhere";
}

namespace
{
// A load whose integration awakes a procedural material, as a scene load's does.
class MaterialLoad : public PreloadManagerOperation
{
public:
    explicit MaterialLoad(std::function<void()> integrate) : m_Integrate(std::move(integrate)) {}
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override
    {
        generatingAtIntegration = GetSubstanceSystem() != nullptr && GetSubstanceSystem()->IsProcessing();
        m_Integrate();
    }
    bool GetAllowSceneActivation() override { return true; }
    bool GetAllowParallelExecution() override { return true; }
    bool MustCompleteNextFrame() override { return false; }
    bool generatingAtIntegration = true;

private:
    std::function<void()> m_Integrate;
};
} // namespace

TEST_F(ProceduralConnectionTest, ALoadIntegratesWhenGenerationIsIdleAndWaitsForWhatItStarted)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    // Generation running before the load: the load's integration waits for it.
    ProceduralMaterial* before = MakeMaterial(archive, p.package, kSubstanceLoadGenerate);
    ASSERT_TRUE(system->IsProcessing());
    ProceduralMaterial* loaded = nullptr;
    MaterialLoad* load = new MaterialLoad([&] { loaded = MakeMaterial(archive, p.package, kSubstanceLoadGenerate); });
    DestroyPreloadManager();
    GetPreloadManager().AddToQueue(load);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_FALSE(load->generatingAtIntegration);
    ASSERT_NE(loaded, nullptr);
    // The first frame after the load shows generated textures.
    EXPECT_EQ(TextureOf(*loaded, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    EXPECT_EQ(TextureOf(*before, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    DestroyPreloadManager();
    load->Release();
}

TEST_F(ProceduralConnectionTest, EachLoadOperationCountsOnceWhenItBeginsReading)
{
    const int32_t before = system->GetLoadCount();
    DestroyPreloadManager();
    LoadOperation* first = new LoadOperation();
    LoadOperation* second = new LoadOperation();
    GetPreloadManager().AddToQueue(first);
    GetPreloadManager().AddToQueue(second);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(system->GetLoadCount(), before + 2);
    DestroyPreloadManager();
    first->Release();
    second->Release();
}
