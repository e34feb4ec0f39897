// CString, AfxExtractSubString and LoadString in the thread's language.
#include <gtest/gtest.h>

#include <string>

#include "afx.h"
#include "afx_test_ids.h"

namespace {

// Pins down the behaviour of CString: formatting, substrings, searching, editing, direct buffer
// access and loading from string resources. Many checks pass arguments out of range and expect
// them to be clamped or to give an empty string or -1. Tables of cases carry the substring,
// extraction and language checks, while the editing tests change one string in sequence, so their
// order matters. ThreadLanguage switches the locale around each language case.
TEST(CString, FormatOfAnyLengthIsWhole)
{
    std::string a(300, 'a'), b(293, 'b');
    CString s;
    // The parts add up to 300 + 1 + 5 + 1 + 293 = 600 characters.
    s.Format("%s|%05d|%s", a.c_str(), 42, b.c_str());
    ASSERT_EQ(600, s.GetLength());
    EXPECT_EQ(a + "|00042|" + b, std::string(s));

    CString big;
    big.Format("%s%s", std::string(70000, 'x').c_str(), "end");
    EXPECT_EQ(70003, big.GetLength());
    EXPECT_EQ(0, strcmp(big.Right(3), "end"));

    // The platform's 64-bit conversions and the string itself as argument.
    s.Format("%I64d/%lld", static_cast<LONGLONG>(-5000000000LL), 7LL);
    EXPECT_STREQ("-5000000000/7", s);
    // The argument points into the string being replaced, so the result must be complete before
    // the old text is given up.
    s.Format("<%s>", static_cast<const char*>(s));
    EXPECT_STREQ("<-5000000000/7>", s);
    s.AppendFormat(" %d", 3);
    EXPECT_STREQ("<-5000000000/7> 3", s);
}

TEST(CString, SubstringsClampTheirArguments)
{
    const CString s("abcdef");
    // A negative start becomes 0 without shortening the count, so Mid(-3, 2) is "ab". Counts that
    // are too large stop at the end, and negative ones give an empty string.
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(2), "cdef"},
        {s.Mid(2, 2), "cd"},
        {s.Mid(-3, 2), "ab"},
        {s.Mid(4, 99), "ef"},
        {s.Mid(9), ""},
        {s.Mid(1, -1), ""},
        {s.Left(3), "abc"},
        {s.Left(-1), ""},
        {s.Left(99), "abcdef"},
        {s.Right(2), "ef"},
        {s.Right(99), "abcdef"},
        {s.Right(0), ""},
        {s.SpanIncluding("cba"), "abc"},
        {s.SpanExcluding("d"), "abc"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got);
}

TEST(CString, SearchesAndComparisons)
{
    CString s("path\\to\\file.ext");
    EXPECT_EQ(4, s.Find('\\'));
    // The result counts from the start of the string, not from the given start: the separators sit
    // at 4 and 7.
    EXPECT_EQ(7, s.Find('\\', 5));
    EXPECT_EQ(-1, s.Find('\\', 99));
    EXPECT_EQ(8, s.Find("file"));
    EXPECT_EQ(-1, s.Find("file", 9));
    EXPECT_EQ(7, s.ReverseFind('\\'));
    EXPECT_EQ(-1, s.ReverseFind('/'));
    // The argument is a set of characters, and the first match of any of them counts.
    EXPECT_EQ(4, s.FindOneOf("\\."));
    EXPECT_EQ(0, CString("").Find(""));

    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_TRUE(CString("abc") != CString("abd"));
    EXPECT_TRUE(CString("abc") < "abd");
    EXPECT_EQ(0, CString("MiXeD").CompareNoCase("mixed"));
    EXPECT_LT(CString("a").Compare("b"), 0);

    // The byte DF, a sharp s in the Western code page, has no single-byte capital and must stay
    // unchanged both ways.
    CString m("Gro\xDF und Klein 1");
    m.MakeUpper();
    EXPECT_STREQ("GRO\xDF UND KLEIN 1", m);
    m.MakeLower();
    EXPECT_STREQ("gro\xDF und klein 1", m);
    EXPECT_STREQ("cba", CString("abc").MakeReverse());
}

TEST(CString, EditingOperations)
{
    CString s("a-b-c");
    EXPECT_EQ(2, s.Replace('-', '+'));
    EXPECT_STREQ("a+b+c", s);
    EXPECT_EQ(2, s.Replace("+", "<>"));
    EXPECT_STREQ("a<>b<>c", s);
    // An empty search text matches nothing, so the string stays as it is.
    EXPECT_EQ(0, s.Replace("", "x"));
    EXPECT_EQ(4, s.Remove('<') + s.Remove('>'));
    EXPECT_STREQ("abc", s);
    // Insert and Delete return the new length. An index past the end appends on Insert and removes
    // nothing on Delete.
    EXPECT_EQ(5, s.Insert(1, "XY"));
    EXPECT_EQ(6, s.Insert(99, '!'));
    EXPECT_STREQ("aXYbc!", s);
    EXPECT_EQ(4, s.Delete(1, 2));
    EXPECT_EQ(4, s.Delete(9, 2));
    EXPECT_STREQ("abc!", s);

    CString t("  \t padded \r\n");
    EXPECT_STREQ("padded", t.Trim());
    EXPECT_STREQ("xx", CString("..xx..").Trim('.'));
    EXPECT_STREQ("xx..", CString(".,xx..").TrimLeft(".,"));
    EXPECT_STREQ(".,xx", CString(".,xx..").TrimRight('.'));

    CString list("a;;b;c");
    int pos = 0;
    std::string tokens;
    // Tokenize skips the empty field between the two semicolons. It sets pos to -1 only on the
    // call that finds no token, so pos is tested after each call and "c" is still taken.
    for (CString tok = list.Tokenize(";", pos); pos != -1; tok = list.Tokenize(";", pos))
        tokens += std::string(tok) + "|";
    EXPECT_EQ("a|b|c|", tokens);

    CString cat = CString("x") + "y" + 'z' + CString("!");
    EXPECT_STREQ("xyz!", cat);
    EXPECT_STREQ("---", CString('-', 3));
    EXPECT_STREQ("ab", CString("abcdef", 2));
    EXPECT_STREQ("", CString(static_cast<const char*>(NULL)));
}

