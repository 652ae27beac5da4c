// The legacy CGProgram class: stored as a text asset, read from a text asset's record, and its
// own query empty.
#include <gtest/gtest.h>

#include "Runtime/Scripting/CGProgram.h"
#include "Tests/Support/StoredRecords.h"

TEST(CGProgram, StoresAndReadsTheTextAssetLayoutAndAnswersItsOwnEmptyString)
{
    auto* text = NewObject<TextAsset>();
    ASSERT_NE(text, nullptr);
    text->SetName("Legacy");
    text->SetScriptDontDirty(EngineString("Shader \"Old/Diffuse\" { }"));
    text->SetPathName(EngineString("Assets/Old.shader"));
    const std::vector<uint8_t> record = WriteBytes(*text);

    auto* legacy = NewObject<CGProgram>();
    ASSERT_NE(legacy, nullptr);
    ASSERT_TRUE(ReadBytes(*legacy, record, false));
    EXPECT_EQ(std::string(legacy->GetScript().c_str()), "Shader \"Old/Diffuse\" { }");
    EXPECT_EQ(std::string(legacy->GetPathName().c_str()), "Assets/Old.shader");
    EXPECT_EQ(std::string(legacy->GetName()), "Legacy");
    // Written back, it is the text asset's record byte for byte; and so through its type tree.
    EXPECT_EQ(FirstDifference(WriteBytes(*legacy), record), -1);
    auto* again = NewObject<CGProgram>();
    ASSERT_TRUE(ReadThroughTree(*again, TreeOf(*text), record));
    EXPECT_EQ(std::string(again->GetScript().c_str()), "Shader \"Old/Diffuse\" { }");
    EXPECT_TRUE(legacy->GetScriptClassName().empty());
    EXPECT_NE(&legacy->GetScriptClassName(), &text->GetScriptClassName()) << "its own string, not the shared one";
    for (Object* object : {static_cast<Object*>(text), static_cast<Object*>(legacy), static_cast<Object*>(again)})
        Object::Destroy(object);
}
