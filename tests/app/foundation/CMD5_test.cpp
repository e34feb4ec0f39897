/*
 * Checks the digest text of CMD5 objects built from C strings, first against fixed pairs and then
 * against a fixture with one digest, a tab and a text on each line. An object built without a text
 * has no digest and gives null instead.
 */
#include <gtest/gtest.h>

#include "CMD5.h"
#include "TestFiles.h"

#include <fstream>
#include <string>

TEST(Md5, Rfc1321Vectors)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        CMD5 md5(c.text);
        EXPECT_STREQ(md5.GetDigestText(), c.digest) << '"' << c.text << '"';
    }
}

TEST(Md5, NoDigestGivesNull)
{
    CMD5 md5;
    EXPECT_EQ(md5.GetDigestText(), nullptr);
}

TEST(Md5, AgreesWithMd5sumOnRandomTexts)
{
    ASSERT_FALSE(mvxtest::fixtureDir().empty());
    std::ifstream in(mvxtest::fixturePath("", "md5_texts.txt"), std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::string line;
    int count = 0;
    // MD5 pads with one byte and an 8-byte length to a multiple of 64: 55 + 1 + 8 = 64 still fits
    // one block, 56 bytes spill into a second, and 64 fill a block before any padding. The flags
    // make sure the fixture covers these edges.
    bool seen55 = false, seen56 = false, seen64 = false;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::string digest = line.substr(0, tab), text = line.substr(tab + 1);
        seen55 |= text.size() == 55;
        seen56 |= text.size() == 56;
        seen64 |= text.size() == 64;
        CMD5 md5(text.c_str());
        EXPECT_EQ(std::string(md5.GetDigestText()), digest) << "length " << text.size();
        ++count;
    }
    EXPECT_EQ(count, 200);
    EXPECT_TRUE(seen55 && seen56 && seen64);
}
