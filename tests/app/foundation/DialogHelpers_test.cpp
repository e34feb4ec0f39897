// Filling a dialog's texts from the string table, and command routing to a
// second command target.
#include <gtest/gtest.h>

#include <string>

#include "AfxWin.h"
#include "FoundationTestIds.h"
#include "UiHelpers.h"

namespace {

std::string TextOf(HWND dialog, int id)
{
    // Zeroed, so that a control whose text cannot be read gives an empty string.
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// The module that handles the dialog's commands.
class Module : public CCmdTarget {
public:
    int routed = 0;
    int updates = 0;
    void OnRouted() { ++routed; }
    void OnUpdateRouted(CCmdUI* ui)
    {
        ++updates;
        ui->Enable(enableRouted);
    }
    // Starts as FALSE while the button starts enabled, so the first update pass makes a visible
    // change.
    BOOL enableRouted = FALSE;

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Module, CCmdTarget)
ON_COMMAND(IDC_TEST_ROUTED, OnRouted)
ON_UPDATE_COMMAND_UI(IDC_TEST_ROUTED, OnUpdateRouted)
END_MESSAGE_MAP()

class ChildrenDialog : public CDialog {
public:
    explicit ChildrenDialog(CCmdTarget* module) : CDialog(IDD_TEST_CHILDREN), m_pModule(module) {}
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        // Commands, update requests and handler queries all come through here with their code and
        // info unchanged. The module may be null, as in the first test.
        return RouteCmdMsg(this, m_pModule, id, code, extra, info);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Attaches a CButton object to this control; the first test expects such a button to keep
        // its own text, "owned".
        m_Owned.SubclassDlgItem(IDC_TEST_OWNED, this);
        return TRUE;
    }
    CButton m_Owned;
    CCmdTarget* m_pModule;
};

}  // namespace

TEST(SkinDialogChildren, ButtonsAndLabelsWithStringsOnly)
{
    ChildrenDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Create(IDD_TEST_CHILDREN, nullptr));
    // Typed before the call, so that replacing the edit's content would show.
    SetDlgItemTextA(dialog, IDC_TEST_EDIT, "typed");
    SkinDialogChildren(&dialog);
    EXPECT_EQ(TextOf(dialog, IDC_TEST_BUTTON), "Translated button");
    EXPECT_EQ(TextOf(dialog, IDC_TEST_LABEL), "Translated label");
    EXPECT_EQ(TextOf(dialog, IDC_TEST_BUTTON_PLAIN), "plain");
    EXPECT_EQ(TextOf(dialog, IDC_TEST_EDIT), "typed");
    EXPECT_EQ(TextOf(dialog, IDC_TEST_OWNED), "owned");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_TEST_LISTBOX, LB_GETCOUNT, 0, 0), 0);
    SkinDialogChildren(nullptr);
    dialog.DestroyWindow();
}

TEST(RouteCmdMsg, CommandsReachTheModuleAndControlsFollowIt)
{
    Module module;
    // Declared after the module it points to, so it is destroyed first and its pointer never
    // outlives the module.
    ChildrenDialog dialog(&module);
    ASSERT_TRUE(dialog.Create(IDD_TEST_CHILDREN, nullptr));
    HWND routed = GetDlgItem(dialog, IDC_TEST_ROUTED);
    ASSERT_TRUE(IsWindowEnabled(routed));
    // Built like a real click: id and BN_CLICKED in wParam, the button's handle in lParam.
    // SendMessageA returns after the handling, so the counters can be read at once.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_TEST_ROUTED, BN_CLICKED), reinterpret_cast<LPARAM>(routed));
    EXPECT_EQ(module.routed, 1);
    // After the command the controls were updated from the module: disabled
    // by its handler; a control without a handler stays enabled.
    EXPECT_GE(module.updates, 1);
    EXPECT_FALSE(IsWindowEnabled(routed));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_TEST_UNROUTED)));
    module.enableRouted = TRUE;
    // The module has no handler for this command, so routed stays at 1, yet the controls are
    // updated after it too and the routed button follows the changed flag.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_TEST_UNROUTED, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_TEST_UNROUTED)));
    EXPECT_EQ(module.routed, 1);
    EXPECT_TRUE(IsWindowEnabled(routed));

    // A handler query only asks: it runs nothing and tells the truth.
    AFX_CMDHANDLERINFO info = {};
    // With an info structure passed, the handler found is reported in pTarget instead of being
    // called.
    EXPECT_TRUE(dialog.OnCmdMsg(IDC_TEST_ROUTED, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &module);
    EXPECT_FALSE(dialog.OnCmdMsg(IDC_TEST_UNROUTED, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(module.routed, 1);
    dialog.DestroyWindow();
}

TEST(RouteCmdMsg, OkAndCancelStayWithTheDialog)
{
    Module module;
    ChildrenDialog dialog(&module);
    ASSERT_TRUE(dialog.Create(IDD_TEST_CHILDREN, nullptr));
    // Shown first, since the check for a hidden dialog would otherwise pass without any handler
    // having run.
    dialog.ShowWindow(SW_SHOW);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A modeless dialog's OK hides it (the dialog's own handler ran).
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(module.routed, 0);
    dialog.DestroyWindow();
}
