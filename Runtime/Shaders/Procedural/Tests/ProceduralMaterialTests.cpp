#include <stdexcept>

#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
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
} // namespace

using ProceduralMaterialTest = ProceduralTest;

TEST_F(ProceduralMaterialTest, LoadingBehaviourDecidesWhetherAwakeQueues)
{
    struct Case
    {
        int32_t behavior;
        int32_t pending;
        size_t queued;
    };
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    for (const Case& c : {Case{1, 1, 1}, Case{4, 1, 1}, Case{0, 0, 0}, Case{2, 0, 0}, Case{3, 0, 0}, Case{5, 0, 0}})
    {
        ProceduralMaterial* material = MakeMaterial(archive, p.package, c.behavior);
        EXPECT_EQ(material->GetPendingGenerations(), c.pending) << c.behavior;
        EXPECT_EQ(CountKind(system->GetFrontList(), kSubstanceCmdQueueLink) +
                      CountKind(system->GetFrontList(), kSubstanceCmdGenerate),
                  c.queued)
            << c.behavior;
        EXPECT_TRUE(material->GetFlags() & kSubstanceForceAll);
        Finish();
    }
}

TEST_F(ProceduralMaterialTest, SetInputValueRoundsClampsAndPicksChoices)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadNothing);
    SubstanceInput* count = material->FindInput("count");
    ASSERT_NE(count, nullptr);
    struct Case
    {
        const char* name;
        bool clamp;
        float set;
        float stored;
    };
    for (const Case& c :
         {Case{"count", true, 7.6f, 5.0f}, Case{"count", false, 7.6f, 8.0f}, Case{"count", true, -3.2f, 0.0f},
          Case{"count", false, 2.4f, 2.0f}, Case{"contrast", true, 2.5f, 2.0f}, Case{"contrast", true, -1.0f, 0.0f},
          Case{"contrast", false, 2.5f, 2.5f}, Case{"pattern", false, 5.0f, 2.0f}, Case{"pattern", false, 6.0f, 6.0f}})
    {
        SubstanceInput* input = material->FindInput(c.name);
        ASSERT_NE(input, nullptr);
        if (c.clamp)
            input->flags |= kSubstanceInputClamp;
        else
            input->flags &= ~kSubstanceInputClamp;
        material->SetInputFloats(c.name, {c.set, 0, 0, 0});
        EXPECT_FLOAT_EQ(input->value.scalar[0], c.stored) << c.name << " " << c.set;
    }
}

TEST_F(ProceduralMaterialTest, AnUnchangedValueMarksNothingExceptTextureInputs)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadCache);
    SubstanceInput* contrast = material->FindInput("contrast");
    contrast->flags = 0;
    material->SetFlags(material->GetFlags() & ~(kSubstanceInputsChanged | kSubstanceForceAll));
    material->SetInputFloats("contrast", {contrast->value.scalar[0], 9, 9, 9});
    EXPECT_EQ(contrast->flags & kSubstanceInputChanged, 0u);
    EXPECT_EQ(material->GetFlags() & kSubstanceInputsChanged, 0u);

    SubstanceInput image;
    image.name = "picture";
    image.type = kSubstanceInputTypeImage;
    image.internalType = kSubstanceInputImage;
    image.flags = 0;
    material->SetInputValue(image, {0, 0, 0, 0}, 0);
    EXPECT_TRUE(image.flags & kSubstanceInputChanged);

    material->SetInputFloats("contrast", {0.25f, 0, 0, 0});
    EXPECT_TRUE(contrast->flags & kSubstanceInputChanged);
    // A cached material's change leaves the cache behind and forces every input.
    EXPECT_TRUE(material->GetFlags() & kSubstanceInputsChanged);
    EXPECT_TRUE(material->FindInput("count")->flags & kSubstanceInputForce);
}

