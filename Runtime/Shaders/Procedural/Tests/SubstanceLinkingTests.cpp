#include "Runtime/Shaders/Procedural/Tests/ProceduralTestSupport.h"
#include "Tests/Support/LogRecorder.h"

using SubstanceLinkingTest = ProceduralTest;

TEST_F(SubstanceLinkingTest, TwoMaterialsOfOnePrototypeShareAHandleWithRenamedIdentifiers)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* first = MakeMaterial(archive, p.package, kSubstanceLoadGenerate);
    ProceduralMaterial* second = MakeMaterial(archive, p.package, kSubstanceLoadGenerate);
    first->SetInputFloats("count", {2, 0, 0, 0});
    Finish();
    ASSERT_FALSE(first->IsBroken());
    ASSERT_FALSE(second->IsBroken());
    ASSERT_NE(first->GetData().m_Linked, nullptr);
    EXPECT_EQ(first->GetData().m_Linked, second->GetData().m_Linked);
    EXPECT_EQ(system->GetHandleMembers(first->GetData().m_Linked->m_Handle).size(), 2u);
    // The second push collided with the first: its outputs and inputs carry new linked identifiers.
    const SubstanceInput* a = first->FindInput("contrast");
    const SubstanceInput* b = second->FindInput("contrast");
    EXPECT_EQ(a->linkedIdentifier, a->internalIdentifier);
    EXPECT_NE(b->linkedIdentifier, b->internalIdentifier);
    EXPECT_NE(first->GetData().m_Outputs[0].idBeforeFormatting, second->GetData().m_Outputs[0].idBeforeFormatting);
    for (ProceduralMaterial* material : {first, second})
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(TextureOf(*material, i)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    // Each computed from its own inputs.
    std::vector<uint8_t> tilesA, tilesB;
    for (const auto& upload : device.uploads)
    {
        if (upload.texture == TextureOf(*first, 1)->GetTextureID())
            tilesA = upload.bytes;
        if (upload.texture == TextureOf(*second, 1)->GetTextureID())
            tilesB = upload.bytes;
    }
    EXPECT_EQ(tilesA.size(), tilesB.size());
    EXPECT_NE(tilesA, tilesB);
}

TEST_F(SubstanceLinkingTest, ABakedAndDiscardedMaterialIsNeverLinked)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material = MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadBakeAndDiscard);
    system->QueueLink(*material);
    Finish();
    EXPECT_EQ(material->GetData().m_Linked, nullptr);
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadPlaceholder);
}

TEST_F(SubstanceLinkingTest, FixedSizeAndSeedAreFoldedInAndAnyOtherMissingInputBreaks)
{
    const PlankPackage p = MakePlankPackage(6);
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* fixed =
        MakeMaterial(archive, p.package, kSubstanceLoadGenerate, {}, kSubstanceFixedSizeAndSeed, false);
    fixed->FindInput("$outputsize")->value.scalar[0] = 4;
    fixed->FindInput("$outputsize")->value.scalar[1] = 4;
    fixed->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    ASSERT_FALSE(fixed->IsBroken());
    EXPECT_EQ(fixed->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu);
    EXPECT_EQ(TextureOf(*fixed, 0)->GetDataWidth(), 16);

    LogRecorder log;
    ProceduralMaterial* stray = MakeMaterial(archive, p.package, kSubstanceLoadGenerate, {}, 0, false);
    SubstanceInput extra;
    extra.name = "gone";
    extra.internalIdentifier = 0x7FFF0001;
    stray->GetInputs().push_back(extra);
    stray->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    EXPECT_TRUE(stray->IsBroken());
    EXPECT_EQ(stray->GetData().m_Linked, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed to pack substances (SubstanceInputDesc)"), 1u);
    EXPECT_EQ(stray->GetPendingGenerations(), 1) << "a broken material is never generated";
}

TEST_F(SubstanceLinkingTest, InputsStoredWithoutIdentifiersAreDiscovered)
{
    const PlankPackage p = MakePlankPackage();
    ProceduralMaterial* material =
        MakeMaterial(MakeArchive(p.package), p.package, kSubstanceLoadGenerate, {}, 0, false);
    // Stored by index only, in the graph's order.
    for (size_t i = 0; i < material->GetInputs().size(); ++i)
    {
        material->GetInputs()[i].internalIdentifier = 0;
        material->GetInputs()[i].internalIndex = uint32_t(i);
    }
    material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Finish();
    ASSERT_FALSE(material->IsBroken());
    EXPECT_EQ(material->FindInput("contrast")->internalIdentifier, p.package.graphs[0].inputs[p.contrast].id);
    EXPECT_EQ(TextureOf(*material, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
}

TEST_F(SubstanceLinkingTest, KeptLinkedDataIsStoredInThePackageAndReused)
{
    const PlankPackage p = MakePlankPackage();
    SubstanceArchive* archive = MakeArchive(p.package);
    ProceduralMaterial* first = MakeMaterial(archive, p.package, kSubstanceLoadGenerate, {}, kSubstanceKeepLinkedData);
    Finish();
    ASSERT_NE(first->GetData().m_Linked, nullptr);
    EXPECT_TRUE(first->GetData().m_Linked->m_OwnedByPackage);
    SubstancePackageData* data = archive->GetPackageData();
    const SubstancePackageData::LinkedBlock* stored = data->FindLinked("Plank");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(first->GetData().m_Linked->m_LinkedData, stored->data);
    Destroy(first);
    Finish();
    // The package keeps its block after the last material let go; the next one links from it.
    EXPECT_EQ(data->FindLinked("Plank"), stored);
    ProceduralMaterial* second = MakeMaterial(archive, p.package, kSubstanceLoadGenerate, {}, kSubstanceKeepLinkedData);
    Finish();
    ASSERT_NE(second->GetData().m_Linked, nullptr);
    EXPECT_EQ(second->GetData().m_Linked->m_LinkedData, stored->data);
    EXPECT_EQ(TextureOf(*second, 0)->GetOutputBlock().uploadState, kSubstanceUploadGenerated);
    data->Release(kMemSubstance);
}
