/*
 * Shows a hint box unless its stored switch is off. ShowTip remembers the id, checks the switch
 * and opens the dialog; OnAlwaysShow writes the switch back under the same id. The value name is
 * the id in decimal, so renumbering a string detaches it from the user's stored choice.
 */
#include "CMessage.h"

#include <cstdio>

#include "AppRegistry.h"
#include "DialogsResource.h"
#include "SettingsAccess.h"
#include "TranslateText.h"

namespace {

CString TipsKey()
{
    CString key = g_AppRegistryRoot;
    key += "\\ShowTips";
    return key;
}

CString ValueName(int messageId)
{
    char name[16];
    // The longest 32-bit number, -2147483648, needs 12 bytes with its terminator.
    snprintf(name, sizeof name, "%d", messageId);
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMessage, CDialog)
ON_BN_CLICKED(IDC_MESSAGE_ALWAYS, OnAlwaysShow)
END_MESSAGE_MAP()

CMessage::CMessage(CWnd* parent) : CDialog(IDD_MESSAGE, parent) {}

CMessage::~CMessage() = default;

void CMessage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MESSAGE_ALWAYS, m_nShow);
    DDX_Text(pDX, IDC_MESSAGE_TEXT, m_strText);
}

int CMessage::IsTipEnabled(int messageId)
{
    // The last argument is the default for a hint without a stored value.
    return GetSettingInt(TipsKey(), ValueName(messageId), 1);
}

void CMessage::SetTipEnabled(int messageId, int enabled)
{
    SetSettingInt(TipsKey(), ValueName(messageId), static_cast<DWORD>(enabled));
}

int CMessage::ShowTip(int messageId, const char* english)
{
    m_nMessageId = messageId;
    if (IsTipEnabled(messageId) == 0)
        return 1;
    m_strText = TranslateText(static_cast<UINT>(messageId));
    if (m_strText.IsEmpty() && english)
        m_strText = english;
    DoModal();
    return 1;
}

void CMessage::OnAlwaysShow()
{
    m_nShow = m_nShow ? 0 : 1;
    // An id of 0 means ShowTip has not named a hint, so there is nothing to store.
    if (m_nMessageId != 0)
        SetTipEnabled(m_nMessageId, IsDlgButtonChecked(IDC_MESSAGE_ALWAYS) ? 1 : 0);
}
