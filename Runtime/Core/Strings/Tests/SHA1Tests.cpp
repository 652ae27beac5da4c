#include "Runtime/Core/Strings/SHA1.h"

#include <gtest/gtest.h>

#include <string>

TEST(SHA1, PublishedDigests)
{
    struct Case
    {
        std::string data;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSHA1Hex(c.data.data(), c.data.size()), c.digest) << c.data.size() << " bytes";
}
