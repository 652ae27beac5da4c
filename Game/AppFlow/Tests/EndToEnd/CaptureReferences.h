#pragma once
// The menus' end-to-end runs keep screenshots of chosen frames as references beside their kept
// logs: a run either rewrites them (its update variable set) or compares each capture with its
// reference within the image comparison's tolerance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tools/ImageDiff/ImageDiff.h"

namespace CaptureReferences
{
// The player's name for the screenshot of `frame`.
inline std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
    return name;
}

// Copies the captures of `frames` over the references in `look`.
inline void Rewrite(const std::filesystem::path& captures, const std::filesystem::path& look,
                    const std::vector<int>& frames)
{
    std::filesystem::create_directories(look);
    for (int frame : frames)
        std::filesystem::copy_file(captures / FrameName(frame), look / FrameName(frame),
                                   std::filesystem::copy_options::overwrite_existing);
}

// Each capture of `frames` against its reference; `remedy` says how to make a missing one.
inline void ExpectMatch(const std::filesystem::path& captures, const std::filesystem::path& look,
                        const std::vector<int>& frames, const char* remedy)
{
    for (int frame : frames)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        DiffImage got, want;
        ASSERT_EQ(ReadDiffImage((captures / FrameName(frame)).string(), got), "");
        ASSERT_EQ(ReadDiffImage((look / FrameName(frame)).string(), want), "") << remedy;
        const ImageComparison result = CompareImages(got, want);
        EXPECT_TRUE(result.matches) << DescribeComparison(got, want, result);
    }
}
// A run's kept log and its captures: with `updateVariable` set in the environment both are
// rewritten and the answer is true (the caller skips its remaining checks); otherwise the log must
// equal the kept one and each capture match its reference.
inline bool RewriteOrExpect(const std::string& log, const std::filesystem::path& golden,
                            const std::filesystem::path& captures, const std::filesystem::path& look,
                            const std::vector<int>& frames, const char* updateVariable)
{
    const std::string remedy = std::string("make it with ") + updateVariable + "=1";
    if (std::getenv(updateVariable) != nullptr)
    {
        std::ofstream(golden, std::ios::binary) << log;
        Rewrite(captures, look, frames);
        std::printf("rewrote %s and its references in %s\n", golden.c_str(), look.c_str());
        return true;
    }
    std::ifstream kept(golden, std::ios::binary);
    EXPECT_EQ(log, std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>())) << remedy;
    ExpectMatch(captures, look, frames, remedy.c_str());
    return false;
}
} // namespace CaptureReferences
