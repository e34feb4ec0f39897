// Child notifications reflected to the control's own object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin_test_util.h"

namespace {

// Checks that a notification from a child control is offered to the object attached to that
// control, and that this object's answer decides whether the parent dialog's map runs as well. The
// click and list handlers append a name to this shared log, and a test compares it with the
// expected order of handlers. The fixture empties the log and creates the dialog before each test.
// Controls start without an object and gain one through SubclassDlgItem, so a test can compare the
// route before and after.
std::vector<std::string> g_log;

class CReflectButton : public CButton {
protected:
    afx_msg void OnClicked() { g_log.push_back("button"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

// Handles the click and, as asked, lets the parent see it too.
class CReflectExButton : public CButton {
public:
    // Returned by OnClicked: TRUE ends the routing at the control, FALSE lets the parent's map run
    // next.
    BOOL m_bHandled = FALSE;

protected:
    afx_msg BOOL OnClicked()
    {
        g_log.push_back("button");
        return m_bHandled;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectExButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CColorStatic : public CStatic {
public:
    // A member, not a local in CtlColor, because the returned handle is used for painting after
    // the handler has returned.
    CBrush m_brush{RGB(200, 0, 0)};

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        EXPECT_EQ(nCtlColor, (UINT)CTLCOLOR_STATIC);
        // The text background is a separate setting of the DC. Without this call the character
        // cells would keep the DC's own background colour instead of the brush's red.
        pDC->SetBkColor(RGB(200, 0, 0));
        return m_brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CNotifyList : public CListCtrl {
protected:
    // The result 5 differs from the parent's 9, so the value SendMessage returns is enough to tell
    // which handler answered.
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        EXPECT_EQ(pNMHDR->code, (UINT)NM_CLICK);
        g_log.push_back("list");
        *pResult = 5;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifyList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

class CParentDialog : public CDialog {
public:
    CParentDialog() : CDialog(IDD_TEST) {}
    int m_nCtlColorCalls = 0;

protected:
    afx_msg void OnReflectClicked() { g_log.push_back("parent"); }
    afx_msg void OnListClick(NMHDR*, LRESULT* pResult)
    {
        g_log.push_back("parent");
        *pResult = 9;
    }
    // The parent's own handler runs first and hands on to the base, which
    // asks the control.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        m_nCtlColorCalls++;
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentDialog, CDialog)
ON_BN_CLICKED(IDC_REFLECT, OnReflectClicked)
ON_NOTIFY(NM_CLICK, IDC_LIST, OnListClick)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class ReflectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is global and outlives each fixture, so entries from an earlier test have to go
        // first.
        g_log.clear();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the
        // dialog's window without checking it.
        ASSERT_TRUE(m_dlg.Create(IDD_TEST));
    }
    void TearDown() override { m_dlg.DestroyWindow(); }
    // BM_CLICK makes the button itself notify its parent, which exercises the whole route. The
    // message is sent, not posted, so the log can be read as soon as Click returns.
    void Click(int nID) { ::SendMessageA(::GetDlgItem(m_dlg.m_hWnd, nID), BM_CLICK, 0, 0); }
    CParentDialog m_dlg;
};

TEST_F(ReflectionTest, ControlReflectHandlerRunsInsteadOfTheParentsMap)
{
    Click(IDC_REFLECT);
    EXPECT_EQ(g_log, std::vector<std::string>{"parent"});  // no object yet

    g_log.clear();
    // Declared in the test body, so it is destroyed before TearDown and lets go of a window that
    // still exists.
    CReflectButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_REFLECT, &m_dlg));
    Click(IDC_REFLECT);
    EXPECT_EQ(g_log, std::vector<std::string>{"button"});
}

TEST_F(ReflectionTest, ReflectExHandlerDecidesWhetherTheParentSeesIt)
{
    CReflectExButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_REFLECT, &m_dlg));
    Click(IDC_REFLECT);
    EXPECT_EQ(g_log, (std::vector<std::string>{"button", "parent"}));
    g_log.clear();
    button.m_bHandled = TRUE;
    Click(IDC_REFLECT);
    EXPECT_EQ(g_log, std::vector<std::string>{"button"});
}

TEST_F(ReflectionTest, ReflectedNotifyAnswersForTheControl)
{
    HWND hWndList = ::GetDlgItem(m_dlg.m_hWnd, IDC_LIST);
    // The header names the real list window as its sender, which ties the hand-made notification
    // to the object attached later.
    NMHDR hdr = {hWndList, (UINT_PTR)IDC_LIST, (UINT)NM_CLICK};
    EXPECT_EQ(m_dlg.SendMessage(WM_NOTIFY, IDC_LIST, (LPARAM)&hdr), 9);
    EXPECT_EQ(g_log, std::vector<std::string>{"parent"});

    g_log.clear();
    CNotifyList list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_LIST, &m_dlg));
    EXPECT_EQ(m_dlg.SendMessage(WM_NOTIFY, IDC_LIST, (LPARAM)&hdr), 5);
    EXPECT_EQ(g_log, std::vector<std::string>{"list"});
}

TEST_F(ReflectionTest, ReflectedColorBrushIsUsedToPaintTheControl)
{
    CColorStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(IDC_LABEL, &m_dlg));
    HWND hWndLabel = label.m_hWnd;
    RECT rc;
    ::GetClientRect(hWndLabel, &rc);

    HDC hScreen = ::GetDC(NULL);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    // Made from the screen DC, since a new memory DC is monochrome. A client rectangle starts at
    // 0,0, so right and bottom are its width and height.
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
    ::ReleaseDC(NULL, hScreen);
    // Kept so that it can be selected back: a bitmap cannot be deleted while a DC holds it.
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    ::PatBlt(hMem, 0, 0, rc.right, rc.bottom, WHITENESS);

    // The parent's answer to the control's colour request is the control's brush.
    EXPECT_EQ((HBRUSH)m_dlg.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hMem, (LPARAM)hWndLabel), (HBRUSH)label.m_brush);
    EXPECT_EQ(m_dlg.m_nCtlColorCalls, 1);
    // And the control paints its background with it.
    ::SendMessageA(hWndLabel, WM_PRINTCLIENT, (WPARAM)hMem, PRF_CLIENT | PRF_ERASEBKGND);
    // The bitmap was filled with white beforehand, so red here has to come from the label's
    // painting.
    EXPECT_EQ(::GetPixel(hMem, rc.right - 2, rc.bottom - 2), RGB(200, 0, 0));

    // A control without an object gets the default brush.
    HWND hWndPlain = ::GetDlgItem(m_dlg.m_hWnd, IDC_PLAIN);
    EXPECT_NE((HBRUSH)m_dlg.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hMem, (LPARAM)hWndPlain), (HBRUSH)label.m_brush);

    ::SelectObject(hMem, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
}

TEST_F(ReflectionTest, ReflectionWorksWithoutAParentHandler)
{
    // A plain CDialog has no colour handler of its own: the base reflects.
    CDialog plain;
    ASSERT_TRUE(plain.Create(IDD_TEST));
    CColorStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(IDC_LABEL, &plain));
    HDC hDC = ::GetDC(plain.m_hWnd);
    EXPECT_EQ((HBRUSH)plain.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hDC, (LPARAM)label.m_hWnd), (HBRUSH)label.m_brush);
    ::ReleaseDC(plain.m_hWnd, hDC);
    // TearDown covers only m_dlg, so this second dialog is closed by hand.
    plain.DestroyWindow();
}

}  // namespace
