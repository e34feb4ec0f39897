// The registered MPEG-4 filter's page in a property frame of OLE's, driven
// as a user would: a number beyond the row's range is stored clamped while
// the field keeps what was typed, another profile@level re-reads size and
// bit rate, and closing without Apply drops the edits. A screenshot of the
// frame is left in fixtures/videoencoder/out/codec_page.bmp.
#include <gtest/gtest.h>

#include <olectl.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <vexacodec.h>

#include <ModalScript.h>
#include <TestFiles.h>
#include <PageWindows.h>

namespace {

struct Found {
    int id;
    const char* cls;
    HWND hwnd;
};

BOOL CALLBACK FindControl(HWND hwnd, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    char cls[32] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (GetDlgCtrlID(hwnd) == f->id && lstrcmpiA(cls, f->cls) == 0) {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Control(HWND frame, int id, const char* cls)
{
    Found f = {id, cls, nullptr};
    EnumChildWindows(frame, FindControl, reinterpret_cast<LPARAM>(&f));
    return f.hwnd;
}

std::string TextOf(HWND h)
{
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
}

int PendingValue(IVexaPageProps* props, int index)
{
    CodecPropertyDesc* row = nullptr;
    return props->GetProperty(index, &row) == S_OK ? int(row->value) : -1;
}

TEST(CodecPropertyPage, EditsClampReReadAndRevert)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    IUnknown* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Encoder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    IVexaPageProps* props = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IVexaPageProps, reinterpret_cast<void**>(&props)), S_OK);

    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok)
            failures.push_back(what);
    };
    bool shot = false;
    int step = 0;
    ModalScript script([&] {
        HWND frame = FindModalDialog();
        HWND quant = frame ? Control(frame, 6, "Edit") : nullptr;
        HWND profile = frame ? Control(frame, 0, "ComboBox") : nullptr;
        if (!quant || !profile)
            return false;  // not built yet
        HWND page = GetParent(quant);
        switch (step++) {
        case 0:
            // Typing sends EN_CHANGE to the page.
            SetWindowTextA(quant, "99999");
            check(PendingValue(props, 6) == 31, "99999 stored as " + std::to_string(PendingValue(props, 6)));
            check(TextOf(quant) == "99999", "the field shows " + TextOf(quant));
            return false;
        case 1:
            SendMessageA(profile, CB_SETCURSEL, 2, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(profile));
            check(TextOf(Control(frame, 1, "Edit")) == "352",
                  "width after Simple@L2: " + TextOf(Control(frame, 1, "Edit")));
            check(TextOf(Control(frame, 7, "Edit")) == "128",
                  "bit rate after Simple@L2: " + TextOf(Control(frame, 7, "Edit")));
            check(TextOf(quant) == "31", "the quantiser re-read: " + TextOf(quant));
            return false;
        default:
            shot = mvxtest::SaveWindowShot(frame, mvxtest::fixturePath("videoencoder", "out\\codec_page.bmp"));
            PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
    });
    const CLSID page = CLSID_Mpeg4EncoderPropertyPage;
    const HRESULT hr =
        OleCreatePropertyFrame(nullptr, 0, 0, L"Encoder", 1, &filter, 1, const_cast<CLSID*>(&page), 0, 0, nullptr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(script.Done());
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_TRUE(shot) << "no screenshot, or a blank one";
    // Cancel disconnected the page: the pending settings are the active ones again.
    EXPECT_EQ(PendingValue(props, 6), 6);
    EXPECT_EQ(PendingValue(props, 0), 9);
    props->Release();
    filter->Release();
    OleUninitialize();
}

}  // namespace