TEST_F(ProceduralMaterialTest, UpdateRateDecidesWhichTimesAreSent)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadNothing);
    SubstanceInput time;
    time.name = "$time";
    time.internalType = kSubstanceInputFloat;
    material->GetInputs().push_back(time);
    material->SetAnimationUpdateRate(42);
    struct Step
    {
        float time;
        bool sent;
    };
    float lastSent = 0.0f;
    for (const Step& s : {Step{1.000f, true}, Step{1.030f, false}, Step{1.050f, true}, Step{0.5f, true}})
    {
        const int32_t before = material->GetPendingGenerations();
        material->UpdateTime(s.time);
        if (s.sent)
            lastSent = s.time;
        EXPECT_FLOAT_EQ(material->GetLastTime(), lastSent) << s.time;
        EXPECT_FLOAT_EQ(material->FindInput("$time")->value.scalar[0], lastSent) << s.time;
        (void)before;
    }
    // Every sent time asked for a generation; the requests wait as one link request.
    size_t links = 0;
    for (size_t i = 0; i < system->GetFrontList().Size(); ++i)
        links += system->GetFrontList()[i].kind == kSubstanceCmdQueueLink ? 1 : 0;
    EXPECT_EQ(links, 1u);
    material->SetAnimationUpdateRate(0);
    material->UpdateTime(9.0f);
    EXPECT_FLOAT_EQ(material->GetLastTime(), 0.5f);
}

TEST_F(ProceduralMaterialTest, BakeAndDiscardRefusesInputsDuringPlay)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadBakeAndDiscard);
    LogRecorder log;
    const float before = material->FindInput("contrast")->value.scalar[0];
    material->SetInputFloats("contrast", {0.1f, 0, 0, 0});
    EXPECT_FLOAT_EQ(material->FindInput("contrast")->value.scalar[0], before);
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "ProceduralMaterial Plank is in 'BakeAndDiscard' mode and its inputs cannot be set."),
              1u);
    const int32_t pending = material->GetPendingGenerations();
    material->RebuildTextures();
    EXPECT_EQ(material->GetPendingGenerations(), pending);
}

TEST_F(ProceduralMaterialTest, AFrozenMaterialRaisesItsException)
{
    SetProceduralInvalidOperationHook([](const char* message) { throw std::runtime_error(message); });
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadNothing);
    material->SetFlags(material->GetFlags() | kSubstanceFrozen);
    try
    {
        system->QueueSubstance(*material, false);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "ProceduralMaterial Plank has been frozen with FreezeAndReleaseSourceData() and "
                                   "QueueSubstance() cannot be used anymore.");
    }
    material->SetFlags(material->GetFlags() & ~kSubstanceFrozen);
    EXPECT_NO_THROW(material->CheckNotFrozen("RebuildTextures"));
    SetProceduralInvalidOperationHook(nullptr);
}

TEST_F(ProceduralMaterialTest, MissingPackageOrTextureBreaksTheMaterial)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* noPackage = MakeMaterial(nullptr, p.package, kSubstanceLoadGenerate);
    EXPECT_TRUE(noPackage->IsBroken());
    EXPECT_EQ(noPackage->GetPendingGenerations(), 0);
    // Without a package a baked-and-discarded material keeps showing its baked pixels.
    ProceduralMaterial* baked = MakeMaterial(nullptr, p.package, kSubstanceLoadBakeAndDiscard);
    EXPECT_FALSE(baked->IsBroken());

    ProceduralMaterial* lostTexture =
        MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate, {}, 0, false);
    Destroy(TextureOf(*lostTexture, 0));
    lostTexture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_TRUE(lostTexture->IsBroken());
    EXPECT_EQ(lostTexture->GetTextures()[0].GetInstanceID(), 0);
    Finish();
}

TEST_F(ProceduralMaterialTest, ReloadAllRegeneratesEveryMaterial)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate);
    Finish();
    const size_t uploads = device.uploads.size();
    ProceduralMaterial::ReloadAll(true, true);
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(device.uploads.size(), uploads + 2);
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
}
