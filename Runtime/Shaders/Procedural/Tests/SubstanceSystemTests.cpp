#include <cstring>

#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
size_t CountKind(const SubstanceCommandList& list, int32_t kind)
{
    size_t n = 0;
    for (size_t i = 0; i < list.Size(); ++i)
        n += list[i].kind == kind ? 1 : 0;
    return n;
}

const ProceduralMaterialData* FindSnapshot(const SubstanceCommandList& list, int32_t kind)
{
    for (size_t i = 0; i < list.Size(); ++i)
        if (list[i].kind == kind)
            return static_cast<const ProceduralMaterialData*>(list[i].pointer);
    return nullptr;
}
} // namespace

using SubstanceSystemTest = ProceduralTest;

TEST_F(SubstanceSystemTest, GeneratesAMaterialAtLoadWithTheKitsPixels)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* material = MakeMaterial(archive, p.package, kSubstanceLoadGenerate);
    Finish();
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    ASSERT_NE(material->GetData().m_Linked, nullptr);

    proctextest::Rig rig;
    rig.Start(p.package);
    for (size_t i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = TextureOf(*material, i);
        EXPECT_EQ(texture->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
        EXPECT_TRUE(texture->HasGeneratedData());
        EXPECT_EQ(texture->GetDataWidth(), 32);
        const proctextest::Delivered expected = rig.ComputeOne(i == 0 ? p.rough : p.tiles);
        const UploadRecordingDevice::Upload* last = nullptr;
        for (const auto& upload : device.uploads)
            if (upload.texture == texture->GetTextureID())
                last = &upload;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->width, 32);
        EXPECT_EQ(last->format, kTexFormatRGBA32);
        EXPECT_EQ(last->bytes, expected.bytes) << "output " << i;
    }
}

TEST_F(SubstanceSystemTest, TwoQueuesBeforeHandOffLeaveOneGenerationWithTheNewerState)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    ASSERT_EQ(material->GetPendingGenerations(), 0);

    material->SetInputFloats("contrast", {1.5f, 0, 0, 0});
    material->RebuildTextures();
    material->SetInputFloats("contrast", {0.5f, 0, 0, 0});
    material->RebuildTextures();
    EXPECT_EQ(CountKind(system->GetFrontList(), kSubstanceCmdGenerate), 1u);
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    const ProceduralMaterialData* snapshot = FindSnapshot(system->GetFrontList(), kSubstanceCmdGenerate);
    ASSERT_NE(snapshot, nullptr);
    bool found = false;
    for (const SubstanceInput& input : snapshot->m_Inputs)
        if (input.name == "contrast")
        {
            found = true;
            EXPECT_FLOAT_EQ(input.value.scalar[0], 0.5f);
        }
    EXPECT_TRUE(found);
    Finish();
    EXPECT_EQ(material->GetPendingGenerations(), 0);
}

TEST_F(SubstanceSystemTest, AMaterialDestroyedWhileItsOutputsWaitFreesThemAndProcessingEnds)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    // Step by hand until the worker has posted the outputs, then take them into the deliveries
    // without uploading.
    bool posted = false;
    for (int step = 0; step < 200 && !posted; ++step)
    {
        system->WaitForWorkerIdle();
        system->LockMainList();
        posted = CountKind(system->GetMainList(), kSubstanceCmdDeliver) == 2;
        if (posted)
            system->ProcessCommands(system->GetMainList());
        system->UnlockMainList();
        if (!posted)
            system->Update(true);
    }
    ASSERT_TRUE(posted);
    EXPECT_EQ(system->GetDeliveryCount(), 1u);
    EXPECT_EQ(system->GetOutputsPending(), 2);
    Destroy(material);
    Finish();
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(system->GetOutputsPending(), 0);
    EXPECT_EQ(system->GetDeliveryCount(), 0u);
}

