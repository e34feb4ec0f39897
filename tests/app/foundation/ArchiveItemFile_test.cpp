/*
 * Checks that an item saved to an XML file under a tag comes back only when the same tag is asked
 * for. A small item with a number and a text goes through ArchiveItemPath, whose second argument
 * is false to save and true to load. Loading reports a wrong file by an MFC archive exception,
 * while saving reports failure by its return value, so the two are tested differently.
 */
#include <gtest/gtest.h>

#include <string>

#include "AfxException.h"
#include "ArchiveItemFile.h"
#include "FoundationTestFiles.h"
#include "nArchive.h"

namespace {

class Profile : public iArchiveItem {
public:
    void Serialize(iArchive* ar) override
    {
        SerializeBinary(ar, "bitrate", bitrate);
        SerializeString(ar, "name", name);
    }
    int bitrate = 0;
    CString name;
};

// The cause of the archive exception that f throws; -1 when it throws none.
template <class F> int ArchiveCause(F f)
{
    try {
        f();
    } catch (CArchiveException* e) {
        // The cause is read before Delete, which frees the exception; MFC throws it by pointer and
        // leaves that to the catcher.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace

TEST(ArchiveItemFile, SavedProfileRoundTripsUnderItsTag)
{
    std::string file = CaseFolder() + "\\a." ITEMFILE_PROFILE_EXT;
    Profile saved;
    saved.bitrate = 6000;
    // The angle brackets would break the XML if they were written unescaped.
    saved.name = "DVD <high>";
    ASSERT_TRUE(ArchiveItemPath(&saved, false, file.c_str(), ITEMFILE_PROFILE_TAG));

    nArchive* ar = CreateArchive();
    ASSERT_TRUE(ar->Load(file.c_str()));
    std::string children;
    // The file is read again as plain XML to pin the order of the children: the version tag first,
    // then the element named by the item's tag.
    for (TiXmlElement* e = ar->GetCurrentElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        children += std::string(e->Value()) + ";";
    EXPECT_EQ(children, "VersionTag;QZPF_PRO_201;");
    ar->Release();

    Profile loaded;
    EXPECT_TRUE(ArchiveItemPath(&loaded, true, file.c_str(), ITEMFILE_PROFILE_TAG));
    EXPECT_EQ(loaded.bitrate, 6000);
    EXPECT_STREQ(loaded.name, "DVD <high>");
}

TEST(ArchiveItemFile, WrongTagRaisesBadSchemaAndLeavesTheItem)
{
    std::string folder = CaseFolder();
    std::string project = folder + "\\p." ITEMFILE_CONVERT_EXT;
    Profile other;
    other.bitrate = 1;
    // A valid file of the same item, but under the convert tag, so only the tag can be the reason
    // for the refusal.
    ASSERT_TRUE(ArchiveItemPath(&other, false, project.c_str(), ITEMFILE_CONVERT_TAG));
    std::string foreign = folder + "\\foreign.xml";
    ASSERT_TRUE(WriteTextFile(foreign, "<?xml version=\"1.0\" ?><Other><VersionTag>QZPF_PRO_201</VersionTag></Other>"));
    std::string lower = folder + "\\lower.xml";
    ASSERT_TRUE(WriteTextFile(lower, "<Morvantix><VersionTag>qzpf_pro_201</VersionTag><qzpf_pro_201/></Morvantix>"));

    // The lower-case file shows that tags are compared with case, and the missing file that it
    // raises the same cause as a wrong tag.
    for (const std::string& file : {project, foreign, lower, folder + "\\missing.pro.qzpf"}) {
        Profile item;
        item.bitrate = 42;
        item.name = "mine";
        EXPECT_EQ(ArchiveCause([&] { ArchiveItemPath(&item, true, file.c_str(), ITEMFILE_PROFILE_TAG); }),
                  CArchiveException::badSchema)
            << file;
        EXPECT_EQ(item.bitrate, 42);
        EXPECT_STREQ(item.name, "mine");
    }
    EXPECT_EQ(CArchiveException::badSchema, 7);
}

TEST(ArchiveItemFile, FailedSaveIsReported)
{
    Profile item;
    EXPECT_FALSE(ArchiveItemPath(&item, false, (ReadOnlyFolder() + "\\x.pro.qzpf").c_str(), ITEMFILE_PROFILE_TAG));
    EXPECT_FALSE(ArchiveItemPath(&item, false, (CaseFolder() + "\\missing\\x.pro.qzpf").c_str(), ITEMFILE_PROFILE_TAG));
    EXPECT_FALSE(ArchiveItemPath(&item, false, (CaseFolder() + "\\x.pro.qzpf").c_str(), ""));       // no tag
    EXPECT_FALSE(ArchiveItemFile(&item, true, ITEMFILE_PROFILE_FILTER, "", ITEMFILE_PROFILE_EXT));  // no dialog
}
