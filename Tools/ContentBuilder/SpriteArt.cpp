#include "Tools/ContentBuilder/SpriteArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>

#include "Runtime/Textures/Texture2D.h"

namespace
{
bool ReadFloats(const rapidjson::Value& value, float* out, size_t count)
{
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[rapidjson::SizeType(i)].IsNumber())
            return false;
        out[i] = float(value[rapidjson::SizeType(i)].GetDouble());
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}
} // namespace

std::string ParseSpriteArtList(const rapidjson::Value& list, const std::string& where, std::vector<SpriteArtEntry>& out)
{
    if (!list.IsArray())
        return where + ": \"sprites\" must be an array of sprite objects";
    std::set<std::string> names;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string at = where + ": sprites[" + std::to_string(i) + "]";
        const rapidjson::Value& item = list[i];
        if (!item.IsObject())
            return at + " must be an object";
        SpriteArtEntry entry;
        bool hasRect = false;
        for (auto member = item.MemberBegin(); member != item.MemberEnd(); ++member)
        {
            const std::string key = member->name.GetString();
            const rapidjson::Value& value = member->value;
            bool ok = false;
            float v[4] = {};
            if (key == "name")
            {
                ok = value.IsString() && value.GetStringLength() != 0 &&
                     std::string(value.GetString()).find_first_of("#/") == std::string::npos;
                if (ok)
                    entry.name = value.GetString();
            }
            else if (key == "rect")
            {
                ok = hasRect = ReadFloats(value, v, 4);
                entry.settings.rect = Rectf(v[0], v[1], v[2], v[3]);
            }
            else if (key == "pivot")
            {
                ok = ReadFloats(value, v, 2);
                entry.settings.pivot = Vector2f(v[0], v[1]);
            }
            else if (key == "border")
            {
                ok = ReadFloats(value, v, 4) && v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0;
                entry.settings.border = Vector4f(v[0], v[1], v[2], v[3]);
            }
            else if (key == "pixelsPerUnit")
            {
                ok = value.IsNumber();
                if (ok)
                    entry.settings.pixelsPerUnit = float(value.GetDouble());
            }
            else if (key == "meshType")
            {
                ok = value.IsString() &&
                     (std::string(value.GetString()) == "FullRect" || std::string(value.GetString()) == "Tight");
                if (ok)
                    entry.settings.meshType =
                        std::string(value.GetString()) == "FullRect" ? kSpriteMeshFullRect : kSpriteMeshTight;
            }
            else if (key == "extrude")
            {
                ok = value.IsInt() && value.GetInt() >= 0 && value.GetInt() <= 32;
                if (ok)
                    entry.settings.extrude = uint32_t(value.GetInt());
            }
            else
                return at + ": unknown sprite setting " + Quoted(key);
            if (!ok)
                return at + ": bad value for sprite setting " + Quoted(key);
        }
        if (entry.name.empty())
            return at + ": a sprite needs a \"name\" (without '#' or '/')";
        if (!hasRect)
            return at + ": the sprite " + Quoted(entry.name) + " needs a \"rect\"";
        if (!names.insert(entry.name).second)
            return at + ": the sprite " + Quoted(entry.name) + " is listed twice";
        out.push_back(entry);
    }
    return "";
}

std::string MakeArtSprites(Texture2D& texture, const std::vector<SpriteArtEntry>& entries, const std::string& where,
                           const std::string& prefix, std::vector<std::pair<std::string, Sprite*>>& out)
{
    // Tight meshes are traced from the pixels the builder still holds, readable or not.
    const bool readable = texture.IsReadable();
    texture.SetIsReadable(true);
    std::string error;
    for (const SpriteArtEntry& entry : entries)
    {
        const Rectf& r = entry.settings.rect;
        const std::string at = where + ": sprite " + Quoted(entry.name);
        if (!(r.width > 0) || !(r.height > 0) || r.x < 0 || r.y < 0 || r.x + r.width > float(texture.GetDataWidth()) ||
            r.y + r.height > float(texture.GetDataHeight()))
        {
            char text[160];
            std::snprintf(text, sizeof(text),
                          ": the rectangle (%g, %g, %g, %g) does not lie inside the %d x %d texture", r.x, r.y, r.width,
                          r.height, texture.GetDataWidth(), texture.GetDataHeight());
            error = at + text;
            break;
        }
        if (!(entry.settings.pixelsPerUnit > 0) || !std::isfinite(entry.settings.pixelsPerUnit))
        {
            char text[96];
            std::snprintf(text, sizeof(text), ": pixels per unit must be positive (%g)", entry.settings.pixelsPerUnit);
            error = at + text;
            break;
        }
        Sprite* sprite = CreateSprite(texture, entry.settings, entry.name.c_str());
        if (sprite == nullptr)
        {
            error = at + ": the sprite could not be made from the texture's pixels";
            break;
        }
        out.emplace_back(prefix + "#" + entry.name, sprite);
    }
    texture.SetIsReadable(readable);
    return error;
}

