// InputCaretMaterialFix: one frame after it starts it gives the caret of the input field on its
// object (or the one it names) the UI's default material with the white texture; without the
// field, or without the caret child or its canvas renderer, it does nothing.
#include <string>

#include <gtest/gtest.h>

#include "Game/Cameras/Effects/InputCaretMaterialFix.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace EffectsTest
{
using QuellinEngine::CanvasRenderer;
using QuellinEngine::GameObject;
using QuellinEngine::UI::InputField;

class InputCaretMaterialFix : public EffectsScene
{
protected:
    // An object `name` with an input field (unless `withField` is off) and a child named as its
    // caret, with a canvas renderer (unless `withRenderer` is off).
    Ref<GameObject> FieldObject(const char* name, bool withField, bool withRenderer = true)
    {
        Ref<GameObject> object = Make(name);
        object->AddComponent<QuellinEngine::RectTransform>();
        if (withField)
            object->AddComponent<InputField>();
        Ref<GameObject> caret = Make((std::string(name) + " Input Caret").c_str());
        caret->get_transform()->SetParent(object->get_transform(), false);
        if (withRenderer)
            caretRenderer = caret->AddComponent<CanvasRenderer>();
        return object;
    }
    static ::UI::CanvasRenderer& Native(const Ref<CanvasRenderer>& renderer)
    {
        return *static_cast<::UI::CanvasRenderer*>(renderer->GetCachedPtr());
    }
    // 0 where the engine runs without its built-in textures.
    static int32_t WhiteTextureID()
    {
        Ref<QuellinEngine::Texture2D> white = QuellinEngine::Texture2D::get_whiteTexture();
        if (white.object() == nullptr)
            return 0;
        return int32_t(static_cast<::Texture*>(white->GetCachedPtr())->GetTextureID());
    }

    Ref<CanvasRenderer> caretRenderer;
};

TEST_F(InputCaretMaterialFix, TheCaretGetsTheDefaultMaterialOneFrameAfterStart)
{
    Ref<GameObject> object = FieldObject("Name", true);
    object->AddComponent<Game::InputCaretMaterialFix>();
    world.Frame();
    // Started, waiting for the field's first rebuild.
    EXPECT_EQ(Native(caretRenderer).GetMaterialCount(), 0);
    world.Frame();
    EXPECT_EQ(Native(caretRenderer).GetMaterialCount(), 1);
    EXPECT_EQ(Native(caretRenderer).GetTextureID(), WhiteTextureID());
}

TEST_F(InputCaretMaterialFix, AFieldNamedElsewhereIsFixedToo)
{
    Ref<GameObject> object = FieldObject("Chat", true);
    Ref<Game::InputCaretMaterialFix> fix = Make("Helper")->AddComponent<Game::InputCaretMaterialFix>();
    fix->inputField = object->GetComponent<InputField>();
    Run(0.1);
    EXPECT_EQ(Native(caretRenderer).GetMaterialCount(), 1);
}

TEST_F(InputCaretMaterialFix, WithoutAFieldACaretOrItsRendererNothingHappens)
{
    struct Case
    {
        const char* name;
        bool withField;
        bool withRenderer;
        bool renameField;
    };
    const Case cases[] = {
        {"no field", false, true, false},
        {"no renderer", true, false, false},
        {"renamed field", true, true, true},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        caretRenderer = nullptr;
        Ref<GameObject> object = FieldObject(c.name, c.withField, c.withRenderer);
        if (c.renameField)
            object->set_name(System::String::FromUTF8("Other"));
        object->AddComponent<Game::InputCaretMaterialFix>();
        Run(0.1);
        if (caretRenderer.object() != nullptr)
        {
            EXPECT_EQ(Native(caretRenderer).GetMaterialCount(), 0) << c.name;
        }
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << c.name;
        EXPECT_EQ(log.Count(kLogTypeException, ""), 0u) << c.name;
    }
}
} // namespace EffectsTest
