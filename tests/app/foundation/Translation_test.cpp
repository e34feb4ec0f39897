// TranslateText follows the thread's language.
#include <gtest/gtest.h>

#include <windows.h>

#include "FoundationTestIds.h"
#include "TranslateText.h"

namespace {

// Switches the thread's locale for one scope and puts the old one back at its end, so that neither
// the next block nor a later test on this thread inherits the language.
class ThreadLanguage {
public:
    // The old locale is read in the initializer list, before the body replaces it.
    explicit ThreadLanguage(WORD language) : m_Old(GetThreadLocale())
    {
        SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    }
    ~ThreadLanguage() { SetThreadLocale(m_Old); }

private:
    LCID m_Old;
};

}  // namespace

TEST(TranslateText, FollowsTheThreadLanguage)
{
    {
        ThreadLanguage english(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        EXPECT_STREQ(TranslateText(IDS_TEST_GREETING), "Converted videos");
    }
    {
        ThreadLanguage german(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
        EXPECT_STREQ(TranslateText(IDS_TEST_GREETING), "Konvertierte Videos");
    }
}

TEST(TranslateText, MissingStringIsEmpty)
{
    EXPECT_STREQ(TranslateText(IDS_TEST_MISSING), "");
    EXPECT_STREQ(TranslateText(0), "");
}
