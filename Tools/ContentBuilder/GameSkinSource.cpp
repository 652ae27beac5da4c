#include "Tools/ContentBuilder/GameSkinSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/TextureArt.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kSkinRow = "GameSkin/GameSkin.guiskin";
constexpr const char* kImageFolder = "GameSkin/";
constexpr int32_t kLargestImage = 256;

bool ReadBytes4(const rapidjson::Value& node, uint8_t out[4])
{
    if (!node.IsArray() || node.Size() != 4)
        return false;
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!node[i].IsInt() || node[i].GetInt() < 0 || node[i].GetInt() > 255)
            return false;
        out[i] = uint8_t(node[i].GetInt());
    }
    return true;
}

bool ReadInts(const rapidjson::Value& node, int32_t* out, rapidjson::SizeType count, int32_t least, int32_t most)
{
    if (!node.IsArray() || node.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        if (!node[i].IsInt() || node[i].GetInt() < least || node[i].GetInt() > most)
            return false;
        out[i] = node[i].GetInt();
    }
    return true;
}

bool ReadFloats(const rapidjson::Value& node, float* out, rapidjson::SizeType count)
{
    if (!node.IsArray() || node.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        if (!node[i].IsNumber() || !std::isfinite(node[i].GetDouble()))
            return false;
        out[i] = node[i].GetFloat();
    }
    return true;
}

void Put(std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y, const uint8_t colour[4], uint8_t alpha)
{
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = colour[0];
    p[1] = colour[1];
    p[2] = colour[2];
    p[3] = alpha;
}

// A rounded rectangle filling the image: `fill` inside a one-pixel `rim`, whose corner arcs of
// `radius` are cut out with a one-pixel soft edge (the alpha scaled by the covered share).
void PaintPanel(int32_t width, int32_t height, float radius, const uint8_t fill[4], const uint8_t rim[4],
                std::vector<uint8_t>& pixels)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const float cx = std::fmax(std::fmax(radius - (x + 0.5f), (x + 0.5f) - (width - radius)), 0.0f);
            const float cy = std::fmax(std::fmax(radius - (y + 0.5f), (y + 0.5f) - (height - radius)), 0.0f);
            const float d = std::sqrt(cx * cx + cy * cy);
            const float coverage = std::fmin(std::fmax(radius - d, 0.0f), 1.0f);
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1 || d > radius - 1.5f;
            const uint8_t* c = edge ? rim : fill;
            Put(pixels, width, x, y, c, uint8_t(c[3] * coverage));
        }
}

// A `box`-pixel check box one pixel in from the left, centred in the height, its corners at a
// third of their alpha; with a mark, two strokes of a check (a short one down to the box's
// lower middle, a long one up to the right), two pixels thick.
void PaintCheck(int32_t width, int32_t height, int32_t box, const uint8_t fill[4], const uint8_t rim[4],
                const uint8_t* mark, std::vector<uint8_t>& pixels)
{
    const int32_t top = (height - box) / 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t bx = x - 1, by = y - top;
            if (bx < 0 || bx >= box || by < 0 || by >= box)
                continue;
            const bool corner = (bx == 0 || bx == box - 1) && (by == 0 || by == box - 1);
            const bool edge = bx == 0 || by == 0 || bx == box - 1 || by == box - 1;
            const uint8_t* c = edge ? rim : fill;
            Put(pixels, width, x, y, c, corner ? uint8_t(c[3] / 3) : c[3]);
        }
    if (mark == nullptr)
        return;
    // The stroke's lowest point sits at (low, low) in a 14-pixel box; rows count from the bottom.
    const int32_t low = 6 * box / 14;
    for (int32_t x = low - 2; x <= box - 3; ++x)
    {
        const int32_t y = low + std::abs(x - low);
        for (int32_t row : {y, y - 1})
            if (x >= 0 && x < width && row >= 0 && row < height)
                Put(pixels, width, x, row, mark, mark[3]);
    }
}

