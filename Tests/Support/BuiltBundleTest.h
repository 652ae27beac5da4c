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
#include <string>
#include <vector>

class BuiltBundleTest : public ::testing::Test
{
protected:
    explicit BuiltBundleTest(std::string name) : m_Name(std::move(name)) {}

    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("quellin-" + m_Name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "bundle");
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " " + QUELLIN_CONTENT_SOURCES + " " +
                                    (root / "bundle" / "Data").string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the content builder failed";
    }
    void TearDown() override
    {
        if (!HasFailure())
            std::filesystem::remove_all(root);
    }

    // The arguments of `program` (the player) for a walk: headless on the virtual clock at
    // 480 x 270 on the built bundle, with its container and input script; a walk appends its own.
    std::vector<std::string> HeadlessWalkArguments(const char* program, const std::filesystem::path& container,
                                                   const std::filesystem::path& inputScript) const
    {
        return {program,      "-bundle",          (root / "bundle").string(),
                "-container", container.string(), "-headless",
                "-clock",     "virtual",          "-screen",
                "480x270@1",  "-input-script",    inputScript.string()};
    }

    std::filesystem::path root;

private:
    std::string m_Name;
};
