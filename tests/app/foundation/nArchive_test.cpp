/*
 * Pins down the XML form and the reading rules of nArchive. Most tests write into the tree in
 * memory, compare its printed text, then switch the same archive to reading with SetStoring(0);
 * the others go through files with Save and Load. A common rule runs through them: a value that is
 * absent leaves the caller's variable as it was, so variables are preset to a known value before a
 * read. Arrays are the exception and become empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FoundationTestFiles.h"
#include "nArchive.h"

namespace {

// Owns an archive for one test.
struct Archive {
    // One reference is taken here and given back in the destructor, so a failed ASSERT that leaves
    // the test early still frees the archive.
    Archive() : ar(CreateArchive()) {}
    ~Archive() { ar->Release(); }
    nArchive* operator->() { return ar; }
    TiXmlElement* Root() { return ar->GetCurrentElement(); }
    nArchive* ar;
};

std::string Xml(nArchive* ar)
{
    TiXmlPrinter printer;
    // Stream printing puts no line breaks or indents between elements, which lets the tests
    // compare the whole tree with one string.
    printer.SetStreamPrinting();
    ar->GetCurrentElement()->Accept(&printer);
    return printer.CStr();
}

// One Serialize serves both directions: the archive's storing flag decides whether a and b are
// written or read. In the XML, a becomes four bytes of hex and b becomes text.
class Pair : public iArchiveItem {
public:
    void Serialize(iArchive* ar) override
    {
        SerializeBinary(ar, "a", a);
        SerializeString(ar, "b", b);
    }
    int a = 0;
    CString b;
};

}  // namespace

TEST(nArchive, BinaryValuesAreUpperCaseHexInMemoryOrder)
{
    Archive ar;
    ar->SetStoring(1);
    // 720 is 0x2D0, in memory the bytes D0 02 00 00, so the text is D0020000 and not the number as
    // it would be written by hand.
    int width = 720;
    ar->WriteBinary("width", &width, 4);
    unsigned char none = 0;
    ar->WriteBinary("empty", &none, 0);
    EXPECT_EQ(Xml(ar.ar), "<Morvantix><width Size=\"4\">D0020000</width><empty Size=\"0\" /></Morvantix>");

    // No file is involved: the same tree is now read back.
    ar->SetStoring(0);
    int read = 0;
    EXPECT_TRUE(ar->ReadBinary("width", &read, 4));
    EXPECT_EQ(read, 720);
    // TRUE means that the element is there with a Size, not that bytes were copied; read therefore
    // still holds 720 afterwards.
    EXPECT_TRUE(ar->ReadBinary("empty", &read, 4));  // nothing to copy
    EXPECT_EQ(read, 720);
    EXPECT_FALSE(ar->ReadBinary("height", &read, 4));
    EXPECT_EQ(read, 720);
}

TEST(nArchive, ReadBinaryToleratesCaseShortTextAndSmallBuffers)
{
    Archive ar;
    ar->SetStoring(1);
    ar->WriteString("plain", "x");  // no Size attribute
    ar->SetStoring(0);
    TiXmlElement* root = ar.Root();
    struct Case {
        const char* size;
        const char* hex;
        int buffer;
        // Six bytes are compared though at most four may be written; the 0xEE ones show where
        // ReadBinary must not touch the buffer.
        unsigned char expect[6];
    };
    const Case cases[] = {
        {"4", "d0020000", 4, {0xD0, 0x02, 0x00, 0x00, 0xEE, 0xEE}},      // lower case
        {"4", "D002", 4, {0xD0, 0x02, 0x00, 0x00, 0xEE, 0xEE}},          // short: missing bytes 0
        {"3", "D0XZ01", 4, {0xD0, 0x00, 0x01, 0xEE, 0xEE, 0xEE}},        // bad pair gives 0
        {"6", "010203040506", 2, {0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE}},  // buffer bounds it
        {"-5", "0102", 4, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        // Takes out the element of the previous case, since a read by name would find that one
        // first. In the first round there is none.
        TiXmlElement* e = root->FirstChildElement("v");
        if (e)
            root->RemoveChild(e);
        TiXmlElement v("v");
        v.SetAttribute("Size", c.size);
        v.InsertEndChild(TiXmlText(c.hex));
        // TinyXML inserts a copy, so the local element may go out of scope at the end of the
        // round.
        root->InsertEndChild(v);
        unsigned char buffer[6];
        std::memset(buffer, 0xEE, sizeof(buffer));
        // Even the case with Size -5 returns TRUE: it copies nothing, but the element has its Size
        // attribute. Size 6 with a buffer of 2 copies only 01 02.
        EXPECT_TRUE(ar->ReadBinary("v", buffer, c.buffer)) << c.hex;
        EXPECT_EQ(std::memcmp(buffer, c.expect, 6), 0) << c.hex;
    }
    int x = 5;
    // Without a Size attribute an element is no binary value: the read fails and x keeps its 5.
    EXPECT_FALSE(ar->ReadBinary("plain", &x, 4));
    EXPECT_EQ(x, 5);
}

TEST(nArchive, ItemsAreStoredOncePerNameCollectionsEveryTime)
{
    Archive ar;
    ar->SetStoring(1);
    Pair first, second;
    first.a = 1;
    second.a = 2;
    ar->SerializeItem("item", &first);
    ar->SerializeItem("item", &second);  // ignored: the name exists
    int count = 2;
    // The child archive is not released here; it stays with the root, which frees it at the end.
    // The count passed in is written as the Count attribute, whatever is stored in the collection
    // later, so the second list says 2 and is empty.
    ar->OpenCollection("list", count)->WriteString("x", "1");
    ar->OpenCollection("list", count);
    EXPECT_EQ(Xml(ar.ar), "<Morvantix><item><a Size=\"4\">01000000</a><b /></item>"
                          "<list Count=\"2\"><x>1</x></list><list Count=\"2\" /></Morvantix>");

    ar->SetStoring(0);
    Pair back;
    // Preset to tell an empty element from an absent one: the empty b replaces this text, where a
    // missing one would leave it.
    back.b = "default";
    ar->SerializeItem("item", &back);
    EXPECT_EQ(back.a, 1);
    EXPECT_STREQ(back.b, "");  // present but empty
    Pair untouched;
    untouched.a = 7;
    // No element has this name, so the item keeps its 7.
    ar->SerializeItem("missing", &untouched);
    EXPECT_EQ(untouched.a, 7);
}

TEST(nArchive, CollectionCountsAreBoundedByTheFile)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\counts.xml";
    // The count handed out is never more than the elements present: 2000000000 with two children
    // gives 2. A Count that is missing, not a number or negative gives 0, even where a child
    // exists. This keeps a damaged file from driving a loop or an allocation.
    ASSERT_TRUE(WriteTextFile(file, "<?xml version=\"1.0\" standalone=\"no\" ?>\n<Morvantix>"
                                    "<none><Element_0/></none>"
                                    "<huge Count=\"2000000000\"><Element_0/><Element_1/></huge>"
                                    "<odd Count=\"abc\"/><neg Count=\"-3\"><a/></neg></Morvantix>"));
    Archive ar;
    ASSERT_TRUE(ar->Load(file.c_str()));
    struct Case {
        const char* name;
        int count;
    };
    for (Case c : {Case{"none", 0}, Case{"huge", 2}, Case{"odd", 0}, Case{"neg", 0}}) {
        // Starts at -1, which no case expects, so a count left unwritten would be noticed.
        int count = -1;
        iArchive* child = ar->OpenCollection(c.name, count);
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        child->Release();
    }
    int count = 42;
    // An absent collection gives null and leaves the count alone, so callers have to test the
    // pointer before they use the count.
    EXPECT_EQ(ar->OpenCollection("absent", count), nullptr);
    EXPECT_EQ(count, 42);
}

TEST(nArchive, TextKeepsSpecialCharactersAndWhiteSpace)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\text.xml";
    {
        Archive ar;
        ar->SetStoring(1);
        ar->WriteString("special", "a & b < c > d \"e\" 'f'");
        // TinyXML by default folds runs of white space into one blank; the leading, double and
        // trailing blanks here must survive both the save and the load.
        ar->WriteString("spaces", "  two   words  ");
        ar->WriteString("empty", "");
        ASSERT_TRUE(ar->Save(file.c_str()));
        // Saving does not end the storing state, but it does set the file name.
        EXPECT_TRUE(ar->IsStoring());
        EXPECT_STREQ(ar->GetFileName(), file.c_str());
    }
    std::string text = mvxtest::readWholeText(file);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"no\" ?>", 0), 0u) << text;
    EXPECT_NE(text.find("a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"), std::string::npos) << text;

    Archive ar;
    ASSERT_TRUE(ar->Load(file.c_str()));
    // Load leaves the archive in reading state without a call to SetStoring.
    EXPECT_FALSE(ar->IsStoring());
    CString value = "unchanged";
    EXPECT_TRUE(ar->ReadString("special", value));
    EXPECT_STREQ(value, "a & b < c > d \"e\" 'f'");
    EXPECT_TRUE(ar->ReadString("spaces", value));
    EXPECT_STREQ(value, "  two   words  ");
    EXPECT_TRUE(ar->ReadString("empty", value));
    EXPECT_STREQ(value, "");
    value = "kept";
    EXPECT_FALSE(ar->ReadString("absent", value));
    EXPECT_STREQ(value, "kept");
}

TEST(nArchive, LoadRefusesOtherRootsAndBrokenFiles)
{
    std::string folder = CaseFolder();
    struct Case {
        const char* name;
        const char* text;
    };
    // Three ways to fail: a well-formed file with a foreign root, an end tag that does not match,
    // and no content at all. The first two hold an element a, which must not be readable after the
    // refusal.
    const Case cases[] = {
        {"other.xml", "<?xml version=\"1.0\" ?><Settings><a>1</a></Settings>"},
        {"broken.xml", "<?xml version=\"1.0\" ?><Morvantix><a>1</Morvantix>"},
        {"empty.xml", ""},
    };
    for (const Case& c : cases) {
        std::string file = folder + "\\" + c.name;
        ASSERT_TRUE(WriteTextFile(file, c.text));
        Archive ar;
        EXPECT_FALSE(ar->Load(file.c_str())) << c.name;
        // A refused archive still answers calls, as if it were empty: reads return FALSE,
        // collections are null and items keep their values. A caller that goes on after a failed
        // Load thus works with its defaults.
        CString value = "kept";
        EXPECT_FALSE(ar->ReadString("a", value)) << c.name;
        EXPECT_STREQ(value, "kept");
        int count = 0;
        EXPECT_EQ(ar->OpenCollection("a", count), nullptr);
        Pair item;
        item.a = 3;
        ar->SerializeItem("a", &item);
        EXPECT_EQ(item.a, 3);
    }
    Archive ar;
    EXPECT_FALSE(ar->Load((folder + "\\missing.xml").c_str()));
}

TEST(nArchive, FailedSaveLeavesThePreviousFile)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\keep.xml";
    {
        Archive ar;
        ar->SetStoring(1);
        ar->WriteString("version", "1");
        ASSERT_TRUE(ar->Save(file.c_str()));
    }
    std::string before = mvxtest::readWholeText(file);
    // The written file cannot replace a target that another reader holds
    // open without letting it be deleted.
    HANDLE reader = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The rest of the test rests on this handle: without it the second save would simply succeed.
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Archive ar;
    ar->SetStoring(1);
    ar->WriteString("version", "2");
    EXPECT_FALSE(ar->Save(file.c_str()));
    CloseHandle(reader);
    EXPECT_EQ(mvxtest::readWholeText(file), before);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((file + "?*").c_str(), &found);  // no temporary file is left beside it
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << found.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    // Save reports a missing folder as a failure and does not create it.
    EXPECT_FALSE(ar->Save((folder + "\\no\\such\\folder\\x.xml").c_str()));
    EXPECT_FALSE(ar->Save((ReadOnlyFolder() + "\\x.xml").c_str()));
}

TEST(nArchive, ChildArchivesMayBeReleasedOrLeftToTheirRoot)
{
    Archive ar;
    ar->SetStoring(1);
    int count = 1;
    iArchive* released = ar->OpenCollection("a", count);
    iArchive* nested = released->OpenCollection("b", count);
    nested->WriteString("c", "1");
    // Only the archive objects go, nested included, so neither pointer may be used after this. The
    // XML elements they wrote belong to the tree and still appear in the text below.
    delete released;  // takes its own children along
    iArchive* left = ar->OpenCollection("d", count);
    left->WriteString("e", "2");
    // A child has no file name of its own but shares the storing state of its root.
    EXPECT_STREQ(left->GetFileName(), "");
    EXPECT_TRUE(left->IsStoring());
    EXPECT_EQ(Xml(ar.ar),
              "<Morvantix><a Count=\"1\"><b Count=\"1\"><c>1</c></b></a><d Count=\"1\"><e>2</e></d></Morvantix>");
}

TEST(nArchive, ArraysAreCollectionsOfElements)
{
    nArray<Pair> pairs;
    // The elements hold 10, 11 and 12 and are written as Element_0 to Element_2.
    pairs.SetSize(3);
    for (int i = 0; i < 3; ++i)
        pairs[i].a = 10 + i;
    Archive ar;
    ar->SetStoring(1);
    SerializeArray(ar.ar, "Pairs", pairs);
    TiXmlElement* coll = ar.Root()->FirstChildElement("Pairs");
    ASSERT_NE(coll, nullptr);
    EXPECT_STREQ(coll->Attribute("Count"), "3");
    EXPECT_NE(coll->FirstChildElement("Element_2"), nullptr);

    ar->SetStoring(0);
    nArray<Pair> back;
    // Larger than the stored array on purpose: reading sets the size to 3 and does not merely fill
    // the first three.
    back.SetSize(7);
    SerializeArray(ar.ar, "Pairs", back);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[2].a, 12);
    // Unlike single values, an array that is absent does not keep what it had; it is emptied.
    SerializeArray(ar.ar, "Absent", back);
    EXPECT_EQ(back.GetSize(), 0);
}

// Depth alone decides: files nested too deeply are refused without a
// crash, also where markup hides a tag end in a quoted value or in a
// declaration (quickly: nothing deep is parsed); a shallow file holding
// more than a million "<" (in a comment) loads.
TEST(nArchive, DeeplyNestedFilesAreRefusedWithoutACrash)
{
    std::string folder = CaseFolder();
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        out.reserve(s.size() * size_t(n));
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Gives depth openings, one text and as many closings, a well-formed body whose only unusual
    // trait is its depth.
    auto nested = [&](int depth) { return repeat("<a>", depth) + "x" + repeat("</a>", depth); };
    const struct {
        const char* what;
        std::string body;
        bool loads;
    } cases[] = {
        {"200 levels", nested(200), true},
        {"200000 levels", nested(200000), false},
        {"many openings in a comment", "<!--" + std::string(1200000, '<') + "--><a>x</a>", true},
        {"a quoted tag end", repeat("<a b=\"/>\">", 200000) + "<a>x</a>", false},
        {"a tag end inside a declaration", repeat("<a><?xml version=\">\" </z>?>", 200000) + "<a>x</a>", false},
    };
    // In the quoted case a scan that took the "/>" inside the quotes for a tag end would see no
    // nesting at all. In the declaration case, stopping at the quoted ">" would let the false </z>
    // cancel each <a>. Both are really 200000 levels deep, enough to exhaust the stack of a
    // recursive parser.
    for (const auto& c : cases) {
        std::string file = folder + "\\deep.xml";
        ASSERT_TRUE(WriteTextFile(file, "<?xml version=\"1.0\" ?><Morvantix>" + c.body + "</Morvantix>"));
        Archive ar;
        EXPECT_EQ(ar->Load(file.c_str()), c.loads) << c.what;
        CString value;
        EXPECT_EQ(ar->ReadString("a", value), c.loads) << c.what;
    }
}

TEST(nArchive, TextsOfTheAnsiCodePageRoundTripAndOlderFilesLoad)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\texts.xml";
    // High bytes are the hard part: in UTF-8, 0xE4 would open a sequence of three bytes and could
    // swallow what follows. The last text puts such a byte right before a character that has to be
    // escaped.
    const char* texts[] = {"C:\\Filme\\M\xfc"
                           "ller \x96 \xc4rger.mpg",
                           "\xe4\xf6\xfc\xdf", "x\xfc<y&z"};
    for (const char* text : texts) {
        {
            Archive ar;
            ar->SetStoring(1);
            ar->WriteString("t", text);
            // A second value behind the text shows that its bytes did not upset the parsing of the
            // rest.
            ar->WriteString("u", "after");
            ASSERT_TRUE(ar->Save(file.c_str()));
        }
        Archive ar;
        ASSERT_TRUE(ar->Load(file.c_str())) << text;
        CString t, u;
        EXPECT_TRUE(ar->ReadString("t", t));
        EXPECT_STREQ(t, text);
        EXPECT_TRUE(ar->ReadString("u", u));
        EXPECT_STREQ(u, "after");
    }
    // A file that holds its texts in the ANSI code page, as written before.
    ASSERT_TRUE(WriteTextFile(file, "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<Morvantix>\r\n"
                                    "    <t>M\xfcller.mpg</t>\r\n    <u>after</u>\r\n</Morvantix>\r\n"));
    Archive ar;
    // The file names no encoding, so its raw 0xFC byte has to come back as the same byte.
    ASSERT_TRUE(ar->Load(file.c_str()));
    CString t, u;
    EXPECT_TRUE(ar->ReadString("t", t));
    EXPECT_STREQ(t, "M\xfcller.mpg");
    EXPECT_TRUE(ar->ReadString("u", u));
    EXPECT_STREQ(u, "after");
}
