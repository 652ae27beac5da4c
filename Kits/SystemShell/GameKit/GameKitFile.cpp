// The substitute's JSON file: reading with field-precise errors, writing back.
#include <cmath>
#include <cstring>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/JsonNumbers.h"
#include "Kits/SystemShell/Foundation/Utf8.h"
#include "Kits/SystemShell/GameKit/GameKit.h"

namespace plat::gk
{
namespace
{
using rapidjson::Value;

// Collects the first error as "<file>: <field>: <problem>".
struct Reader
{
    const std::string& fileName;
    const std::string& folder;
    std::string* error;
    bool failed = false;

    bool fail(const std::string& field, const std::string& problem)
    {
        if (!failed && error)
            *error = fileName + ": " + field + ": " + problem;
        failed = true;
        return false;
    }

    bool text(const Value& object, const char* key, const std::string& field, std::string& out, bool required)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return required ? fail(field + "." + key, "missing") : true;
        if (!it->value.IsString())
            return fail(field + "." + key, "must be a string");
        out.assign(it->value.GetString(), it->value.GetStringLength());
        // Escapes can still spell lone surrogates, which are no text.
        if (!IsValidUtf8(out))
            return fail(field + "." + key, "must be valid UTF-8 text");
        if (required && out.empty())
            return fail(field + "." + key, "must not be empty");
        return true;
    }

    bool flag(const Value& object, const char* key, const std::string& field, bool& out)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return true;
        if (!it->value.IsBool())
            return fail(field + "." + key, "must be true or false");
        out = it->value.GetBool();
        return true;
    }

    bool number(const Value& object, const char* key, const std::string& field, double& out)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return true;
        if (!it->value.IsNumber())
            return fail(field + "." + key, "must be a number");
        out = it->value.GetDouble();
        if (!std::isfinite(out))
            return fail(field + "." + key, "must be finite");
        return true;
    }

    bool integer(const Value& object, const char* key, const std::string& field, int64_t& out, int64_t low,
                 int64_t high)
    {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd())
            return true;
        if (!it->value.IsInt64())
            return fail(field + "." + key, "must be a whole number");
        out = it->value.GetInt64();
        if (out < low || out > high)
            return fail(field + "." + key, "out of range");
        return true;
    }

    // An image file beside the JSON file; it must exist.
    bool image(const Value& object, const char* key, const std::string& field, std::string& out)
    {
        std::string relative;
        if (!text(object, key, field, relative, false))
            return false;
        if (relative.empty())
            return true;
        out = relative[0] == '/' ? relative : AppendPath(folder, relative);
        if (!FileExists(out))
            return fail(field + "." + key, "file \"" + relative + "\" does not exist");
        return true;
    }

    const Value* array(const Value& root, const char* key)
    {
        auto it = root.FindMember(key);
        if (it == root.MemberEnd())
            return nullptr;
        if (!it->value.IsArray())
        {
            fail(key, "must be an array");
            return nullptr;
        }
        return &it->value;
    }

    bool object(const Value& value, const std::string& field)
    {
        return value.IsObject() ? true : fail(field, "must be an object");
    }

    bool unique(std::set<std::string>& seen, const std::string& id, const std::string& field)
    {
        return seen.insert(id).second ? true : fail(field, "duplicate id \"" + id + "\"");
    }
};

std::string indexed(const char* key, size_t i)
{
    return std::string(key) + "[" + std::to_string(i) + "]";
}

bool ReadPlayer(Reader& r, const Value& v, const std::string& field, Player& out)
{
    bool ok = r.object(v, field) && r.text(v, "playerID", field, out.playerID, true) &&
              r.text(v, "alias", field, out.alias, false) && r.flag(v, "friend", field, out.isFriend) &&
              r.image(v, "photo", field, out.photoPath);
    return ok;
}

std::string Relative(const std::string& path, const std::string& folder)
{
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return path;
}
} // namespace

