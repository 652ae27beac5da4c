#include "Tools/ContentBuilder/IconArt.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <rapidjson/document.h>

namespace
{
struct Shape
{
    enum Kind
    {
        kRect,
        kRoundRect,
        kCircle,
        kPolygon,
        kTicks
    } kind = kRect;
    float box[4] = {0, 0, 0, 0}; // rect corners, or circle/ticks centre and radii
    float radius = 0.0f;         // round rect corner, circle inner radius
    float width = 0.0f;          // ticks
    int32_t count = 0;           // ticks
    std::vector<float> points;   // polygon x, y pairs
    float color[4] = {1, 1, 1, 1};
};

struct Icon
{
    std::string name;
    float border = 0.0f;
    std::vector<Shape> shapes;
};

bool ReadFloats(const rapidjson::Value& value, float* out, size_t count)
{
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        if (!value[i].IsNumber() || !std::isfinite(value[i].GetDouble()))
            return false;
        out[i] = static_cast<float>(value[i].GetDouble());
    }
    return true;
}

bool IsPowerOfTwo(int64_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Whether the point lies inside the shape.
bool Covers(const Shape& s, float x, float y)
{
    switch (s.kind)
    {
        case Shape::kRect: return x >= s.box[0] && x <= s.box[2] && y >= s.box[1] && y <= s.box[3];
        case Shape::kRoundRect:
        {
            if (x < s.box[0] || x > s.box[2] || y < s.box[1] || y > s.box[3])
                return false;
            const float r = s.radius;
            const float cx = std::clamp(x, s.box[0] + r, s.box[2] - r);
            const float cy = std::clamp(y, s.box[1] + r, s.box[3] - r);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        }
        case Shape::kCircle:
        {
            const float d2 = (x - s.box[0]) * (x - s.box[0]) + (y - s.box[1]) * (y - s.box[1]);
            return d2 <= s.box[2] * s.box[2] && d2 >= s.radius * s.radius;
        }
        case Shape::kTicks:
        {
            const float dx = x - s.box[0], dy = y - s.box[1];
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < s.box[2] || d > s.box[3])
                return false;
            for (int32_t i = 0; i < s.count; ++i)
            {
                // Spoke i points up and turns clockwise.
                const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(s.count);
                const float ux = std::sin(angle), uy = std::cos(angle);
                if (dx * ux + dy * uy > 0.0f && std::fabs(dx * uy - dy * ux) <= s.width * 0.5f)
                    return true;
            }
            return false;
        }
        case Shape::kPolygon:
        {
            bool inside = false;
            const size_t n = s.points.size() / 2;
            for (size_t i = 0, j = n - 1; i < n; j = i++)
            {
                const float xi = s.points[2 * i], yi = s.points[2 * i + 1];
                const float xj = s.points[2 * j], yj = s.points[2 * j + 1];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            return inside;
        }
    }
    return false;
}

std::string ParseShape(const rapidjson::Value& item, const std::string& at, Shape& shape)
{
    if (!item.IsObject())
        return at + ": must be a shape object";
    int kinds = 0;
    for (auto it = item.MemberBegin(); it != item.MemberEnd(); ++it)
    {
        const std::string member = it->name.GetString();
        const rapidjson::Value& v = it->value;
        if (member == "rect" || member == "roundRect")
        {
            ++kinds;
            shape.kind = member == "rect" ? Shape::kRect : Shape::kRoundRect;
            if (!ReadFloats(v, shape.box, 4) || shape.box[0] > shape.box[2] || shape.box[1] > shape.box[3])
                return at + ": \"" + member + "\" must be [x0, y0, x1, y1] with x0 <= x1 and y0 <= y1";
        }
        else if (member == "circle")
        {
            ++kinds;
            shape.kind = Shape::kCircle;
            if (!ReadFloats(v, shape.box, 3) || shape.box[2] < 0.0f)
                return at + ": \"circle\" must be [cx, cy, r] with r >= 0";
        }
        else if (member == "ticks")
        {
            ++kinds;
            shape.kind = Shape::kTicks;
            if (!ReadFloats(v, shape.box, 4) || shape.box[2] > shape.box[3])
                return at + ": \"ticks\" must be [cx, cy, r0, r1] with r0 <= r1";
        }
        else if (member == "polygon")
        {
            ++kinds;
            shape.kind = Shape::kPolygon;
            if (!v.IsArray() || v.Size() < 3)
                return at + ": \"polygon\" must list at least three [x, y] points";
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            {
                float p[2];
                if (!ReadFloats(v[i], p, 2))
                    return at + ": \"polygon\" must list at least three [x, y] points";
                shape.points.push_back(p[0]);
                shape.points.push_back(p[1]);
            }
        }
        else if (member == "radius" || member == "inner" || member == "width")
        {
            if (!v.IsNumber() || v.GetDouble() < 0.0 || !std::isfinite(v.GetDouble()))
                return at + ": \"" + member + "\" must be a number from 0";
            (member == "width" ? shape.width : shape.radius) = static_cast<float>(v.GetDouble());
        }
        else if (member == "count")
        {
            if (!v.IsInt() || v.GetInt() < 1 || v.GetInt() > 360)
                return at + ": \"count\" must be a whole number from 1 to 360";
            shape.count = v.GetInt();
        }
        else if (member == "color")
        {
            if (!ReadFloats(v, shape.color, 4))
                return at + ": \"color\" must be [r, g, b, a] from 0 to 1";
            for (float& c : shape.color)
                c = std::clamp(c, 0.0f, 1.0f);
        }
        else
            return at + ": unknown member \"" + member + "\"";
    }
    if (kinds != 1)
        return at + ": needs exactly one of \"rect\", \"roundRect\", \"circle\", \"polygon\" or \"ticks\"";
    if (shape.kind == Shape::kTicks && (shape.count == 0 || shape.width <= 0.0f))
        return at + ": \"ticks\" needs \"count\" and a \"width\" above 0";
    if (shape.kind == Shape::kRoundRect)
        shape.radius =
            std::min(shape.radius, 0.5f * std::min(shape.box[2] - shape.box[0], shape.box[3] - shape.box[1]));
    return "";
}
} // namespace