std::string PaintRecipe(const rapidjson::Value& recipe, const std::string& where, int32_t& width, int32_t& height,
                        std::vector<uint8_t>& pixels)
{
    if (!recipe.IsObject())
        return where + ": an image recipe must be a JSON object";
    std::string shape;
    if (recipe.HasMember("shape") && recipe["shape"].IsString())
        shape = recipe["shape"].GetString();
    if (shape != "panel" && shape != "check")
        return where + ": shape: must be \"panel\" or \"check\"";
    for (const auto& member : recipe.GetObject())
    {
        const std::string name = member.name.GetString();
        const bool known = name == "shape" || name == "size" || name == "fill" || name == "rim" ||
                           (shape == "panel" && name == "radius") ||
                           (shape == "check" && (name == "box" || name == "mark"));
        if (!known)
            return where + ": " + name + ": is not a member of a " + shape + " recipe";
    }
    int32_t size[2] = {};
    if (!recipe.HasMember("size") || !ReadInts(recipe["size"], size, 2, 1, kLargestImage))
        return where + ": size: must be [width, height], each 1 to " + std::to_string(kLargestImage);
    uint8_t fill[4], rim[4];
    if (!recipe.HasMember("fill") || !ReadBytes4(recipe["fill"], fill))
        return where + ": fill: must be an RGBA colour of four bytes 0-255";
    if (!recipe.HasMember("rim") || !ReadBytes4(recipe["rim"], rim))
        return where + ": rim: must be an RGBA colour of four bytes 0-255";
    width = size[0];
    height = size[1];
    pixels.assign(size_t(width) * height * 4, 0);
    if (shape == "panel")
    {
        if (!recipe.HasMember("radius") || !recipe["radius"].IsNumber() || recipe["radius"].GetDouble() < 0 ||
            recipe["radius"].GetDouble() * 2 > std::min(width, height))
            return where + ": radius: must be a number from 0 to half the shorter side";
        PaintPanel(width, height, recipe["radius"].GetFloat(), fill, rim, pixels);
        return std::string();
    }
    if (!recipe.HasMember("box") || !recipe["box"].IsInt() || recipe["box"].GetInt() < 4 ||
        recipe["box"].GetInt() + 1 > width || recipe["box"].GetInt() > height)
        return where + ": box: must be a whole number from 4 that fits the image (one pixel in from the left)";
    const int32_t box = recipe["box"].GetInt();
    uint8_t mark[4];
    const bool marked = recipe.HasMember("mark");
    if (marked && !ReadBytes4(recipe["mark"], mark))
        return where + ": mark: must be an RGBA colour of four bytes 0-255";
    PaintCheck(width, height, box, fill, rim, marked ? mark : nullptr, pixels);
    return std::string();
}

// ---- styles ---------------------------------------------------------------------------------

const char* const kStyleNames[] = {"box",
                                   "button",
                                   "toggle",
                                   "label",
                                   "textField",
                                   "textArea",
                                   "window",
                                   "horizontalSlider",
                                   "horizontalSliderThumb",
                                   "verticalSlider",
                                   "verticalSliderThumb",
                                   "horizontalScrollbar",
                                   "horizontalScrollbarThumb",
                                   "horizontalScrollbarLeftButton",
                                   "horizontalScrollbarRightButton",
                                   "verticalScrollbar",
                                   "verticalScrollbarThumb",
                                   "verticalScrollbarUpButton",
                                   "verticalScrollbarDownButton",
                                   "scrollView"};
const char* const kStateNames[GUIStyle::kStateCount] = {"normal",   "hover",   "active",   "focused",
                                                        "onNormal", "onHover", "onActive", "onFocused"};
// In the native record's order of offsets.
const char* const kOffsetNames[GUIStyle::kOffsetCount] = {"border", "margin", "padding", "overflow"};

// A name of `names` (its index), or a whole number below their count.
bool ReadNamed(const rapidjson::Value& node, std::initializer_list<const char*> names, int32_t& out)
{
    if (node.IsInt() && node.GetInt() >= 0 && size_t(node.GetInt()) < names.size())
    {
        out = node.GetInt();
        return true;
    }
    if (!node.IsString())
        return false;
    int32_t index = 0;
    for (const char* name : names)
    {
        if (std::strcmp(name, node.GetString()) == 0)
        {
            out = index;
            return true;
        }
        ++index;
    }
    return false;
}

