#include "Runtime/Core/Files/PathNameUtility.h"

#include <gtest/gtest.h>

TEST(PathNameUtility, AppendPathName)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"", "b", "b"},  {"a", "", "a"},
                 {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"/", "/", "/"}, {"a//", "//b", "a///b"}};
    for (const Case& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(PathNameUtility, Extensions)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* without;
    } cases[] = {{"dir.x/file", "", "dir.x/file"}, {"a/b.tar.gz", "gz", "a/b.tar"},
                 {"a/b.txt", "txt", "a/b"},        {"name", "", "name"},
                 {".hidden", "hidden", ""},        {"a/b.", "", "a/b"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPathNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(DeletePathNameExtension(c.path), c.without) << c.path;
    }
    EXPECT_EQ(AppendPathNameExtension("a/b", "txt"), "a/b.txt");
    EXPECT_EQ(AppendPathNameExtension("a/b", ""), "a/b");
}

TEST(PathNameUtility, Components)
{
    struct Case
    {
        const char* path;
        const char* parent; // DeleteLastPathNameComponent
        const char* last;   // GetLastPathNameComponent
        const char* afterFirst;
    } cases[] = {
        {"a/b/c", "a/b", "c", "b/c"}, {"a/b/", "a", "", "b/"},  {"/a", "/", "a", "a"},   {"a", "", "a", ""},
        {"///", "", "", "//"},        {"a//b", "a", "b", "/b"}, {"//a", "/", "a", "/a"}, {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeleteLastPathNameComponent(c.path), c.parent) << c.path;
        EXPECT_EQ(GetLastPathNameComponent(c.path), c.last) << c.path;
        EXPECT_EQ(GetPathAfterFirstComponent(c.path), c.afterFirst) << c.path;
    }
}

TEST(PathNameUtility, DeleteLeadingSlash)
{
    struct Case
    {
        const char* path;
        const char* result;
    } cases[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a", "a"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(DeleteLeadingSlash(c.path), c.result) << c.path;
}

TEST(PathNameUtility, SkipPatternAndSplit)
{
    const char* text = "archive:/CAB-1/file";
    EXPECT_STREQ(SkipPattern(text, "archive:", 8, true), "CAB-1/file");
    EXPECT_STREQ(SkipPattern(text, "CAB-1", 5, false), "file");
    EXPECT_EQ(SkipPattern(text, "zzz", 3, false), text);
    EXPECT_EQ(SkipPattern(text, "CAB-1", 5, true), text);

    const char* path = "/a//b/";
    const std::vector<std::string> pieces = SplitString(path, 6, '/');
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitString("", 0, '/').empty());
}

TEST(PathNameUtility, ConvertAndRebase)
{
    char path[] = "a\\b\\c";
    ConvertBackslashesToSlashes(path);
    EXPECT_STREQ(path, "a/b/c");
    EXPECT_EQ(RebasePath("/old/x/y", "/old", "/new"), "/new/x/y");
    EXPECT_EQ(RebasePath("C:\\old\\x", "C:\\old", "/new/"), "/new/x");
    EXPECT_EQ(RebasePath("/o", "/old", "/new"), "/new"); // shorter than the base: nothing kept
}
