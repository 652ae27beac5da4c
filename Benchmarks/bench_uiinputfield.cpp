// UI input field: 200 characters appended one at a time to a one-line field filtering decimal
// characters (each one filtered, inserted, raising the value event, then the label refreshed
// with the window fitted to the caret), against a plain loop appending the same characters to a
// string and laying the whole string out with TextGenerator.PopulateWithErrors and the same label
// settings at each step. Both sides lay out the whole shown string once per keystroke.
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchRects.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BenchUIInputField
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

constexpr int kCharacters = 200;

// The field edits in place from typed characters (this player has an on-screen keyboard).
class TypedField : public QE::UI::InputField
{
    SCRIPT_CLASS(TypedField, QE::UI::InputField);

public:
    void ctor() { InputField::ctor(); }
    bool get_editsInPlace() override { return true; }
};

struct Scene
{
    Ref<QE::Font> font;
    Ref<TypedField> field;
    Ref<QE::UI::Text> label;
    Ref<QE::TextGenerator> generator;
};

Scene* TheScene()
{
    static Scene* scene = []() -> Scene* {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll", "UIInputFieldBench.dll"};
        options.graphicsDevice = false;
        StartBenchEngine(options);
        if (!GetGlobalManager(ManagerContext::kTagManager))
            SetManagerPtrInContext(ManagerContext::kTagManager,
                                   ::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        const TextTestFont made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            return nullptr;
        auto* s = new Scene();
        s->font = scriptrt::Cast<QE::Font>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(made.font))));
        Ref<QE::RectTransform> rect = NewBenchRect("Field", nullptr);
        rect->set_sizeDelta(QE::Vector2(240, 30));
        Ref<QE::RectTransform> labelRect = NewBenchRect("Label", rect);
        labelRect->set_sizeDelta(QE::Vector2(240, 30));
        s->label = labelRect->get_gameObject()->AddComponent<QE::UI::Text>();
        s->label->set_font(s->font);
        s->label->set_fontSize(16);
        s->label->set_horizontalOverflowMode(QE::HorizontalWrapMode::Overflow);
        s->field = rect->get_gameObject()->AddComponent<TypedField>();
        s->field->set_label(s->label);
        s->field->set_contentKind(QE::UI::InputContentKind::DecimalNumber);
        s->field->get_onValueChanged()->AddListener(scriptrt::Lambda([](Ref<System::String>) {}));
        s->generator = QE::TextGenerator::New();
        return s;
    }();
    return scene;
}

char16_t Digit(int i)
{
    return char16_t(u'0' + i % 10);
}

void BM_AppendCharactersToField(benchmark::State& state)
{
    Scene* scene = TheScene();
    if (scene == nullptr)
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    Ref<TypedField> field = scene->field;
    for (auto _ : state)
    {
        field->set_text(System::String::Empty());
        for (int i = 0; i < kCharacters; ++i)
        {
            field->AppendCharacter(Digit(i));
            field->RefreshLabel();
        }
    }
    if (field->get_text()->get_Length() != kCharacters)
        state.SkipWithError("the field did not take every character");
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PlainAppendAndLayout(benchmark::State& state)
{
    Scene* scene = TheScene();
    if (scene == nullptr)
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    Ref<QE::UI::Text> label = scene->label;
    Ref<QE::TextGenerator> generator = scene->generator;
    Ref<QE::GameObject> context = scene->field->get_gameObject();
    std::u16string text;
    for (auto _ : state)
    {
        text.clear();
        for (int i = 0; i < kCharacters; ++i)
        {
            text.push_back(Digit(i));
            QE::TextGenerationSettings settings =
                label->BuildLayoutSettings(label->get_rectTransform()->get_rect().get_size());
            settings.generateOutOfBounds = true;
            generator->PopulateWithErrors(System::String::FromUTF16(text), settings, context);
        }
    }
    if (generator->get_characterCount() == 0)
        state.SkipWithError("nothing was laid out");
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_AppendCharactersToField);
BENCHMARK(BM_PlainAppendAndLayout);
} // namespace BenchUIInputField

SCRIPT_REFLECT(BenchUIInputField::TypedField, "BenchUIInputField");
