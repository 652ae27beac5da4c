#include "Tools/ContentBuilder/SpriteArt.h"

#include <cmath>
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
