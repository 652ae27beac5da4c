// The project's shared data (ProjectBundle.h) on a stand-in builder: a shell script that writes a
// few files from its sources, and fails half-way when the sources hold a file named "fail".
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;

namespace
{
// As the real one, it refuses a scene list whose scenes are missing.
constexpr const char* kStandInBuilder = R"(#!/bin/sh
if [ -f "$1/fail" ]; then mkdir -p "$2"; echo half > "$2/half"; echo "stand-in: failing as asked" >&2; exit 3; fi
if grep -q '"Assets/Scenes/' "$1/engine/BuildSettings.json" && [ ! -d "$1/scenes" ]; then
  echo "stand-in: the listed scenes are missing" >&2; exit 4
fi
mkdir -p "$2/levels" || exit 1
cp "$1/engine/BuildSettings.json" "$2/settings" || exit 1
cat "$1/engine/BuildSettings.json" "$1"/tables/*.csv > "$2/globalgamemanagers" 2>/dev/null
echo level > "$2/levels/level0"
if [ -d "$1/movies" ]; then
  mkdir -p "$2/Raw"
  for m in "$1"/movies/*.json; do cp "$m" "$2/Raw/$(basename "$m" .json).qmov"; done
fi
)";

class SharedProjectBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-project-bundle-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Remove(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "quellin-content") << kStandInBuilder;
        fs::permissions(folder / "quellin-content", fs::perms::owner_exec, fs::perm_options::add);
        source = {folder / "quellin-content", WriteSources(folder / "Content"), folder / "test-bundle",
                  ProjectBundleForm::Game};
    }

    static fs::path WriteSources(const fs::path& content)
    {
        for (const char* part : {"engine", "tables", "scenes", "contract", "lists"})
            fs::create_directories(content / part);
        std::ofstream(content / "engine" / "BuildSettings.json")
            << "{\n    \"scenes\": [\"Assets/Scenes/Boot.quellin\"],\n    \"usesOnMouseEvents\": false\n}\n";
        std::ofstream(content / "scenes" / "Boot.json") << "{}";
        std::ofstream(content / "tables" / "ships.csv") << "frigate\n";
        std::ofstream(content / "tables" / "ports.csv") << "north\n";
        return content;
    }

    // What the stand-in writes as its globalgamemanagers from the sources as they are.
    static std::string StandInManagers(const fs::path& content)
    {
        return ReadWholeFile(content / "engine" / "BuildSettings.json") +
               ReadWholeFile(content / "tables" / "ports.csv") + ReadWholeFile(content / "tables" / "ships.csv");
    }
    void TearDown() override { Remove(folder); }

    // The shared bundle is read-only: its folders take their write bits back first.
    static void Remove(const fs::path& path)
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path, error);
    }

    // Moves a file's modification time, as an edit would.
    static void Touch(const fs::path& path)
    {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(3));
    }

    static bool Writable(const fs::path& path)
    {
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        return (fs::symlink_status(path).permissions() & write) != fs::perms::none;
    }

    fs::path folder;
    ProjectBundleSource source;
};

TEST_F(SharedProjectBundle, ABuildIsPutInPlaceReadOnlyWithItsStampAndServesWhileTheSourcesStay)
{
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    EXPECT_EQ(ReadWholeFile(source.shared / "Data" / "levels" / "level0"), "level\n");
    EXPECT_FALSE(fs::exists(folder / "test-bundle.building"));
    for (const fs::path& path : {source.shared, source.shared / "stamp", source.shared / "Data",
                                 source.shared / "Data" / "levels", source.shared / "Data" / "globalgamemanagers"})
        EXPECT_FALSE(Writable(path)) << path;
    EXPECT_EQ(SharedProjectBundleStale(source), "");
    EXPECT_EQ(SharedProjectBundleChanges(source), "");

    // A test's data link to it; a second build replaces it whole.
    ASSERT_EQ(LinkProjectData(source, folder / "test" / "bundle" / "Data"), "");
    EXPECT_TRUE(fs::is_symlink(folder / "test" / "bundle" / "Data"));
    EXPECT_EQ(fs::read_symlink(folder / "test" / "bundle" / "Data"), source.shared / "Data");
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    EXPECT_EQ(SharedProjectBundleChanges(source), "");
    EXPECT_FALSE(fs::exists(folder / "test-bundle.previous"));
}

TEST_F(SharedProjectBundle, AFailedBuildLeavesNoBundleNeitherHalfNorThePreviousOne)
{
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    std::ofstream(source.sources / "fail") << "";
    const std::string failure = BuildSharedProjectBundle(source);
    EXPECT_NE(failure.find("failed with status 3"), std::string::npos) << failure;
    EXPECT_NE(failure.find("stand-in: failing as asked"), std::string::npos) << failure;
    EXPECT_FALSE(fs::exists(source.shared));
    EXPECT_FALSE(fs::exists(folder / "test-bundle.building"));
    EXPECT_FALSE(fs::exists(folder / "test-bundle.previous"));
    const std::string stale = SharedProjectBundleStale(source);
    EXPECT_NE(stale.find("holds no built bundle"), std::string::npos) << stale;
    EXPECT_NE(stale.find("ctest -R ProjectBundle.Build"), std::string::npos) << stale;
}

// A shared bundle older than the sources or the builder serves no test: the test builds its own.
TEST_F(SharedProjectBundle, ChangedSourcesOrANewBuilderMakeItStaleAndTheTestBuildsItsOwn)
{
    struct Change
    {
        const char* name;
        void (*apply)(const ProjectBundleSource& source);
    };
    const Change changes[] = {
        {"a source edited",
         [](const ProjectBundleSource& s) {
             std::ofstream(s.sources / "tables" / "ships.csv") << "corvette\n";
             Touch(s.sources / "tables" / "ships.csv");
         }},
        {"a source touched", [](const ProjectBundleSource& s) { Touch(s.sources / "tables" / "ships.csv"); }},
        {"a source added", [](const ProjectBundleSource& s) { std::ofstream(s.sources / "tables" / "crews.csv"); }},
        {"a source removed", [](const ProjectBundleSource& s) { fs::remove(s.sources / "tables" / "ports.csv"); }},
        {"the builder built again", [](const ProjectBundleSource& s) { Touch(s.builder); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        source.sources = WriteSources(folder / change.name / "Content");
        source.shared = folder / change.name / "test-bundle";
        ASSERT_EQ(BuildSharedProjectBundle(source), "");
        ASSERT_EQ(SharedProjectBundleStale(source), "");
        change.apply(source);
        const std::string stale = SharedProjectBundleStale(source);
        EXPECT_NE(stale.find("was built from other sources or by another builder"), std::string::npos) << stale;

        const fs::path data = folder / change.name / "test" / "bundle" / "Data";
        ASSERT_EQ(LinkProjectData(source, data), "");
        EXPECT_FALSE(fs::is_symlink(data));
        EXPECT_EQ(ReadWholeFile(data / "globalgamemanagers"), StandInManagers(source.sources));
    }
}

// Every kind of write into the shared data is named by the clean-up's check, which is what fails
// a run whose programs run as root (the missing write bits stop only other users).
TEST_F(SharedProjectBundle, EveryChangeToTheDataIsNamed)
{
    struct Change
    {
        const char* name;
        void (*apply)(const fs::path& data);
        const char* named;
    };
    const Change changes[] = {
        {"bytes written",
         [](const fs::path& data) {
             fs::permissions(data / "globalgamemanagers", fs::perms::owner_write, fs::perm_options::add);
             std::ofstream(data / "globalgamemanagers", std::ios::app) << "x";
             fs::permissions(data / "globalgamemanagers", fs::perms::owner_write, fs::perm_options::remove);
         },
         "changed: globalgamemanagers"},
        {"a file added",
         [](const fs::path& data) {
             fs::permissions(data / "levels", fs::perms::owner_write, fs::perm_options::add);
             std::ofstream(data / "levels" / "cache.bin") << "x";
         },
         "added: levels/cache.bin"},
        {"a file removed",
         [](const fs::path& data) {
             fs::permissions(data / "levels", fs::perms::owner_write, fs::perm_options::add);
             fs::remove(data / "levels" / "level0");
         },
         "gone: levels/level0"},
        {"a file replaced by another of the same bytes",
         [](const fs::path& data) {
             fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
             fs::copy_file(data / "settings", data / "settings.new");
             fs::rename(data / "settings.new", data / "settings");
         },
         "changed: settings"},
        {"a mode changed",
         [](const fs::path& data) {
             fs::permissions(data / "settings", fs::perms::owner_write, fs::perm_options::add);
         },
         "changed: settings"},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        ASSERT_EQ(BuildSharedProjectBundle(source), "");
        change.apply(source.shared / "Data");
        const std::string changes = SharedProjectBundleChanges(source);
        EXPECT_NE(changes.find(std::string("  ") + change.named + "\n"), std::string::npos) << changes;
        EXPECT_NE(changes.find("to be read only"), std::string::npos) << changes;
    }
}

TEST_F(SharedProjectBundle, ACopyIsTheTestsOwnAndWritable)
{
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    const fs::path data = folder / "test" / "bundle" / "Data";
    ASSERT_EQ(CopyProjectData(source, data), "");
    EXPECT_FALSE(fs::is_symlink(data));
    EXPECT_TRUE(Writable(data / "levels"));
    EXPECT_TRUE(Writable(data / "levels" / "level0"));
    std::ofstream(data / "levels" / "level0") << "damaged";
    fs::remove(data / "globalgamemanagers");
    EXPECT_EQ(SharedProjectBundleChanges(source), "");
}

// The VR form builds a copy of the sources whose build settings name the test headset first.
TEST_F(SharedProjectBundle, TheVrFormsSettingsNameTheTestHeadsetFirst)
{
    source.form = ProjectBundleForm::Vr;
    source.shared = folder / "test-bundle-vr";
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    const std::string settings = ReadWholeFile(source.shared / "Data" / "settings");
    EXPECT_NE(settings.find("\"enabledVRDevices\": [\"TestHeadset\", \"None\"],\n    \"usesOnMouseEvents\""),
              std::string::npos)
        << settings;
    EXPECT_EQ(ReadWholeFile(source.sources / "engine" / "BuildSettings.json").find("enabledVRDevices"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(source.shared / "content-vr"));
    // The game form's stamp does not serve the VR form, nor the reverse.
    ProjectBundleSource game = source;
    game.form = ProjectBundleForm::Game;
    EXPECT_NE(SharedProjectBundleStale(game), "");
    EXPECT_EQ(SharedProjectBundleStale(source), "");
}

TEST_F(SharedProjectBundle, AProgramWithoutTheFixtureIsToldToNameIt)
{
    source.shared.clear();
    source.form = ProjectBundleForm::Vr;
    const std::string problem = LinkProjectData(source, folder / "test" / "bundle" / "Data");
    EXPECT_NE(problem.find("FIXTURES project_bundle_vr"), std::string::npos) << problem;
}

// A movie's file added to a copy: built with the engine-wide sources and no scene, only what the
// copy lacks is copied in.
TEST_F(SharedProjectBundle, BuiltFilesAddOnlyWhatTheDataLacks)
{
    ASSERT_EQ(BuildSharedProjectBundle(source), "");
    const fs::path data = folder / "test" / "bundle" / "Data";
    ASSERT_EQ(CopyProjectData(source, data), "");
    const std::string before = ReadWholeFile(data / "settings");
    fs::create_directories(folder / "movie" / "movies");
    std::ofstream(folder / "movie" / "movies" / "intro.json") << "{\"seconds\": 2}";
    ASSERT_EQ(AddBuiltFiles(source, folder / "movie", data, folder / "scratch"), "");
    EXPECT_EQ(ReadWholeFile(data / "Raw" / "intro.qmov"), "{\"seconds\": 2}");
    EXPECT_EQ(ReadWholeFile(data / "settings"), before);
    EXPECT_FALSE(fs::exists(folder / "scratch"));
    // Built again, nothing is new.
    const std::string again = AddBuiltFiles(source, folder / "movie", data, folder / "scratch");
    EXPECT_NE(again.find("wrote no file that"), std::string::npos) << again;
}
} // namespace
