// Internal calls of QuellinEngine.TextAsset.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/TextAsset.h"

TEST(TextAssetBindings, TextEndsAtTheFirstZeroWhileBytesKeepEverything)
{
    auto* getText = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.TextAsset::get_text()");
    auto* getBytes = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.TextAsset::get_bytes()");
    struct Case
    {
        std::string contents;
        const char* text;
    };
    const Case cases[] = {
        {std::string("fleet,3\nescort,2"), "fleet,3\nescort,2"},
        {std::string("head\0tail", 9), "head"},
        {std::string(), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto* asset =
            static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptDontDirty(EngineString(c.contents));
        System::Object* self = WrapperOf(asset);
        EXPECT_EQ(ManagedText(getText(self)), c.text);
        ScriptingArrayPtr bytes = Engine(getBytes(self));
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(ScriptingArrayLength(bytes), static_cast<int64_t>(c.contents.size()));
        if (!c.contents.empty())
        {
            EXPECT_EQ(std::string(static_cast<const char*>(ScriptingArrayElementPtr(bytes, 0, 1)), c.contents.size()),
                      c.contents);
        }
        Object::Destroy(asset);
    }
}