bool IsIconAtlasMember(const std::string& member)
{
    return member == "paint" || member == "cell" || member == "columns" || member == "icons";
}

std::string PaintIconAtlas(const std::string& recipe, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint8_t>& pixels, std::vector<SpriteArtEntry>& sprites)
{
    rapidjson::Document document;
    document.Parse(recipe.c_str(), recipe.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": not a JSON object";
    int64_t cell = 64, columns = 8;
    if (document.HasMember("cell"))
    {
        const rapidjson::Value& v = document["cell"];
        if (!v.IsInt64() || !IsPowerOfTwo(v.GetInt64()) || v.GetInt64() < 8 || v.GetInt64() > 256)
            return where + ": \"cell\" must be a power of two from 8 to 256";
        cell = v.GetInt64();
    }
    if (document.HasMember("columns"))
    {
        const rapidjson::Value& v = document["columns"];
        if (!v.IsInt64() || v.GetInt64() < 1 || v.GetInt64() > 16)
            return where + ": \"columns\" must be a whole number from 1 to 16";
        columns = v.GetInt64();
    }
    if (!document.HasMember("icons") || !document["icons"].IsArray() || document["icons"].Empty())
        return where + ": \"icons\" must list the icons";
    const rapidjson::Value& list = document["icons"];
    std::vector<Icon> icons;
    std::set<std::string> names;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const rapidjson::Value& item = list[i];
        std::string at = where + ": icons[" + std::to_string(i) + "]";
        if (!item.IsObject() || !item.HasMember("name") || !item["name"].IsString() ||
            item["name"].GetStringLength() == 0)
            return at + ": needs a \"name\"";
        Icon icon;
        icon.name = item["name"].GetString();
        at += " (" + icon.name + ")";
        if (!names.insert(icon.name).second)
            return at + ": the name is used twice";
        for (auto it = item.MemberBegin(); it != item.MemberEnd(); ++it)
        {
            const std::string member = it->name.GetString();
            if (member == "name")
                continue;
            if (member == "border")
            {
                if (!it->value.IsNumber() || it->value.GetDouble() < 0.0 || it->value.GetDouble() * 2.0 >= double(cell))
                    return at + ": \"border\" must be a number of pixels from 0 to below half the cell";
                icon.border = static_cast<float>(it->value.GetDouble());
            }
            else if (member == "shapes")
            {
                if (!it->value.IsArray())
                    return at + ": \"shapes\" must be an array";
                for (rapidjson::SizeType s = 0; s < it->value.Size(); ++s)
                {
                    Shape shape;
                    std::string error = ParseShape(it->value[s], at + ": shapes[" + std::to_string(s) + "]", shape);
                    if (!error.empty())
                        return error;
                    icon.shapes.push_back(std::move(shape));
                }
            }
            else
                return at + ": unknown member \"" + member + "\"";
        }
        icons.push_back(std::move(icon));
    }
    const int64_t rows = (static_cast<int64_t>(icons.size()) + columns - 1) / columns;
    int64_t texHeight = 1;
    while (texHeight < rows * cell)
        texHeight *= 2;
    int64_t texWidth = 1;
    while (texWidth < columns * cell)
        texWidth *= 2;
    width = static_cast<int32_t>(texWidth);
    height = static_cast<int32_t>(texHeight);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    sprites.clear();
    constexpr int kSamples = 4;
    for (size_t index = 0; index < icons.size(); ++index)
    {
        const Icon& icon = icons[index];
        // Icons fill the atlas from its top-left cell along each row; rows are stored bottom first.
        const int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(index) % columns * cell);
        const int32_t y0 = static_cast<int32_t>(texHeight - (static_cast<int64_t>(index) / columns + 1) * cell);
        for (int32_t py = 0; py < cell; ++py)
            for (int32_t px = 0; px < cell; ++px)
            {
                // Premultiplied sums of the samples, each painted over the others in order.
                float sum[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                    {
                        const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                                        static_cast<float>(cell);
                        const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                                        static_cast<float>(cell);
                        float c[4] = {0, 0, 0, 0};
                        for (const Shape& shape : icon.shapes)
                            if (Covers(shape, x, y))
                            {
                                const float a = shape.color[3];
                                for (int k = 0; k < 3; ++k)
                                    c[k] = shape.color[k] * a + c[k] * (1.0f - a);
                                c[3] = a + c[3] * (1.0f - a);
                            }
                        for (int k = 0; k < 4; ++k)
                            sum[k] += c[k];
                    }
                uint8_t* p =
                    &pixels[(static_cast<size_t>(y0 + py) * static_cast<size_t>(width) + static_cast<size_t>(x0 + px)) *
                            4u];
                const float alpha = sum[3] / (kSamples * kSamples);
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(
                        std::lround(alpha > 0.0f ? std::clamp(sum[k] / sum[3], 0.0f, 1.0f) * 255.0f : 0.0f));
                p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
            }
        SpriteArtEntry entry;
        entry.name = icon.name;
        entry.settings.rect =
            Rectf(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(cell), static_cast<float>(cell));
        entry.settings.meshType = kSpriteMeshFullRect;
        entry.settings.border = Vector4f(icon.border, icon.border, icon.border, icon.border);
        sprites.push_back(entry);
    }
    return "";
}