TEST_F(SubstanceSystemTest, AListOfMoreThan32CommandsGivesItsMemoryBack)
{
    system->WaitForAllSubstances();
    struct Case
    {
        int commands;
        bool keepsMemory;
    };
    for (const Case& c : {Case{33, false}, Case{32, true}, Case{1, true}})
    {
        SubstanceCommand nothing;
        nothing.kind = kSubstanceCmdNothing;
        for (int i = 0; i < c.commands; ++i)
            system->PostToMainThread(nothing, true);
        EXPECT_EQ(system->GetPendingCommands(), c.commands);
        system->LockMainList();
        system->ProcessCommands(system->GetMainList());
        system->UnlockMainList();
        EXPECT_EQ(system->GetMainList().Size(), 0u);
        EXPECT_EQ(system->GetMainList().Capacity() > 0, c.keepsMemory) << c.commands;
        EXPECT_EQ(system->GetPendingCommands(), 0);
        system->GetMainList().Release();
    }
}

TEST_F(SubstanceSystemTest, ProcessorUsageBytesByMode)
{
    struct Case
    {
        int32_t mode;
        int used;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 32}, Case{7, 32}})
    {
        uint8_t block[kSubstanceResourcesSize];
        SubstanceSystem::BuildResourcesBlock(c.mode, 4, 0x4000000ull, block);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(block[4 + i], i < c.used ? 9 : 1) << "mode " << c.mode << " slot " << i;
        uint64_t budget = 0;
        std::memcpy(&budget, block + 72, 8);
        EXPECT_EQ(budget, 0x4000000ull);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[36], 0);
    }
    // A single processor still keeps one slot in use in the half mode.
    uint8_t block[kSubstanceResourcesSize];
    SubstanceSystem::BuildResourcesBlock(2, 1, 1, block);
    EXPECT_EQ(block[4], 9);
    EXPECT_EQ(block[5], 1);
}

TEST_F(SubstanceSystemTest, AGenerationRunsOnTheActiveBudgetAndLeavesTheHandleIdle)
{
    std::vector<uint64_t> budgets;
    system->SetResourcesObserver(
        [](void* user, const uint8_t* block) {
            uint64_t budget = 0;
            std::memcpy(&budget, block + 72, 8);
            static_cast<std::vector<uint64_t>*>(user)->push_back(budget);
        },
        &budgets);
    const PlankPackage p = MakePlankPackage();
    MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    system->SetResourcesObserver(nullptr, nullptr);
    ASSERT_GE(budgets.size(), 2u);
    EXPECT_EQ(budgets.front(), 0x4000000ull);
    EXPECT_EQ(budgets.back(), 1u);
}

TEST_F(SubstanceSystemTest, WithoutASystemMaterialsLoadAndNothingIsQueued)
{
    DestroySubstanceSystem();
    ASSERT_EQ(GetSubstanceSystem(), nullptr);
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadPlaceholder);
    material->RebuildTextures();
    ProceduralMaterial::ReloadAll(false, true);
    Destroy(material);
    system = CreateSubstanceSystem();
}

