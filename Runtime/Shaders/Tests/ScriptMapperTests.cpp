#include "Runtime/Shaders/ScriptMapper.h"

#include <gtest/gtest.h>

#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
std::vector<uint8_t> WriteBytesWithFlags(Object& object, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToMemory(object, buffer, flags);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

bool ReadBytesWithFlags(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, bytes.size(), flags, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    return !transfer.GetCachedReader().IsOutOfBounds() && transfer.End() == bytes.size();
}

class ScriptMapperTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* object : made)
            Object::Destroy(object);
    }
    Shader* Named(const char* name)
    {
        Shader* shader = NewObject<Shader>();
        made.push_back(shader);
        return shader;
    }
    ScriptMapper* Mapper()
    {
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        made.push_back(mapper);
        return mapper;
    }
    std::vector<Object*> made;
};

TEST_F(ScriptMapperTest, NamesFallBackToTheReplacementTable)
{
    ScriptMapper* mapper = Mapper();
    Shader* legacy = Named("Legacy Shaders/Diffuse");
    Shader* skybox = Named("Skybox/6 Sided");
    Shader* own = Named("RenderFX/Skybox Cubed");
    Shader* cube = Named("Skybox/Cubemap");
    mapper->AddShader(legacy, "Legacy Shaders/Diffuse");
    mapper->AddShader(skybox, "Skybox/6 Sided");
    mapper->AddShader(own, "RenderFX/Skybox Cubed");
    mapper->AddShader(cube, "Skybox/Cubemap");
    struct Case
    {
        const char* name;
        Shader* expected;
    };
    const Case cases[] = {
        {"Diffuse", legacy},         {" Diffuse", legacy},           {"diffuse", nullptr},
        {"RenderFX/Skybox", skybox}, {"RenderFX/Skybox Cubed", own}, {"Nothing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper->FindShader(c.name), c.expected) << c.name;
    EXPECT_STREQ(FindShaderReplacementName("Transparent/Cutout/Soft Edge Unlit"),
                 "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit");
    EXPECT_EQ(FindShaderReplacementName("Legacy Shaders/Diffuse"), nullptr);
}

TEST_F(ScriptMapperTest, OfTwoShadersUnderOneNameAHiddenBuiltinGivesWay)
{
    struct Case
    {
        uint32_t firstFlags, secondFlags;
        bool secondWins;
    };
    const Case cases[] = {{0, 0, true}, {0, 61, false}, {61, 0, true}, {61, 61, false}};
    for (const Case& c : cases)
    {
        ScriptMapper* mapper = Mapper();
        Shader* first = Named("Dup");
        Shader* second = Named("Dup");
        first->SetHideFlags(c.firstFlags);
        second->SetHideFlags(c.secondFlags);
        // Instance ids count down: the later object has the smaller id.
        Shader* low = first->GetInstanceID() < second->GetInstanceID() ? first : second;
        Shader* high = low == first ? second : first;
        mapper->AddShader(first, "Dup");
        mapper->AddShader(second, "Dup");
        Shader* expectedByOrder = (high->GetHideFlags() & 61) == 61 ? low : high;
        EXPECT_EQ(mapper->FindShader("Dup"), expectedByOrder);
    }
}

TEST_F(ScriptMapperTest, WithoutPreloadTheShadersStayOutOfTheFilteredStream)
{
    ScriptMapper* mapper = Mapper();
    Shader* shader = Named("S");
    mapper->AddShader(shader, "S");
    // Without the option every shader is written, then the flag byte.
    StoredBytes full(false);
    full.I32(1).Ref(shader->GetInstanceID(), 0).Str("S").U8(0);
    EXPECT_EQ(FirstDifference(WriteBytes(*mapper), full.bytes), -1);

    std::vector<uint8_t> bytes = WriteBytesWithFlags(*mapper, kTransferSkipUnpreloadedShaders);
    EXPECT_EQ(bytes, std::vector<uint8_t>{0});
    ScriptMapper* read = Mapper();
    ASSERT_TRUE(ReadBytesWithFlags(*read, bytes, kTransferSkipUnpreloadedShaders));
    EXPECT_TRUE(read->GetShaders().m_ObjectToName.empty());
    EXPECT_EQ(read->FindShader("Diffuse"), nullptr);

    ScriptMapper* copy = Mapper();
    ASSERT_TRUE(ReadBytes(*copy, full.bytes, false));
    EXPECT_EQ(copy->FindShader("S"), shader);
}
} // namespace
