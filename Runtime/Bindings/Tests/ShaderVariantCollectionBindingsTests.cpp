// A script's view of shader variant collections: making one, editing its variants, the counts
// and the warm-up, against a recording device.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/ShaderVariantCollection.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
// "Test/Warm": one ForwardBase pass with a variant without keywords and one with WARM_ON.
::Shader* MakeWarmShader()
{
    SerializedShader parsed;
    parsed.m_Name = "Test/Warm";
    parsed.m_SubShaders.resize(1);
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    pass.m_State.m_Tags.Set("LightMode", "ForwardBase");
    pass.m_ProgramMask = 6;
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.code = {'x'};
    pass.programs[1].m_SubPrograms.push_back(variant);
    pass.programs[2].m_SubPrograms.push_back(variant);
    variant.keywords.Enable(ShaderKeywordMap::Create("WARM_ON"));
    pass.programs[2].m_SubPrograms.push_back(variant);
    parsed.m_SubShaders[0].m_Passes.push_back(pass);
    ::Shader* source = NewObject<::Shader>();
    *source->GetParsedForm() = parsed;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Object::Destroy(source);
    ::Shader* shader = NewObject<::Shader>();
    ReadBytes(*shader, bytes, false);
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

Q::ShaderVariantCollection::Keywords Names(std::initializer_list<Ref<System::String>> names)
{
    auto array = scriptrt::Array<Ref<System::String>>::New(int64_t(names.size()));
    int64_t i = 0;
    for (const Ref<System::String>& name : names)
        (*array)[i++] = name;
    return array;
}

struct LiveDevice : RecordingDynamicDevice
{
    LiveDevice() { m_Renderer = kGfxRendererOpenGLES3x; }
};

class ShaderVariantCollectionBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Owned = GetGlobalShaderState() == nullptr;
        if (m_Owned)
            GlobalShaderState::Create();
        shader = MakeWarmShader();
        script = Ref<Q::Shader>(static_cast<Q::Shader*>(WrapperOf(shader)));
    }
    void TearDown() override
    {
        script = nullptr;
        Object::Destroy(shader);
        if (m_Owned)
            GlobalShaderState::Destroy();
    }
    ::Shader* shader = nullptr;
    Ref<Q::Shader> script;
    bool m_Owned = false;
};

TEST_F(ShaderVariantCollectionBindings, ScriptsEditCountAndWarmACollection)
{
    Ref<Q::ShaderVariantCollection> collection = Q::ShaderVariantCollection::New();
    auto* native = dynamic_cast<::ShaderVariantCollection*>(ScriptingObjectGetCachedPtr(Engine(collection.get())));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(collection->get_shaderCount(), 0);

    EXPECT_TRUE(collection->Add(script, 4, Names({"WARM_ON"_s})));
    EXPECT_FALSE(collection->Add(script, 4, Names({"WARM_ON"_s, "WARM_ON"_s}))); // listed already
    EXPECT_TRUE(collection->Add(script, 4, nullptr));                            // no keywords
    EXPECT_FALSE(collection->Add(script, 13, nullptr));
    EXPECT_FALSE(collection->Add(nullptr, 4, nullptr));
    EXPECT_EQ(collection->get_shaderCount(), 1);
    EXPECT_EQ(collection->get_variantCount(), 2);
    EXPECT_TRUE(collection->Contains(script, 4, Names({"WARM_ON"_s})));
    EXPECT_FALSE(collection->Contains(script, 8, Names({"WARM_ON"_s})));
    EXPECT_TRUE(native->Contains(shader, {}, 4));
    EXPECT_TRUE(native->Contains(shader, {"WARM_ON"}, 4));

    {
        GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        LiveDevice device;
        SetGfxDevice(&device);
        EXPECT_FALSE(collection->get_isWarmedUp());
        collection->WarmUp();
        EXPECT_TRUE(collection->get_isWarmedUp());
        const size_t drawn = device.draws.size();
        collection->WarmUp(); // once per collection
        EXPECT_EQ(device.draws.size(), drawn);
        SetGfxDevice(previous);
    }

    EXPECT_TRUE(collection->Remove(script, 4, Names({"WARM_ON"_s})));
    EXPECT_FALSE(collection->Remove(script, 4, Names({"WARM_ON"_s})));
    EXPECT_EQ(collection->get_variantCount(), 1);
    collection->Clear();
    EXPECT_EQ(collection->get_shaderCount(), 0);
    EXPECT_EQ(collection->get_variantCount(), 0);
    Object::Destroy(native);
}
} // namespace