bool ReadGameCenterFile(std::string_view text, const std::string& fileName, const std::string& folder,
                        FileContents& out, std::string* error)
{
    out = FileContents();
    Reader r{fileName, folder, error};
    rapidjson::Document doc;
    const rapidjson::ParseResult parsed =
        ParseJsonWithExactNumbers<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseValidateEncodingFlag>(doc, text);
    if (parsed.IsError())
        return r.fail("(document)", std::string("not JSON: ") + rapidjson::GetParseError_En(parsed.Code()) +
                                        " at offset " + std::to_string(parsed.Offset()));
    if (!doc.IsObject())
        return r.fail("(document)", "must be an object");

    auto local = doc.FindMember("localPlayer");
    if (local == doc.MemberEnd())
        return r.fail("localPlayer", "missing");
    const Value& lp = local->value;
    if (!r.object(lp, "localPlayer") || !r.text(lp, "playerID", "localPlayer", out.localPlayer.player.playerID, true) ||
        !r.text(lp, "alias", "localPlayer", out.localPlayer.player.alias, false) ||
        !r.flag(lp, "underage", "localPlayer", out.localPlayer.underage) ||
        !r.image(lp, "photo", "localPlayer", out.localPlayer.player.photoPath) ||
        !r.flag(lp, "authenticated", "localPlayer", out.localPlayer.signInSucceeds) ||
        !r.text(lp, "error", "localPlayer", out.localPlayer.signInError, false))
        return false;

    std::set<std::string> ids{out.localPlayer.player.playerID};
    if (const Value* players = r.array(doc, "players"))
    {
        for (rapidjson::SizeType i = 0; i < players->Size(); ++i)
        {
            const std::string field = indexed("players", i);
            Player player;
            if (!ReadPlayer(r, (*players)[i], field, player) || !r.unique(ids, player.playerID, field + ".playerID"))
                return false;
            out.players.push_back(std::move(player));
        }
    }
    if (r.failed)
        return false;

    std::set<std::string> descriptionIds;
    if (const Value* list = r.array(doc, "achievementDescriptions"))
    {
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
        {
            const std::string field = indexed("achievementDescriptions", i);
            const Value& v = (*list)[i];
            AchievementDescription d;
            int64_t points = 0;
            if (!r.object(v, field) || !r.text(v, "identifier", field, d.identifier, true) ||
                !r.unique(descriptionIds, d.identifier, field + ".identifier") ||
                !r.text(v, "title", field, d.title, false) ||
                !r.text(v, "achievedDescription", field, d.achievedDescription, false) ||
                !r.text(v, "unachievedDescription", field, d.unachievedDescription, false) ||
                !r.flag(v, "hidden", field, d.hidden) || !r.integer(v, "maximumPoints", field, points, 0, 100000) ||
                !r.image(v, "image", field, d.imagePath))
                return false;
            d.maximumPoints = static_cast<int32_t>(points);
            out.descriptions.push_back(std::move(d));
        }
    }
    if (r.failed)
        return false;

    std::set<std::string> achievementIds;
    if (const Value* list = r.array(doc, "achievements"))
    {
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
        {
            const std::string field = indexed("achievements", i);
            const Value& v = (*list)[i];
            Achievement a;
            if (!r.object(v, field) || !r.text(v, "identifier", field, a.identifier, true) ||
                !r.unique(achievementIds, a.identifier, field + ".identifier") ||
                !r.number(v, "percentComplete", field, a.percentComplete) || !r.flag(v, "hidden", field, a.hidden) ||
                !r.number(v, "lastReportedDate", field, a.lastReportedDate))
                return false;
            if (a.percentComplete < 0.0 || a.percentComplete > 100.0)
                return r.fail(field + ".percentComplete", "must be between 0 and 100");
            out.achievements.push_back(std::move(a));
        }
    }
    if (r.failed)
        return false;

    std::set<std::string> boardIds;
    if (const Value* list = r.array(doc, "leaderboards"))
    {
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
        {
            const std::string field = indexed("leaderboards", i);
            const Value& v = (*list)[i];
            FileContents::Board board;
            if (!r.object(v, field) || !r.text(v, "identifier", field, board.identifier, true) ||
                !r.unique(boardIds, board.identifier, field + ".identifier") ||
                !r.text(v, "title", field, board.title, false))
                return false;
            auto scores = v.FindMember("scores");
            if (scores != v.MemberEnd())
            {
                if (!scores->value.IsArray())
                    return r.fail(field + ".scores", "must be an array");
                std::set<std::string> scorers;
                for (rapidjson::SizeType j = 0; j < scores->value.Size(); ++j)
                {
                    const std::string sfield = field + "." + indexed("scores", j);
                    const Value& sv = scores->value[j];
                    Score s;
                    s.leaderboardIdentifier = board.identifier;
                    if (!r.object(sv, sfield) || !r.text(sv, "playerID", sfield, s.playerID, true) ||
                        !r.unique(scorers, s.playerID, sfield + ".playerID") ||
                        !r.integer(sv, "value", sfield, s.value, INT64_MIN, INT64_MAX) ||
                        !r.number(sv, "date", sfield, s.date) ||
                        !r.text(sv, "formattedValue", sfield, s.formattedValue, false))
                        return false;
                    if (s.formattedValue.empty())
                        s.formattedValue = std::to_string(s.value);
                    board.scores.push_back(std::move(s));
                }
            }
            out.leaderboards.push_back(std::move(board));
        }
    }
    return !r.failed;
}

