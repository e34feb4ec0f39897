// The decoder selection dialog over the prefix's registered filters, and
// its merit arithmetic. The merit change touches a registration every
// graph of the prefix sees, so this exe runs alone and puts it back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CDecoderSelectDlg.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "FilterMerit.h"
#include "ModalScript.h"

using namespace dialogdriver;

namespace {

// The merit change and the registry query both use this string, so what the test writes and what
// it reads back belong to the same registration.
const char kSplitterClsid[] = "{0994D1E8-B697-47DE-B1E3-36D26937D5B4}";
const char kSplitterName[] = "Tervalis MPEG Splitter";

struct ComInit {
    ComInit() { CoInitialize(nullptr); }
    ~ComInit() { CoUninitialize(); }
};

// The merit bytes of the registration as reg.exe prints the binary value.
std::string FilterDataQuery()
{
    return RegQuery(std::string("HKCR\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\") + kSplitterClsid,
                    "FilterData");
}

}  // namespace

// The step is 0x01000000 or 0x00100000, depending on the merit and the direction: 0x00600000 rises
// by the large step to 0x01600000 and falls by the small one to 0x00500000, while 0x0F000000 does
// the reverse. A step past either end stops there, so 0x00050000 falls to 0. The row 0x7FF80000
// rises across the sign bit, which needs unsigned arithmetic.
TEST(DecoderMerit, HigherAndLowerStepAndClampAtBothEnds)
{
    struct Case {
        unsigned long merit, higher, lower;
    } cases[] = {
        {0x0F000000, 0x0F100000, 0x0E000000}, {0x00600000, 0x01600000, 0x00500000},
        {0x03000000, 0x04000000, 0x02F00000}, {0x00200000, 0x01200000, 0x00100000},
        {0x00000000, 0x01000000, 0x00000000}, {0x00050000, 0x01050000, 0x00000000},
        {0x7FF80000, 0x80080000, 0x7EF80000},
        {0xFFFF0000, 0xFFFFFFFF, 0xFFEF0000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFEFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.merit);
        EXPECT_EQ(RaiseFilterMerit(c.merit), c.higher);
        EXPECT_EQ(LowerFilterMerit(c.merit), c.lower);
    }
}

TEST(DecoderSelection, NothingSelectedReadsUndefined)
{
    CDecoderSelectDlg codecs(nullptr);
    CString name;
    codecs.GetSelectedName(name);
    EXPECT_STREQ(name, "undefined");
    EXPECT_FALSE(codecs.SelectByName("no filter has this name"));
}

TEST(DecoderSelection, AllTypesListTheSplitterAndHigherWritesItsMerit)
{
    // Declared first, so COM closes after the script and the dialog object are gone, also when an
    // ASSERT returns early.
    ComInit com;
    CLSID splitter;
    wchar_t wide[64];
    MultiByteToWideChar(CP_ACP, 0, kSplitterClsid, -1, wide, 64);
    ASSERT_EQ(CLSIDFromString(wide, &splitter), S_OK);
    ASSERT_EQ(SetFilterMerit(splitter, 0x00200000), 0);

    // The script fills these and the checks wait until the dialog has closed, so a failed check
    // cannot leave DoModal waiting.
    std::string meritShown, meritAfter, nameShown, pathShown;
    bool listed = false;
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog || !GetDlgItem(dialog, IDC_CODEC_KIND))
            return false;
        HWND kinds = Item(dialog, IDC_CODEC_KIND);
        // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE that a user's choice would
        // cause is sent by hand; the list box below needs the same.
        SendMessageA(kinds, CB_SETCURSEL, CDecoderSelectDlg::KIND_ALL, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CODEC_KIND, CBN_SELCHANGE), reinterpret_cast<LPARAM>(kinds));
        HWND list = Item(dialog, IDC_CODEC_LIST);
        int index = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(kSplitterName)));
        listed = index >= 0;
        if (listed) {
            SendMessageA(list, LB_SETCURSEL, index, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CODEC_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            nameShown = ItemText(dialog, IDC_CODEC_NAME);
            pathShown = ItemText(dialog, IDC_CODEC_PATH);
            meritShown = ItemText(dialog, IDC_CODEC_MERIT);
            Click(dialog, IDC_CODEC_HIGHER);
            meritAfter = ItemText(dialog, IDC_CODEC_MERIT);
        }
        // Posted rather than sent, so the script returns before the dialog handles it. It also
        // goes out when the splitter is not listed, since DoModal would otherwise keep waiting.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    CDecoderSelectDlg codecs(nullptr);
    EXPECT_EQ(codecs.DoModal(), IDOK);
    std::string query = FilterDataQuery();
    // This comes after the query, which must see the raised merit, and before the first ASSERT
    // below, which would return with the registration still changed.
    SetFilterMerit(splitter, 0x00200000);

    ASSERT_TRUE(listed);
    EXPECT_EQ(nameShown, kSplitterName);
    EXPECT_NE(pathShown.find("mpgsplitter"), std::string::npos) << pathShown;
    EXPECT_EQ(meritShown, "00200000");
    EXPECT_EQ(meritAfter, "01200000");
    // The value's bytes 4-7, little-endian, as reg.exe prints them.
    size_t data = query.find("REG_BINARY");
    ASSERT_NE(data, std::string::npos) << query;
    std::string bytes = query.substr(query.find_first_not_of(" \t", data + 10));
    // Two hex digits a byte put bytes 4-7 at characters 8-15; 0x01200000 is stored as 00 00 20 01.
    EXPECT_EQ(bytes.substr(8, 8), "00002001") << bytes;
    CString selected;
    codecs.GetSelectedName(selected);
    EXPECT_STREQ(selected, kSplitterName);
}