TEST(CString, BufferAccess)
{
    CString s("ab");
    char* p = s.GetBuffer(10);
    EXPECT_STREQ("ab", p) << "the buffer holds the current text";
    strcpy(p, "hello");
    // Without an argument the length is taken from the terminator, so the text written must have
    // one.
    s.ReleaseBuffer();
    EXPECT_EQ(5, s.GetLength());
    s.GetBuffer(0);
    // An explicit length cuts "hello" to "hel".
    s.ReleaseBuffer(3);
    EXPECT_STREQ("hel", s);
    char* q = s.GetBufferSetLength(4);
    q[3] = 'p';
    s.ReleaseBuffer(4);
    EXPECT_STREQ("help", s);

    CString empty;
    char* e = empty.GetBuffer(0);
    // Even an empty string must give a writable buffer with room for the terminator.
    ASSERT_NE(nullptr, e);
    e[0] = 0;
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());

    // Copies are independent.
    CString a("same"), b(a);
    b.SetAt(0, 'S');
    EXPECT_STREQ("same", a);
    EXPECT_STREQ("Same", b);
    CString c(static_cast<CString&&>(b));
    EXPECT_STREQ("Same", c);
    // The move takes the text away from b and leaves it empty.
    EXPECT_TRUE(b.IsEmpty());

    BSTR w = CString("wide").AllocSysString();
    EXPECT_EQ(0, wcscmp(L"wide", w));
    EXPECT_STREQ("wide", CString(w)) << "and back from UTF-16";
    // AllocSysString hands the BSTR to the caller, who must free it.
    SysFreeString(w);
    CString fromWide(L"");
    EXPECT_TRUE(fromWide.IsEmpty());
}

TEST(CString, ExtractSubString)
{
    struct Case {
        const char* full;
        int index;
        char sep;
        BOOL ok;
        const char* want;
    } cases[] = {
        {"first\nsecond", 0, '\n', TRUE, "first"},
        {"first\nsecond", 1, '\n', TRUE, "second"},
        {"first\nsecond", 2, '\n', FALSE, ""},
        {"a,,c", 1, ',', TRUE, ""},
        {"a,,c", 2, ',', TRUE, "c"},
        {"", 0, ',', TRUE, ""},
        {"x", -1, ',', FALSE, ""},
    };
    for (const Case& c : cases) {
        // Starts with other text to show that a failed extraction empties the output too.
        CString out("stale");
        EXPECT_EQ(c.ok, AfxExtractSubString(out, c.full, c.index, c.sep)) << c.full << " " << c.index;
        EXPECT_STREQ(c.want, out) << c.full << " " << c.index;
    }
}

// Sets the thread locale for one test and restores it.
class ThreadLanguage {
public:
    // The old locale is saved in the initialiser, before the body changes it.
    explicit ThreadLanguage(WORD lang) : old_(GetThreadLocale())
    {
        EXPECT_TRUE(SetThreadLocale(MAKELCID(lang, SORT_DEFAULT)));
    }
    ~ThreadLanguage() { SetThreadLocale(old_); }

private:
    LCID old_;
};

TEST(CString, LoadStringFollowsTheThreadLanguage)
{
    struct Case {
        WORD lang;
        UINT id;
        const char* want;
    } cases[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), IDS_TEST_OPEN, "Open file"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), IDS_TEST_OPEN, "Datei oeffnen"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), IDS_TEST_SECOND_BLOCK, "Zweiter Block"},
        // Swiss German has no table of its own: the German one by primary language.
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), IDS_TEST_OPEN, "Datei oeffnen"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), IDS_TEST_SECOND_BLOCK, "Second block"},
        // A string missing from the German table comes from the other one.
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), IDS_TEST_ENGLISH_ONLY, "Only in English"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the locale is restored before the next case.
        ThreadLanguage language(c.lang);
        CString s;
        EXPECT_TRUE(s.LoadString(c.id)) << c.id;
        EXPECT_STREQ(c.want, s) << "language " << std::hex << c.lang;
    }
}

TEST(CString, LoadStringOfAMissingIdKeepsTheString)
{
    CString s("kept");
    EXPECT_FALSE(s.LoadString(999));
    // String resources are stored in blocks of 16, so an unused id can fall in a block that
    // exists.
    EXPECT_FALSE(s.LoadString(IDS_TEST_OPEN + 5));  // same block, empty slot
    EXPECT_STREQ("kept", s);
    // Naming the language switches off the fallback to the other table that the thread's language
    // enjoys above.
    EXPECT_FALSE(s.LoadString(AfxGetResourceHandle(), IDS_TEST_ENGLISH_ONLY, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
    EXPECT_STREQ("kept", s);
}

}  // namespace
