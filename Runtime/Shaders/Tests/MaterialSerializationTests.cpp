#include <gtest/gtest.h>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestClasses.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The material's own fields after an empty name.
StoredBytes EmptyMaterialBytes(bool bigEndian)
{
    StoredBytes g(bigEndian);
    g.Str("");   // name
    g.Ref(0, 0); // m_Shader
    g.Str("");   // m_ShaderKeywords
    g.U32(5).I32(-1);
    g.I32(0);               // stringTagMap
    g.I32(0).I32(0).I32(0); // m_TexEnvs, m_Floats, m_Colors
    return g;
}

TEST(MaterialSerialization, AMaterialWithoutShaderWritesItsDefaults)
{
    Material* material = NewObject<Material>();
    EXPECT_EQ(FirstDifference(WriteBytes(*material), EmptyMaterialBytes(false).bytes), -1);
    Object::Destroy(material);
}

TEST(MaterialSerialization, SavedPropertiesAreWrittenInNameOrderAndReadInEitherByteOrder)
{
    // Ids in the opposite order of the names.
    const FastPropertyName spec("_SpecColor"), emission("_EmissionColor"), color("_Color");
    Material* material = NewObject<Material>();
    QuellinPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[spec] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    saved.m_Colors[emission] = ColorRGBAf(1, 0, 0, 1);
    saved.m_Colors[color] = ColorRGBAf(0, 1, 0, 0.5f);
    saved.m_Floats[FastPropertyName("_Glossiness")] = 0.5f;
    QuellinTexEnv& slot = saved.m_TexEnvs[FastPropertyName("_MainTex")];
    slot.m_Scale = Vector2f(2, 3);
    slot.m_Offset = Vector2f(0.5f, 0.25f);
    material->SetOverrideTag("Zeta", "Z");
    material->SetOverrideTag("Alpha", "A");
    material->SetLightmapFlags(2);
    material->SetCustomRenderQueue(2450);

    for (bool bigEndian : {false, true})
    {
        StoredBytes g(bigEndian);
        g.Str("").Ref(0, 0).Str("").U32(2).I32(2450);
        g.I32(2).Str("Alpha").Str("A").Str("Zeta").Str("Z");
        g.I32(1).Str("_MainTex").Ref(0, 0).F32(2).F32(3).F32(0.5f).F32(0.25f);
        g.I32(1).Str("_Glossiness").F32(0.5f);
        g.I32(3);
        g.Str("_Color").F32(0).F32(1).F32(0).F32(0.5f);
        g.Str("_EmissionColor").F32(1).F32(0).F32(0).F32(1);
        g.Str("_SpecColor").F32(0.25f).F32(0.5f).F32(0.75f).F32(1);
        if (!bigEndian)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(*material), g.bytes), -1);
        }
        Material* read = NewObject<Material>();
        ASSERT_TRUE(ReadBytes(*read, g.bytes, bigEndian));
        EXPECT_EQ(read->GetLightmapFlags(), 2u);
        EXPECT_EQ(read->GetCustomRenderQueue(), 2450);
        EXPECT_EQ(read->GetTag("Zeta", false, ""), "Z");
        EXPECT_EQ(read->GetSavedProperties().m_Colors.at(spec).b, 0.75f);
        EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Offset.y, 0.25f);
        Object::Destroy(read);
    }
    Object::Destroy(material);
}

TEST(MaterialSerialization, DuplicatesKeepTheFirstAndTagKeysFoldCase)
{
    StoredBytes g(false);
    g.Str("").Ref(0, 0).Str("KW_ONE  KW_TWO").U32(5).I32(-1);
    g.I32(2).Str("KIND").Str("Upper").Str("Kind").Str("Lower");
    g.I32(2);
    g.Str("_MainTex").Ref(0, 0).F32(2).F32(2).F32(0).F32(0);
    g.Str("_MainTex").Ref(0, 0).F32(9).F32(9).F32(9).F32(9);
    g.I32(0).I32(0);
    Material* read = NewObject<Material>();
    ASSERT_TRUE(ReadBytes(*read, g.bytes, false));
    EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.size(), 1u);
    EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale.x, 2.0f);
    EXPECT_EQ(read->GetSharedMaterialData()->tagOverrides.size(), 1u);
    EXPECT_EQ(read->GetTag("kind", false, ""), "Lower"); // the later key in byte order
    // Keywords are parsed by the after-load step, runs of spaces skipped.
    read->AwakeAfterLoad(0);
    EXPECT_EQ(read->GetShaderKeywords().Count(), 2);
    Object::Destroy(read);
}

