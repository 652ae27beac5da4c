#pragma once
// BuiltBundleTest: a test that runs the player on the project's data. `root` is a temporary folder
// of this process, named after the test, for its containers and outputs; `bundle()` is the bundle
// folder the player runs on, whose Data is the project's data shared by the run's tests
// (ProjectBundle.h), read-only. TearDown removes `root` unless the test failed, so that a failure's
// outputs stay for a look. The program names the fixture (quellin_tests ... FIXTURES project_bundle,
// project_bundle_vr for a VR build) and defines QUELLIN_CONTENT_BUILDER and QUELLIN_CONTENT_SOURCES.
//
//     class MenuWalk : public BuiltBundleTest
//     {
//     protected:
//         MenuWalk() : BuiltBundleTest("menu-walk") {}
//     };
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Support/ProjectBundle.h"

class BuiltBundleTest : public ::testing::Test
{
protected:
    // With `vrBuild` the data are those of a VR build: Content/ with build settings that name the
    // test headset first.
    explicit BuiltBundleTest(std::string name, bool vrBuild = false) : m_Name(std::move(name)), m_VrBuild(vrBuild) {}

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("quellin-" + m_Name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        ASSERT_EQ(ProvideProjectData(bundle() / "Data", m_VrBuild ? ProjectBundleForm::Vr : ProjectBundleForm::Game),
                  "");
    }
    void TearDown() override
    {
        if (!HasFailure())
            std::filesystem::remove_all(root);
    }

    // The bundle folder the player runs on (-bundle): the test's own, its Data the shared data.
    std::filesystem::path bundle() const { return root / "bundle"; }

    // The arguments of `program` (the player) headless on the virtual clock on the built bundle,
    // with its container, at `screen` (WIDTHxHEIGHT@SCALE); a run appends its own.
    std::vector<std::string> HeadlessArguments(const char* program, const std::filesystem::path& container,
                                               const std::string& screen) const
    {
        return {program,     "-bundle", bundle().string(), "-container", container.string(),
                "-headless", "-clock",  "virtual",         "-screen",    screen};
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