std::string WriteGameCenterFile(const FileContents& contents, const std::string& folder)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    auto str = [&](const char* key, const std::string& value) {
        w.Key(key);
        w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    auto image = [&](const char* key, const std::string& path) {
        if (!path.empty())
            str(key, Relative(path, folder));
    };
    w.StartObject();
    w.Key("localPlayer");
    w.StartObject();
    const LocalPlayer& lp = contents.localPlayer;
    str("playerID", lp.player.playerID);
    str("alias", lp.player.alias);
    w.Key("underage");
    w.Bool(lp.underage);
    image("photo", lp.player.photoPath);
    w.Key("authenticated");
    w.Bool(lp.signInSucceeds);
    if (!lp.signInError.empty())
        str("error", lp.signInError);
    w.EndObject();

    w.Key("players");
    w.StartArray();
    for (const Player& p : contents.players)
    {
        w.StartObject();
        str("playerID", p.playerID);
        str("alias", p.alias);
        w.Key("friend");
        w.Bool(p.isFriend);
        image("photo", p.photoPath);
        w.EndObject();
    }
    w.EndArray();

    w.Key("achievementDescriptions");
    w.StartArray();
    for (const AchievementDescription& d : contents.descriptions)
    {
        w.StartObject();
        str("identifier", d.identifier);
        str("title", d.title);
        str("achievedDescription", d.achievedDescription);
        str("unachievedDescription", d.unachievedDescription);
        w.Key("hidden");
        w.Bool(d.hidden);
        w.Key("maximumPoints");
        w.Int(d.maximumPoints);
        image("image", d.imagePath);
        w.EndObject();
    }
    w.EndArray();

    // Reals are finite (the reader refuses others, reports clamp), so the writer never stops.
    w.Key("achievements");
    w.StartArray();
    for (const Achievement& a : contents.achievements)
    {
        w.StartObject();
        str("identifier", a.identifier);
        w.Key("percentComplete");
        w.Double(a.percentComplete);
        w.Key("hidden");
        w.Bool(a.hidden);
        w.Key("lastReportedDate");
        w.Double(a.lastReportedDate);
        w.EndObject();
    }
    w.EndArray();

    w.Key("leaderboards");
    w.StartArray();
    for (const FileContents::Board& b : contents.leaderboards)
    {
        w.StartObject();
        str("identifier", b.identifier);
        str("title", b.title);
        w.Key("scores");
        w.StartArray();
        for (const Score& s : b.scores)
        {
            w.StartObject();
            str("playerID", s.playerID);
            w.Key("value");
            w.Int64(s.value);
            w.Key("date");
            w.Double(s.date);
            str("formattedValue", s.formattedValue);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool ReadPngSize(const std::vector<uint8_t>& png, int32_t& width, int32_t& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](size_t at) {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) |
               uint32_t(png[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}
} // namespace plat::gk
