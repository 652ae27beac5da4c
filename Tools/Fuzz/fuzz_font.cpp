// libFuzzer target: stored fonts. Arbitrary bytes are read into a fresh Font (either byte order),
// woken as a loaded font is, and asked for a text: its glyphs cached, a character counted within a
// width and the text laid out by the text generator. Stored counts (grid cells, arrays, the font
// size) and embedded font data that is no font must be refused or survived, never crash or
// allocate without bound.
//
// Input: one option byte (bit 0: swapped byte order; bit 1: the bytes are overlaid (XOR) on a valid
// stored font, static with a few glyphs or, with bit 2, dynamic with a broken embedded file, so the
// fuzzer starts inside the format), then the record.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Tests/Support/StoredRecords.h"

// fontconfig keeps a block per matched query that nothing frees until the process ends; only that
// library is named, nothing of the engine is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace
{
void Start()
{
    if (IsEngineStarted())
        return;
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    options.memoryManagerShutdown = false;
    StartEngine(options);
}

// The stored bytes of a valid font to overlay the input on.
std::vector<uint8_t> BaseRecord(bool dynamic)
{
    TextRendering::Font* font = NewObject<TextRendering::Font>();
    font->ResetToDefaults();
    font->SetName("Fuzz");
    font->SetFontSize(16);
    font->SetLineSpacing(18);
    TextRendering::FontContents& c = font->GetContents();
    if (dynamic)
    {
        c.m_ConvertCase = TextRendering::kFontConvertCaseDynamic;
        c.m_FontNames = {"Arial", "Fuzz Sans"};
        const uint8_t notAFont[] = {0, 1, 0, 0, 0, 12, 0, 128, 0, 3, 0, 112};
        c.m_FontData.assign(notAFont, notAFont + sizeof(notAFont));
    }
    else
        for (int32_t code = 'A'; code <= 'F'; ++code)
        {
            TextRendering::CharacterInfo info;
            info.index = code;
            info.uv = Rectf(0.1f, 0.1f, 0.1f, 0.1f);
            info.vert = Rectf(0, 12, 8, -16);
            info.advance = 9;
            c.m_CharacterRects.push_back(info);
        }
    c.m_KerningValues[{uint16_t('A'), uint16_t('B')}] = -1.0f;
    std::vector<uint8_t> bytes = WriteBytes(*font);
    Object::Destroy(font);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The engine, and the system font service's process-wide state (fontconfig loads its configuration
// on the first query and keeps it), set up before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Start();
    const uint8_t staticBase = 2, dynamicBase = 6;
    LLVMFuzzerTestOneInput(&staticBase, 1);
    LLVMFuzzerTestOneInput(&dynamicBase, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 2) != 0)
    {
        std::vector<uint8_t> base = BaseRecord((data[0] & 4) != 0);
        for (size_t i = 0; i < bytes.size() && i < base.size(); ++i)
            base[i] ^= bytes[i];
        bytes.swap(base);
    }
    TextRendering::Font* font = NewObject<TextRendering::Font>();
    if (ReadBytes(*font, bytes, swapped))
    {
        font->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        const std::u16string text = u"ABC \u00e9\t\n<b>F</b>";
        font->CacheGlyphsForText(text.data(), int32_t(text.size()), 0, 0, nullptr, 1.0f);
        font->CountCharactersWithinWidth(text.data(), int32_t(text.size()), 0, 0, 50.0f);
        TextRendering::TextGenerator generator;
        TextRendering::TextGenerationParams params;
        params.extentsWidth = 40;
        params.extentsHeight = 40;
        params.bestFit = true;
        uint32_t errors = 0;
        TextRendering::TextGenerator::Populate_Internal(generator, "AB CD <size=20>EF</size>\nA", font, params,
                                                        &errors);
        WriteBytes(*font);
    }
    Object::Destroy(font);
    return 0;
}
