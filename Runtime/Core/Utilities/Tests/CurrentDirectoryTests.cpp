#include "Runtime/Core/Utilities/CurrentDirectory.h"

#include <gtest/gtest.h>

#include <string_view>

#include "Runtime/Core/Files/FileSystem/FileSystem.h"

TEST(CurrentDirectory, SetsTheFileSystemsDirectoryAndRefusesWithoutOne)
{
    ASSERT_EQ(GetFileSystem(), nullptr);
    testing::internal::CaptureStdout();
    SetCurrentDirectory("/nowhere");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("before the file system was created"), std::string::npos);

    CreateFileSystem();
    SetCurrentDirectory("/data/app");
    EXPECT_EQ(std::string_view(GetCurrentDirectory()), "/data/app");
    SetCurrentDirectory(""); // shut-down clears it
    EXPECT_EQ(std::string_view(GetCurrentDirectory()), "");
    DestroyFileSystem();
}