namespace
{
struct Piece
{
    size_t entry;
    int32_t x, y, width, height; // the visible pixels, in the sheet
};

// Lays the pieces out in rows in an atlas `side` wide; the height the rows need, or -1 when a
// piece is wider than the atlas.
int32_t LayRows(const std::vector<Piece>& pieces, const std::vector<size_t>& order, int32_t side, int32_t padding,
                std::vector<PackedSpritePlace>* places)
{
    int32_t x = padding, y = padding, rowHeight = 0;
    for (size_t index : order)
    {
        const Piece& piece = pieces[index];
        if (padding + piece.width + padding > side)
            return -1;
        if (x + piece.width + padding > side)
        {
            y += rowHeight + padding;
            x = padding;
            rowHeight = 0;
        }
        if (places != nullptr)
            (*places)[piece.entry].textureRect = Rectf(float(x), float(y), float(piece.width), float(piece.height));
        x += piece.width + padding;
        rowHeight = std::max(rowHeight, piece.height);
    }
    return y + rowHeight + padding;
}
} // namespace

std::string PackSpriteSheet(const std::vector<uint8_t>& sheet, int32_t width, int32_t height,
                            const std::vector<SpriteArtEntry>& entries, int32_t padding, const std::string& where,
                            std::vector<uint8_t>& atlas, int32_t& atlasWidth, int32_t& atlasHeight,
                            std::vector<PackedSpritePlace>& places)
{
    constexpr int32_t kLargestAtlas = 4096;
    if (entries.empty())
        return where + ": a sprite sheet lists its sprites under \"sprites\"";
    if (sheet.size() != size_t(width) * size_t(height) * 4)
        return where + ": the sheet's pixels do not match its size";
    std::vector<Piece> pieces;
    places.assign(entries.size(), PackedSpritePlace());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Rectf& r = entries[i].settings.rect;
        const std::string at = where + ": sprite " + Quoted(entries[i].name);
        if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
            r.height != std::floor(r.height) || !(r.width > 0) || !(r.height > 0) || r.x < 0 || r.y < 0 ||
            r.x + r.width > float(width) || r.y + r.height > float(height))
        {
            char text[160];
            std::snprintf(text, sizeof(text),
                          ": the rectangle (%g, %g, %g, %g) is not of whole pixels inside the %d x %d sheet", r.x, r.y,
                          r.width, r.height, width, height);
            return at + text;
        }
        const int32_t x0 = int32_t(r.x), y0 = int32_t(r.y), x1 = x0 + int32_t(r.width), y1 = y0 + int32_t(r.height);
        int32_t left = x1, right = x0 - 1, bottom = y1, top = y0 - 1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (sheet[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] != 0)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
        if (right < left)
            return at + ": the sprite has no visible pixel to pack";
        pieces.push_back(Piece{i, left, bottom, right - left + 1, top - bottom + 1});
        places[i].offset = Vector2f(float(left - x0), float(bottom - y0));
    }
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&pieces](size_t a, size_t b) {
        return pieces[a].height != pieces[b].height ? pieces[a].height > pieces[b].height
                                                    : pieces[a].width > pieces[b].width;
    });
    int64_t bestArea = -1;
    int32_t bestWidth = 0, bestHeight = 0;
    for (int32_t side = 1; side <= kLargestAtlas; side *= 2)
    {
        const int32_t needed = LayRows(pieces, order, side, padding, nullptr);
        if (needed < 0 || needed > kLargestAtlas)
            continue;
        int32_t rows = 1;
        while (rows < needed)
            rows *= 2;
        if (bestArea < 0 || int64_t(side) * rows < bestArea)
        {
            bestArea = int64_t(side) * rows;
            bestWidth = side;
            bestHeight = rows;
        }
    }
    if (bestArea < 0)
        return where + ": the sprites do not fit into one atlas of at most 4096 x 4096 pixels";
    LayRows(pieces, order, bestWidth, padding, &places);
    atlasWidth = bestWidth;
    atlasHeight = bestHeight;
    atlas.assign(size_t(bestWidth) * size_t(bestHeight) * 4, 0);
    for (const Piece& piece : pieces)
    {
        const Rectf& to = places[piece.entry].textureRect;
        for (int32_t row = 0; row < piece.height; ++row)
            std::memcpy(&atlas[((size_t(to.y) + size_t(row)) * size_t(bestWidth) + size_t(to.x)) * 4],
                        &sheet[((size_t(piece.y) + size_t(row)) * size_t(width) + size_t(piece.x)) * 4],
                        size_t(piece.width) * 4);
    }
    return "";
}

std::string MakePackedArtSprites(Texture2D& atlas, const std::vector<SpriteArtEntry>& entries,
                                 const std::vector<PackedSpritePlace>& places, const std::string& where,
                                 const std::string& prefix, std::vector<std::pair<std::string, Sprite*>>& out)
{
    if (places.size() != entries.size())
        return where + ": every packed sprite needs its place in the atlas";
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const SpriteArtEntry& entry = entries[i];
        const std::string at = where + ": sprite " + Quoted(entry.name);
        if (!(entry.settings.pixelsPerUnit > 0) || !std::isfinite(entry.settings.pixelsPerUnit))
        {
            char text[96];
            std::snprintf(text, sizeof(text), ": pixels per unit must be positive (%g)", entry.settings.pixelsPerUnit);
            return at + text;
        }
        Sprite* sprite =
            CreatePackedSprite(atlas, entry.settings, places[i].textureRect, places[i].offset, entry.name.c_str());
        if (sprite == nullptr)
            return at + ": the packed sprite could not be made";
        out.emplace_back(prefix + "#" + entry.name, sprite);
    }
    return "";
}
