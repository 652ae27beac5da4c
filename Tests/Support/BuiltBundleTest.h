#pragma once
// BuiltBundleTest: a test that runs the player on the project's data. SetUp writes Content/ into
// `root`/bundle/Data with the content builder (`root` is a temporary folder of this process,
// named after the test); TearDown removes the folder unless the test failed, so that a failure's
// outputs stay for a look. The program defines QUELLIN_CONTENT_BUILDER and QUELLIN_CONTENT_SOURCES.
//
//     class MenuWalk : public BuiltBundleTest
//     {
//     protected:
//         MenuWalk() : BuiltBundleTest("menu-walk") {}
//     };
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class BuiltBundleTest : public ::testing::Test
{
protected:
    // With `vrBuild` the data are built as a VR build: a copy of Content/ whose build settings
    // name the test headset first.
    explicit BuiltBundleTest(std::string name, bool vrBuild = false) : m_Name(std::move(name)), m_VrBuild(vrBuild) {}

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("quellin-" + m_Name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "bundle");
        std::string sources = QUELLIN_CONTENT_SOURCES;
        if (m_VrBuild)
        {
            sources = (root / "content").string();
            std::filesystem::copy(QUELLIN_CONTENT_SOURCES, sources, std::filesystem::copy_options::recursive);
            const std::filesystem::path settings = root / "content" / "engine" / "BuildSettings.json";
            std::ifstream in(settings, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t at = text.find("\"usesOnMouseEvents\"");
            ASSERT_NE(at, std::string::npos) << text;
            text.insert(at, "\"enabledVRDevices\": [\"TestHeadset\", \"None\"],\n    ");
            std::ofstream(settings, std::ios::binary) << text;
        }
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " " + sources + " " +
                                    (root / "bundle" / "Data").string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the content builder failed";
    }
    void TearDown() override
    {
        if (!HasFailure())
            std::filesystem::remove_all(root);
    }

    // The arguments of `program` (the player) headless on the virtual clock on the built bundle,
    // with its container, at `screen` (WIDTHxHEIGHT@SCALE); a run appends its own.
    std::vector<std::string> HeadlessArguments(const char* program, const std::filesystem::path& container,
                                               const std::string& screen) const
    {
        return {program,      "-bundle",          (root / "bundle").string(),
                "-container", container.string(), "-headless",
                "-clock",     "virtual",          "-screen",
                screen};
    }
    // The same for a walk, touched by its input script (480 x 270 unless it says otherwise).
    std::vector<std::string> HeadlessWalkArguments(const char* program, const std::filesystem::path& container,
                                                   const std::filesystem::path& inputScript,
                                                   const std::string& screen = "480x270@1") const
    {
        std::vector<std::string> arguments = HeadlessArguments(program, container, screen);
        arguments.insert(arguments.end(), {"-input-script", inputScript.string()});
        return arguments;
    }

    std::filesystem::path root;

private:
    std::string m_Name;
    bool m_VrBuild;
};