std::string ReadStyle(const rapidjson::Value& source, const std::string& where,
                      const std::map<std::string, int32_t>& images, const std::map<std::string, int32_t>& fonts,
                      GUIStyle& style)
{
    if (!source.IsObject())
        return where + ": a style must be a JSON object";
    for (const auto& member : source.GetObject())
    {
        const std::string name = member.name.GetString();
        const std::string at = where + "." + name;
        const rapidjson::Value& value = member.value;
        int32_t state = -1, offset = -1;
        for (int32_t i = 0; i < GUIStyle::kStateCount; ++i)
            if (name == kStateNames[i])
                state = i;
        for (int32_t i = 0; i < GUIStyle::kOffsetCount; ++i)
            if (name == kOffsetNames[i])
                offset = i;
        if (state >= 0)
        {
            if (!value.IsObject())
                return at + ": a state must be an object with \"background\" and \"textColor\"";
            GUIStyleState& target = style.m_States[state];
            for (const auto& field : value.GetObject())
            {
                const std::string key = field.name.GetString();
                if (key == "background")
                {
                    if (field.value.IsNull())
                        target.m_Background = PPtr<Object>();
                    else if (!field.value.IsString() || images.count(field.value.GetString()) == 0)
                        return at + ".background: must name an image of the source's \"images\", or be null";
                    else
                        target.m_Background = PPtr<Object>(images.at(field.value.GetString()));
                }
                else if (key == "textColor")
                {
                    uint8_t c[4];
                    if (!ReadBytes4(field.value, c))
                        return at + ".textColor: must be an RGBA colour of four bytes 0-255";
                    target.m_TextColor = ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
                }
                else
                    return at + "." + key + ": is not a member of a style state";
            }
            continue;
        }
        if (offset >= 0)
        {
            int32_t v[4];
            if (!ReadInts(value, v, 4, -1000, 1000))
                return at + ": must be [left, right, top, bottom], whole numbers";
            style.m_Offsets[offset] = RectOffset(v[0], v[1], v[2], v[3]);
            continue;
        }
        bool ok = true;
        if (name == "font")
        {
            if (value.IsNull())
                style.m_Font = PPtr<Object>();
            else if (!value.IsString() || fonts.count(value.GetString()) == 0)
                return at + ": must name a font of the default resources (\"Arial.ttf\"), or be null";
            else
                style.m_Font = PPtr<Object>(fonts.at(value.GetString()));
            continue;
        }
        if (name == "fontSize")
        {
            ok = value.IsInt() && value.GetInt() >= 0 && value.GetInt() <= 500;
            if (ok)
                style.m_FontSize = value.GetInt();
        }
        else if (name == "fontStyle")
            ok = ReadNamed(value, {"Normal", "Bold", "Italic", "BoldAndItalic"}, style.m_FontStyle);
        else if (name == "alignment")
            ok = ReadNamed(value,
                           {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                            "LowerLeft", "LowerCenter", "LowerRight"},
                           style.m_Alignment);
        else if (name == "clipping")
            ok = ReadNamed(value, {"Overflow", "Clip"}, style.m_Clipping);
        else if (name == "imagePosition")
            ok = ReadNamed(value, {"ImageLeft", "ImageAbove", "ImageOnly", "TextOnly"}, style.m_ImagePosition);
        else if (name == "wordWrap" || name == "richText" || name == "stretchWidth" || name == "stretchHeight")
        {
            ok = value.IsBool();
            bool& flag = name == "wordWrap"       ? style.m_WordWrap
                         : name == "richText"     ? style.m_RichText
                         : name == "stretchWidth" ? style.m_StretchWidth
                                                  : style.m_StretchHeight;
            if (ok)
                flag = value.GetBool();
        }
        else if (name == "fixedWidth" || name == "fixedHeight")
        {
            ok = value.IsNumber() && value.GetDouble() >= 0 && value.GetDouble() <= 10000;
            if (ok)
                (name == "fixedWidth" ? style.m_FixedWidth : style.m_FixedHeight) = value.GetFloat();
        }
        else if (name == "contentOffset")
        {
            float v[2];
            ok = ReadFloats(value, v, 2);
            if (ok)
                style.m_ContentOffset = Vector2f(v[0], v[1]);
        }
        else
            return at + ": is not a member of a style";
        if (!ok)
            return at + ": bad value";
    }
    return std::string();
}