TEST(MaterialSerialization, AStoredFormWithoutTagsKeepsTheMaterialsTags)
{
    TaglessMaterialForm* form = NewObject<TaglessMaterialForm>();
    form->glossiness = 0.75f;
    const std::vector<uint8_t> bytes = WriteBytes(*form);
    const TypeTree tree = TreeOf(*form);
    Material* material = NewObject<Material>();
    material->SetOverrideTag("Kind", "Ship");
    ASSERT_TRUE(ReadThroughTree(*material, tree, bytes));
    EXPECT_EQ(material->GetTag("Kind", false, ""), "Ship");
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(FastPropertyName("_Glossiness")), 0.75f);
    Object::Destroy(material);
    Object::Destroy(form);
}

TEST(MaterialSerialization, DamagedMaterialsReadWithoutHarm)
{
    Material* material = NewObject<Material>();
    material->GetSavedProperties().m_Floats[FastPropertyName("_Glossiness")] = 0.5f;
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
    material->SetOverrideTag("Kind", "Ship");
    const std::vector<uint8_t> bytes = WriteBytes(*material);
    const DamagedReads reads = ReadDamagedRecords(TypeOf<Material>(), bytes, TreeOf(*material));
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    Object::Destroy(material);
}

TEST(MaterialSerialization, AMissingShaderBuildsWithTheDefaultShader)
{
    ShaderDeviceScope device;
    Shader* fallback = MakeShader(ShaderForm("Test/Error", {{"_ErrorOnly", kSerializedPropertyFloat, {3, 0, 0, 0}}}));
    Shader::SetDefault(fallback);
    StoredBytes g = EmptyMaterialBytes(false);
    Material* material = NewObject<Material>();
    ASSERT_TRUE(ReadBytes(*material, g.bytes, false));
    material->AwakeAfterLoad(0);
    EXPECT_EQ(material->GetSharedMaterialData()->shader, fallback);
    EXPECT_EQ(material->GetFloat(FastPropertyName("_ErrorOnly")), 3.0f);
    EXPECT_EQ(material->GetShader(), fallback);
    Object::Destroy(material);
    Shader::SetDefault(nullptr);
    Object::Destroy(fallback);
}
} // namespace

namespace
{
TEST(MaterialSerialization, GarbageFieldsLoadWithoutHarm)
{
    struct Case
    {
        const char* what;
        std::string keywords;
        int32_t queue;
        int32_t floatCount; // stored count of m_Floats; the entries follow only when it is 1
        bool readable;
    };
    const Case cases[] = {
        {"control characters and runs of spaces", std::string("\x01\x02 \t  \x7f", 8) + "  KW_GARBAGE", INT32_MIN, 1,
         true},
        {"a queue far beyond the known ones", "", INT32_MAX, 1, true},
        {"a property count larger than the record", "", 2000, 0x7fffffff, false},
        // The reader refuses the count (as 0) and reports the record damaged; the map stays empty.
        {"a negative property count", "", -1, -5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredBytes g(false);
        g.Str("").Ref(0, 0).Str(c.keywords).U32(5).I32(c.queue).I32(0).I32(0);
        g.I32(c.floatCount);
        if (c.floatCount == 1)
            g.Str("_Glossiness").F32(0.5f);
        g.I32(0);
        Material* material = NewObject<Material>();
        EXPECT_EQ(ReadBytes(*material, g.bytes, false), c.readable);
        if (c.floatCount != 1)
        {
            EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
        }
        material->AwakeAfterLoad(0);
        EXPECT_EQ(material->GetCustomRenderQueue(), c.readable ? c.queue : material->GetCustomRenderQueue());
        material->GetActualRenderQueue();
        material->ComputeContentCRC();
        WriteBytes(*material);
        Object::Destroy(material);
    }
    EXPECT_TRUE(ParseShaderKeywords(std::string("\x01\x02 \t  \x7f", 8)).Count() >= 1);
}
} // namespace
