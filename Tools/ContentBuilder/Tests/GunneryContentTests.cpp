// The gunnery's content as the builder writes it: every weapon prefab is a turret that names the
// pooled shell and the muzzle flash; the shell carries a kinematic body, a trigger sphere, the
// tunneling guard and its four effects; the effects return to their pool by themselves. Read
// back through the builder's dump.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dump's block of the object whose listing holds `line` (from its "object" header to the next).
std::string BlockWith(const std::string& dump, const std::string& line)
{
    const size_t at = dump.find(line);
    if (at == std::string::npos)
        return {};
    const size_t begin = dump.rfind("  object ", at);
    const size_t end = dump.find("  object ", at);
    return dump.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The path id in the header of a block ("  object 123: ...").
std::string PathId(const std::string& block)
{
    std::smatch m;
    return std::regex_search(block, m, std::regex("object (-?[0-9]+):")) ? m[1].str() : std::string();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

TEST(GunneryContent, TheWeaponsAreTurretsFiringThePooledShell)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-gunnery-content-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string build = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + QUELLIN_CONTENT_SOURCES +
                              "\" \"" + (folder / "Data").string() + "\" > \"" + (folder / "build.log").string() +
                              "\" 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << ReadAll(folder / "build.log");
    const std::string list = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" --dump \"" + (folder / "Data").string() +
                             "\" > \"" + (folder / "dump.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(list.c_str()), 0);
    const std::string dump = ReadAll(folder / "dump.txt");
    fs::remove_all(folder);

    // The shell: a game object on the shells' layer with six components (its whistle one).
    const std::string shell = BlockWith(dump, "m_Name = \"Shell\"\n    m_Tag");
    ASSERT_FALSE(shell.empty());
    EXPECT_NE(shell.find("m_Component = (6 elements)"), std::string::npos) << shell;
    EXPECT_NE(shell.find("m_Layer = 13"), std::string::npos);
    const std::string shellId = PathId(shell);
    ASSERT_FALSE(shellId.empty());
    const std::string shellRef = "{\"m_FileID\": 0, \"m_PathID\": " + shellId + "}";
    // Its body is kinematic and its sphere a trigger.
    const std::string body = BlockWith(dump, "m_GameObject = " + shellRef + "\n    m_Mass");
    EXPECT_NE(body.find("m_IsKinematic = true"), std::string::npos) << body;
    std::string sphere;
    for (size_t at = dump.find(": SphereCollider"); at != std::string::npos; at = dump.find(": SphereCollider", at + 1))
    {
        const std::string block = BlockWith(dump, dump.substr(at, dump.find('\n', at) - at));
        if (block.find(shellRef) != std::string::npos)
            sphere = block;
    }
    EXPECT_NE(sphere.find("m_IsTrigger = true"), std::string::npos) << sphere;

    // Fifteen weapons name the shell and the flash; none is a bare weapon base any more.
    EXPECT_EQ(Count(dump, "shellPrefab = " + shellRef), 15u);
    EXPECT_EQ(Count(dump, "muzzleFlashPrefab = {\"m_FileID\": 0, \"m_PathID\": 0}"), 0u);
    EXPECT_GE(Count(dump, "muzzleFlashPrefab = "), 15u);

    // The shell's four effects and the flash are built, each returning to its pool once its
    // particles are dead.
    for (const char* effect : {"Hit", "NearMiss", "ObstacleHit", "Splash", "Flash"})
        EXPECT_NE(dump.find(std::string("m_Name = \"") + effect + "\"\n    m_Tag"), std::string::npos) << effect;
    for (const char* script : {"Turret", "Shell", "TunnelingGuard", "ParticleAutoRelease"})
        EXPECT_NE(dump.find(std::string("m_ClassName = \"") + script + "\""), std::string::npos) << script;
    for (const char* field : {"directHitEffect = {", "nearMissEffect = {", "obstacleHitEffect = {", "splashEffect = {"})
        EXPECT_EQ(Count(dump, field), 1u) << field;
    // The flash comes in three calibres, each heard as its own salvo: with the shell's four effects
    // and the pooled explosion, plane explosion and flak burst, ten effects go back to their pool.
    EXPECT_EQ(Count(dump, "    returnToPool = 1\n"), 10u);
    EXPECT_EQ(Count(dump, "    onlyDeactivate = 1\n"), 10u);
    for (const char* group : {"SalvoLight", "SalvoMedium", "SalvoHeavy", "ShellWhistle", "Splash", "Hit"})
        EXPECT_EQ(Count(dump, std::string("group = \"") + group + "\""), 1u) << group;
}
