// The window part of our MFC-like layer (ANSI Win32).  Include this one
// header (it includes afx.h, the core classes).  What it offers, by header:
//
// AfxMsgMap.h      message maps: DECLARE_MESSAGE_MAP, BEGIN_/END_MESSAGE_MAP,
//                  ON_COMMAND(_EX/_RANGE), ON_UPDATE_COMMAND_UI(_RANGE/_REFLECT),
//                  ON_CONTROL(_RANGE/_REFLECT/_REFLECT_EX), ON_BN_/ON_EN_/
//                  ON_CBN_/ON_LBN_/ON_STN_xxx, ON_NOTIFY(_RANGE/_EX/_REFLECT/
//                  _REFLECT_EX), ON_MESSAGE, ON_REGISTERED_MESSAGE, ON_WM_xxx
//                  and the reflected ON_WM_xxx_REFLECT; CN_COMMAND,
//                  CN_UPDATE_COMMAND_UI, WM_REFLECT_BASE, AFX_NOTIFY,
//                  AFX_CMDHANDLERINFO
// AfxCmdTarget.h   CCmdTarget (OnCmdMsg, wait cursor), CCmdUI (Enable,
//                  SetCheck, SetRadio, SetText, ContinueRouting, DoUpdate),
//                  AfxUpdateMenuPopupUI
// AfxWnd.h         CWnd (handle maps, creation, subclassing, WindowProc,
//                  reflection, PreTranslateMessage, UpdateDialogControls,
//                  UpdateData, window and dialog-item members, default
//                  handlers), AfxWndProc, AfxRegisterWndClass,
//                  AfxRegisterClass, AfxTrimTempMaps, AfxSetWindowText
// AfxDialog.h      CDialog, CDataExchange, DDX_xxx, DDV_xxx
// AfxWinApp.h      CWinThread, CWinApp, CCommandLineInfo, AfxParseCommandLine,
//                  AfxWinMain, AfxGetApp, AfxGetThread, AfxGetMainWnd,
//                  AfxGetAppName, AfxPreTranslateMessage, AfxMessageBox,
//                  AfxOleInit, ID_APP_EXIT, AFX_IDS_APP_TITLE
// AfxControls.h    CButton, CStatic, CEdit, CComboBox, CListBox, CScrollBar
// AfxCommonCtrls.h CImageList, CSliderCtrl, CProgressCtrl, CHeaderCtrl,
//                  CListCtrl, CTreeCtrl, CToolTipCtrl
// AfxMenu.h        CMenu
// AfxGdi.h         CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn, CDC,
//                  CPaintDC, CClientDC, CWindowDC
// AfxFileDialog.h  CFileDialog
#pragma once

#include "afx.h"

#include "AfxCmdTarget.h"
#include "AfxCommonCtrls.h"
#include "AfxControls.h"
#include "AfxDialog.h"
#include "AfxFileDialog.h"
#include "AfxGdi.h"
#include "AfxMenu.h"
#include "AfxMsgMap.h"
#include "AfxWinApp.h"
#include "AfxWnd.h"