TEST_F(SubstanceSystemTest, AnImageInputIsReadFromItsTextureOnTheMainThread)
{
    using namespace proctextest;
    proctex::Package package;
    package.graphs.push_back(MakeGraph("Picture", 1)); // 2 x 2
    proctex::Graph& g = package.graphs[0];
    const uint32_t input = AddInput(g, "photo", kSubstanceKindImage);
    const uint32_t node = AddNode(g, NodeType::Image, 0, {});
    Bind(g, node, 0, input);
    AddOutput(g, "out", node);
    Texture2D* picture = CreateTexture2D(2, 2, kTexFormatRGBA32, false);
    ASSERT_NE(picture, nullptr);
    made.push_back(picture->GetInstanceID());
    // Rows bottom first: the kit reads them top first.
    picture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    picture->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
    picture->SetPixel(0, 0, 1, ColorRGBAf(0, 0, 1, 1));
    picture->SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
    ProceduralMaterial* material = MakeMaterial(MakeArchive(package), package, kSubstanceLoadGenerate, {}, 0, false);
    SubstanceInput* photo = material->FindInput("photo");
    ASSERT_NE(photo, nullptr);
    photo->value.texture = PPtr<Texture2D>(picture->GetInstanceID());
    material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    const UploadRecordingDevice::Upload* last = nullptr;
    for (const auto& upload : device.uploads)
        if (upload.texture == TextureOf(*material, 0)->GetTextureID())
            last = &upload;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bytes, (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
    // The copy is kept for the next computation.
    ASSERT_EQ(material->GetData().m_ImageInputs.size(), 1u);
    EXPECT_EQ(material->GetData().m_ImageInputs[0].textureID, picture->GetInstanceID());
}

// Inputs the kit cannot be given: an image input beyond the material's image-input records, and
// internal types the kit has no value for. Each posts its one error (code 0) for the material,
// never the generic failure as well, and still requests the outputs the input alters.
TEST_F(SubstanceSystemTest, InputsThatCannotBeAppliedPostTheirOneError)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    ASSERT_NE(material->GetData().m_Linked, nullptr);
    ASSERT_NE(material->GetData().m_Linked->m_Handle, nullptr);
    struct Case
    {
        int32_t internalType;
        const char* error;
    };
    const Case cases[] = {
        {kSubstanceInputImage, "Failed to apply substance input image Material(Plank) Error Code (0)"},
        {6, "Unsupported substance input type Material(Plank) Error Code (0)"},
        {7, "Unsupported substance input type Material(Plank) Error Code (0)"},
        {11, "Unsupported substance input type Material(Plank) Error Code (0)"},
        {-1, "Unsupported substance input type Material(Plank) Error Code (0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.internalType);
        // The worker is idle: the test thread stands in for it.
        ProceduralMaterialData snapshot;
        snapshot.m_MaterialID = material->GetInstanceID();
        snapshot.SetLinked(material->GetData().m_Linked);
        SubstanceInput input;
        input.name = "stray";
        input.internalType = c.internalType;
        input.flags = kSubstanceInputForce;
        input.alteredTexturesUID = {p.rough, 77};
        snapshot.m_Inputs.push_back(input);
        LogRecorder log;
        bool changed = false;
        std::set<uint32_t> requested;
        system->ApplyInputs(snapshot, changed, 0, requested);
        EXPECT_TRUE(changed);
        EXPECT_EQ(requested, (std::set<uint32_t>{p.rough, 77}));
        Finish();
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "Failed to apply substance input Material("), 0u);
        EXPECT_EQ(log.lines.size(), 1u);
    }

    // Through a whole generation: a stored input of a type the kit has no value for is refused
    // with its error, and the material's outputs are generated all the same.
    LogRecorder log;
    ProceduralMaterial* odd = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate, {}, 0, false);
    odd->FindInput("contrast")->internalType = 7;
    odd->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    EXPECT_FALSE(odd->IsBroken());
    EXPECT_EQ(log.Count(kLogTypeError, "Unsupported substance input type Material(Plank) Error Code (0)"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(TextureOf(*odd, i)->GetOutputBlock().uploadState, kSubstanceUploadGenerated) << i;
}

// Uploaded outputs' blocks are kept for the next outputs of their size: a regeneration takes
// them again instead of growing the spare set, and the system gives them back when destroyed.
TEST_F(SubstanceSystemTest, UploadedOutputBlocksGoRoundForTheNextGeneration)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    const size_t one = 32 * 32 * 4;
    EXPECT_EQ(system->GetSpareOutputBytes(), 2 * one);
    material->SetInputFloats("contrast", {2.0f, 0, 0, 0});
    material->RebuildTextures();
    Finish();
    EXPECT_EQ(system->GetSpareOutputBytes(), 2 * one);
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    // A kept block smaller or larger than what is asked is never handed out.
    void* other = system->OnMalloc(one + 16, 16);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(system->GetSpareOutputBytes(), 2 * one);
    SubstanceSystem::OnFree(other);
    // Beyond the limit a block is freed rather than kept.
    void* big = system->OnMalloc(SubstanceSystem::kSpareOutputBytes, 16);
    ASSERT_NE(big, nullptr);
    system->RecycleOutput(big, SubstanceSystem::kSpareOutputBytes);
    EXPECT_EQ(system->GetSpareOutputBytes(), 2 * one);
}
