#include "Runtime/Text/Tests/TextTestSupport.h"

#include <filesystem>
#include <fstream>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace fs = std::filesystem;

namespace text_test
{
namespace
{
std::string s_Configuration;

// The process's font configuration folder (its file and fontconfig's cache), removed when the
// process ends: every test runs in a process of its own, and each left a folder behind in /tmp.
struct ConfigurationFolder
{
    fs::path path;
    ~ConfigurationFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
} s_ConfigurationFolder;

SystemFontInfo PrivateFontQuery(const char* family, bool bold, bool italic)
{
    return FindSystemFontInConfiguration(s_Configuration.c_str(), family, bold, italic);
}

void RegisterTextTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Mesh();
    RegisterClass_Font();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.persistentManager = true;
    options.classRegistrations = {&RegisterTextTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

TextRendering::Font* BuiltinLookup()
{
    return TextTest::builtin;
}
} // namespace

TextRendering::Font* TextTest::builtin = nullptr;

const char* LiberationFolder()
{
    return "/usr/share/fonts/truetype/liberation2";
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string LiberationSansFile(bool bold, bool italic)
{
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    return std::string(LiberationFolder()) + "/LiberationSans-" + style + ".ttf";
}

void TextTest::SetUp()
{
    if (s_Configuration.empty())
    {
        const fs::path folder = fs::temp_directory_path() / ("quellin-text-tests-" + std::to_string(getpid()));
        fs::create_directories(folder / "cache");
        s_ConfigurationFolder.path = folder;
        s_Configuration = (folder / "fonts.conf").string();
        std::ofstream out(s_Configuration);
        out << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << LiberationFolder() << "</dir><cachedir>"
            << (folder / "cache").string() << "</cachedir></fontconfig>\n";
    }
    if (!fs::exists(LiberationSansFile(false, false)))
        GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
    TextRendering::SetSystemFontQuery(&PrivateFontQuery);
    TextRendering::ResetSystemFontMap();
    TextRendering::SetBuiltinFontLookup(&BuiltinLookup);
    SetGameClock(&clock);
    m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
}

void TextTest::TearDown()
{
    TextRendering::TextMeshGeneratorCache::Flush();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectChecked(*it, true);
    made.clear();
    builtin = nullptr;
    TextRendering::SetBuiltinFontLookup(nullptr);
    TextRendering::SetFontTextureCPUQuery(nullptr);
    TextRendering::SetSystemFontQuery(nullptr);
    TextRendering::ResetSystemFontMap();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    SetGameClock(nullptr);
    GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
}

void TextTest::Destroy(Object* object)
{
    made.erase(std::remove(made.begin(), made.end(), object), made.end());
    DestroyObjectChecked(object, true);
}

TextRendering::Font* TextTest::MakeDynamicFont(int32_t size, const std::string& fontFile,
                                               std::vector<std::string> names, int32_t renderingMode)
{
    Texture2D* texture = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    made.push_back(texture);
    TextRendering::Font* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(font);
    font->ResetToDefaults();
    TextRendering::FontContents& c = font->GetContents();
    c.m_ConvertCase = TextRendering::kFontConvertCaseDynamic;
    if (names.empty() && !fontFile.empty())
        names.push_back("Liberation Sans");
    c.m_FontNames = std::move(names);
    c.m_FontRenderingMode = renderingMode;
    if (!fontFile.empty())
    {
        const std::vector<uint8_t> bytes = ReadFile(fontFile);
        c.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        // Measured as the content builder stores a font.
        float lineSpacing = 0.0f;
        if (TextRendering::MeasureFontFile(bytes.data(), bytes.size(), size, c.m_Ascent, c.m_Descent, lineSpacing))
            font->SetLineSpacing(lineSpacing);
    }
    font->SetFontSize(size);
    font->SetTexture(texture->GetInstanceID());
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    return font;
}

TextRendering::Font* TextTest::MakeStaticFont(int32_t size, const std::vector<int32_t>& codes, int32_t convertCase)
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(font);
    font->ResetToDefaults();
    font->SetFontSize(size);
    font->SetLineSpacing(float(size));
    TextRendering::FontContents& c = font->GetContents();
    c.m_ConvertCase = convertCase;
    c.m_Ascent = float(size) * 0.8f;
    c.m_Descent = -float(size) * 0.2f;
    for (int32_t code : codes)
    {
        TextRendering::CharacterInfo info;
        info.index = code;
        info.uv = Rectf(0.1f, 0.2f, 0.05f, 0.05f);
        info.vert = Rectf(0, float(size) * 0.8f, float(code) / 10.0f, -float(size));
        info.advance = float(code) / 10.0f;
        c.m_CharacterRects.push_back(info);
    }
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    return font;
}
} // namespace text_test
