// The platform's lists and hashes of strings, its upper-casing, what is UTF-8, PEM blocks.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/libhaldcore/hash.h"
#include "host/libhaldcore/pem.h"
#include "host/libhaldcore/utf8.h"
#include "platform/hlib/error.h"
#include "platform/hlib/string_hash.h"
#include "platform/hlib/string_list.h"
#include "platform/hlib/text.h"

namespace {

TEST(StringList, GrowsAndKeepsWhatItGaveOut)
{
    HLIBCSzList* list = HLIBCSzListAlloc(1);
    EXPECT_EQ(1, HLIBCSzListPush(&list, "first"));
    const char* first = HLIBCSzListGet(list, 0);
    for (int i = 2; i <= 3000; ++i) EXPECT_EQ(i, HLIBCSzListPush(&list, "more"));
    EXPECT_EQ(first, HLIBCSzListGet(list, 0)) << "still where it was";
    EXPECT_STREQ("first", first);

    EXPECT_EQ(nullptr, HLIBCSzListGet(list, 3000));
    EXPECT_EQ(nullptr, HLIBCSzListGet(list, -1));
    HLIBCSzListFree(list);
}

TEST(StringHash, KeepsTheOrderOfInsertion)
{
    HLIBCSzHash* hash = HLIBCSzHashAlloc(1024);
    for (const char* key : {"zoe", "adam", "mia", ""}) HLIBCSzHashSetValue(&hash, key, key);
    EXPECT_EQ(0, HLIBCSzHashSetValue(&hash, "adam", "replaced"));
    EXPECT_EQ(0, HLIBCSzHashRemoveKey(hash, "mia"));
    EXPECT_GT(0, HLIBCSzHashRemoveKey(hash, "mia"));

    std::string keys;
    for (const char* key = HLIBCSzHashEnumKey(hash, nullptr); key != nullptr;
         key = HLIBCSzHashEnumKey(hash, key)) {
        keys += std::string(key) + "=" + HLIBCSzHashGetValue(hash, key) + " ";
    }
    EXPECT_EQ("zoe=zoe adam=replaced = ", keys);
    EXPECT_EQ(nullptr, HLIBCSzHashGetValue(hash, "mia"));
    HLIBCSzHashFree(hash);
}

TEST(Utf8, IsWhatStandsForACodePointInItsShortestForm)
{
    // The first and the last character of each length, and those around the surrogates. U+FFFF and
    // U+10FFFF name no character, but can stand in a text.
    for (const char* good :
         {"", "a\x7f", "\xc2\x80\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80",
          "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"}) {
        EXPECT_TRUE(host::IsUtf8(good)) << good;
    }
    for (const char* bad :
         {"a\x80", "a\xc3", "\xc3\xa4\xbf", "\xc3(", "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf",
          "\xe2\x82", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf0\x9f\x98",
          "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff"}) {
        EXPECT_FALSE(host::IsUtf8(bad)) << bad;
    }
}

TEST(Hash, IsThatOfTheNumbersThatAreStored)
{
    EXPECT_EQ(0xbf9cf968U, host::Fnv32("foobar"));
    EXPECT_EQ(0x85944171f73967e8U, host::Fnv64("foobar"));
    // Bytes count as such, whether char has a sign or not.
    EXPECT_EQ(0x199de0e2U, host::Fnv32("\xc3\xa4"));
    EXPECT_EQ(0xac21207b7181582U, host::Fnv64("\xc3\xa4"));
}

TEST(Pem, TakesTheFirstWholeBlockOfAKind)
{
    const std::string key = "-----BEGIN PUBLIC KEY-----\nMIIB\r\nAQ==\r\n-----END PUBLIC KEY-----";
    const std::string other = "-----BEGIN PRIVATE KEY-----\nno\n-----END PRIVATE KEY-----\n";
    const std::string late = "-----END PUBLIC KEY-----\n";
    for (const std::string& text : {key, other + key + "\n" + other, late + key + key}) {
        EXPECT_EQ(key, host::PemBlock(text, "PUBLIC KEY"));
        EXPECT_EQ("MIIBAQ==", host::PemBody(text, "PUBLIC KEY"));
    }
    for (const std::string& text : {std::string(), other, late, key.substr(0, key.size() - 1)}) {
        EXPECT_EQ("", host::PemBlock(text, "PUBLIC KEY"));
        EXPECT_EQ("", host::PemBody(text, "PUBLIC KEY"));
    }
}

TEST(Upper, KnowsScriptsAndRefusesWhatIsNoUtf8)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Abc-1@x.org", "ABC-1@X.ORG"},
        {"j\xc3\xbcrgen \xce\xb1\xcf\x82 \xd0\xb6", "J\xc3\x9cRGEN \xce\x91\xce\xa3 \xd0\x96"},
        {"\xe4\xbd\xa0\xf0\x9f\x98\x80", "\xe4\xbd\xa0\xf0\x9f\x98\x80"},
        {"\xc9\x90", "\xe2\xb1\xaf"},  // grows from two bytes to three
        {"a\xff", "(refused)"},
        {"\xc3", "(refused)"},              // cut short
        {"\xe0\x80\xaf", "(refused)"},      // overlong
        {"\xed\xa0\x80", "(refused)"},      // surrogate
        {"\xf4\x90\x80\x80", "(refused)"},  // beyond the last code point
    };
    char small[] = "~~~~";
    EXPECT_GT(0, HLIBCUnicodeUTF8StrUpper("abc", small, 3));
    EXPECT_EQ('~', small[3]) << "written beyond its end";
    for (const auto& [source, want] : rows) {
        std::vector<char> target(2 * std::string(source).size() + 1, '~');
        const int result = HLIBCUnicodeUTF8StrUpper(source, target.data(), target.size());
        EXPECT_STREQ(want, result == 0 ? target.data() : "(refused)") << source;
    }
}

}  // namespace
