/*
 * Offers the caller's texts in a list box and returns the chosen index in m_nSelected.
 * CDialog::OnInitDialog attaches m_List through DoDataExchange, so Fill may run only after that
 * base call.
 */
#include "Selector.h"

#include "DialogsResource.h"

BEGIN_MESSAGE_MAP(Selector, CDialog)
ON_LBN_DBLCLK(IDC_SELECTOR_LIST, OnListDoubleClick)
ON_LBN_SELCHANGE(IDC_SELECTOR_LIST, OnListSelChange)
END_MESSAGE_MAP()

Selector::Selector(CWnd* parent) : CDialog(IDD_SELECTOR, parent) {}

Selector::~Selector() = default;

void Selector::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_OK);
    DDX_Control(pDX, IDCANCEL, m_Cancel);
    DDX_Control(pDX, IDC_SELECTOR_LIST, m_List);
}

BOOL Selector::OnInitDialog()
{
    CDialog::OnInitDialog();
    Fill();
    m_List.SetCurSel(m_nSelected);
    return TRUE;
}

void Selector::Fill()
{
    m_List.ResetContent();
    for (int i = 0; i < m_Texts.GetSize(); ++i)
        m_List.AddString(m_Texts[i]);
    m_List.SetCurSel(m_nSelected);
}

void Selector::OnOK()
{
    int selection = m_List.GetCurSel();
    // LB_ERR is -1; storing 0 instead keeps the result usable as an index.
    m_nSelected = selection == LB_ERR ? 0 : selection;
    CDialog::OnOK();
}

// Goes through OnOK, so the choice is stored before the dialog closes.
void Selector::OnListDoubleClick()
{
    OnOK();
}

void Selector::OnListSelChange() {}