// The row of the built-in resource list of a name and class; null when there is none.
const BuiltinResourceManager::Resource* FindRow(const char* name, const char* className)
{
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    if (manager == nullptr)
        return nullptr;
    for (const BuiltinResourceManager::Resource& row : manager->GetResources())
        if (std::strcmp(row.name, name) == 0 && row.type != nullptr && std::strcmp(row.type->className, className) == 0)
            return &row;
    return nullptr;
}

struct Made
{
    std::vector<Object*> objects;
    ~Made()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            Object::Destroy(*it);
    }
};

std::string BuildGameSkin(ContentBuild& build)
{
    const fs::path source = build.source / "art" / "builtin" / "GameSkin" / "skin.json";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return std::string();
    const std::string where = CutForMessage(source.string());
    std::string text;
    if (!ReadFile(source, text))
        return where + ": cannot be read";
    for (auto& [writer, name] : build.ownFiles)
        if (name == "quellin default resources")
            return AddGameSkin(text, where, fs::is_regular_file(build.source / "fonts" / "builtin" / "Arial.json", ec),
                               *writer);
    return std::string();
}
} // namespace

std::string AddGameSkin(const std::string& text, const std::string& where, bool builtinFont,
                        SerializedFileWriter& writer)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError());
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    for (const auto& member : document.GetObject())
        if (std::strcmp(member.name.GetString(), "images") != 0 && std::strcmp(member.name.GetString(), "styles") != 0)
            return where + ": " + member.name.GetString() + ": is not a member of a skin source";
    if (!document.HasMember("images") || !document["images"].IsObject())
        return where + ": images: missing: an object of image recipes by name";
    if (!document.HasMember("styles") || !document["styles"].IsObject())
        return where + ": styles: missing: an object of the skin's styles by name";

    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    if (manager == nullptr)
        return where + ": the built-in resource list is not ready";
    // The rows are the engine's fixed list; a manager emptied by an earlier clean-up (a test that
    // destroyed the loaded resources) lists them again.
    if (manager->GetResources().empty())
        manager->RegisterResources();
    // Every GameSkin texture row needs its recipe; every recipe needs its row.
    std::map<std::string, int64_t> rows;
    for (const BuiltinResourceManager::Resource& row : manager->GetResources())
        if (row.type != nullptr && std::strcmp(row.type->className, "Texture2D") == 0 &&
            std::strncmp(row.name, kImageFolder, std::strlen(kImageFolder)) == 0)
            rows[fs::path(row.name).stem().string()] = row.localIdentifier;
    const rapidjson::Value& recipes = document["images"];
    for (const auto& member : recipes.GetObject())
        if (rows.count(member.name.GetString()) == 0)
            return where + ": images." + member.name.GetString() +
                   ": the built-in resources have no GameSkin image of that name";
    for (const auto& [name, localID] : rows)
        if (!recipes.HasMember(name.c_str()))
            return where + ": images: no recipe for \"" + name + "\" (GameSkin/" + name + ".png)";
    const BuiltinResourceManager::Resource* skinRow = FindRow(kSkinRow, "CodeBehaviour");
    const BuiltinResourceManager::Resource* scriptRow = FindRow("GUISkin", "CodeScript");
    if (skinRow == nullptr || scriptRow == nullptr)
        return where + ": the built-in resource list has no row for the skin or its script";

    Made made;
    std::map<int32_t, int64_t> local;
    std::map<std::string, int32_t> images;
    std::vector<std::pair<Texture2D*, int64_t>> textures;
    for (const auto& [name, localID] : rows)
    {
        const std::string at = where + ": images." + name;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        if (std::string error = PaintRecipe(recipes[name.c_str()], at, width, height, pixels); !error.empty())
            return error;
        // Through the art maker, as an image file with its settings: no mips, bilinear.
        TextureArtSettings settings;
        settings.mipMaps = false;
        Texture2D* texture = nullptr;
        const std::string error = MakeArtTextureFromPixels(pixels, width, height, at, settings, texture);
        if (texture != nullptr)
            made.objects.push_back(texture);
        if (!error.empty())
            return error;
        texture->SetName(name.c_str());
        local[texture->GetInstanceID()] = localID;
        images[name] = texture->GetInstanceID();
        textures.emplace_back(texture, localID);
    }

    auto* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.objects.push_back(script);
    script->Init(EngineString(), "GUISkin", "QuellinEngine", "QuellinEngine.dll", false);
    script->SetName("GUISkin");
    script->RebindClass();
    if (script->GetScriptType() != kScriptTypeScriptableObject)
        return where + ": QuellinEngine.GUISkin is not a data-object script class in QuellinEngine.dll";
    auto* behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.objects.push_back(behaviour);
    behaviour->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
    if (!behaviour->HasInstance())
        return where + ": the GUISkin script could not be instantiated";
    behaviour->SetName("GameSkin");
    // The built-in font, which the builder stored in the same file when the content has it: a
    // style names it by its row and refers to it there.
    std::map<std::string, int32_t> fonts;
    if (builtinFont)
        for (const BuiltinResourceManager::Resource& row : manager->GetResources())
            if (row.type != nullptr && std::strcmp(row.type->className, "Font") == 0)
            {
                fonts[row.name] = row.instanceID;
                local[row.instanceID] = row.localIdentifier;
            }
    local[script->GetInstanceID()] = scriptRow->localIdentifier;
    local[behaviour->GetInstanceID()] = skinRow->localIdentifier;

    // Each style straight into the native record the script style wraps, which the behaviour's
    // stored form writes.
    auto* skin = reinterpret_cast<QuellinEngine::GUISkin*>(behaviour->GetInstance());
    const rapidjson::Value& styles = document["styles"];
    std::set<std::string> known(std::begin(kStyleNames), std::end(kStyleNames));
    for (const auto& member : styles.GetObject())
        if (known.count(member.name.GetString()) == 0)
            return where + ": styles." + member.name.GetString() + ": is not a style of a GUI skin";
    for (const char* name : kStyleNames)
    {
        if (!styles.HasMember(name))
            return where + ": styles: no style \"" + name + "\" (a skin gives all twenty)";
        scriptrt::Ref<QuellinEngine::GUIStyle> managed = skin->FindStyle(System::String::FromUTF8(name));
        if (managed.object() == nullptr)
            return where + ": styles." + name + ": the GUISkin class has no such style";
        auto* native = static_cast<GUIStyle*>(managed->GetNativePointer());
        if (std::string error = ReadStyle(styles[name], where + ": styles." + name, images, fonts, *native);
            !error.empty())
            return error;
    }

    // The game's skin has its twenty styles only: no custom ones (a new skin's one empty slot would
    // be stored as a default style named ""), and no font of its own, so the engine's default stays.
    skin->m_CustomStyles = QuellinEngine::GUISkin::StyleArray::New(0);
    skin->m_Font = scriptrt::Ref<QuellinEngine::Font>();

    if (std::string error = AddWithLocalReferences(*behaviour, skinRow->localIdentifier, local, writer); !error.empty())
        return where + ": " + error;
    writer.AddObject(*script, scriptRow->localIdentifier);
    for (const auto& [texture, localID] : textures)
        writer.AddObject(*texture, localID);
    return std::string();
}

std::string PaintSkinImage(const std::string& recipeJson, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint8_t>& pixels)
{
    rapidjson::Document document;
    document.Parse(recipeJson.data(), recipeJson.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError());
    return PaintRecipe(document, where, width, height, pixels);
}

ContentKind GameSkinSourceKind()
{
    return {"builtin-skin",
            "art/builtin/GameSkin/skin.json",
            "quellin default resources: the GUI skin \"GameSkin/GameSkin.guiskin\" (11000, a GUISkin data object), "
            "its 26 images painted from recipes (11001-11026) and the script \"GUISkin\" (12001)",
            "known shapes and members, colours of four bytes, every GameSkin image row has its recipe and no "
            "other; all twenty styles, known members, backgrounds naming the source's images",
            "the rows with their fields",
            {"builtin"},
            &BuildGameSkin};
}
