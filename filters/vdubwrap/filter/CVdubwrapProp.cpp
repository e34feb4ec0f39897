/*
 * Lets the user pick a plug-in, configure it and start it through IVdubwrap, along with editing
 * the filter's two parameters. Browse loads a file at once and sets loaded_, whereas parameters
 * and the start wait for OnApplyChanges. configured_ records that the plug-in's dialog was
 * completed from the button, so that Apply doesn't open it again. active_ separates the user's
 * edits from the page's own filling of its controls.
 */
#include "CVdubwrapProp.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include <commdlg.h>

#include "VdubwrapResource.h"

namespace {
const char kCaption[] = "DirectShow VDF";
}

CUnknown* WINAPI CVdubwrapProp::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CVdubwrapProp* page = new (std::nothrow) CVdubwrapProp(outer);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CVdubwrapProp::CVdubwrapProp(LPUNKNOWN outer)
    : CBasePropertyPage("CVdubwrapProp", outer, IDD_VDUBWRAP_PAGE, IDS_VDUBWRAP_TITLE)
{}

HRESULT CVdubwrapProp::OnConnect(IUnknown* unknown)
{
    if (!unknown || FAILED(unknown->QueryInterface(IID_IVdubwrap, reinterpret_cast<void**>(&vdubwrap_)))) {
        vdubwrap_ = nullptr;
        return E_NOINTERFACE;
    }
    active_ = false;
    return S_OK;
}

HRESULT CVdubwrapProp::OnDisconnect()
{
    if (!vdubwrap_)
        return E_UNEXPECTED;
    vdubwrap_->Release();
    vdubwrap_ = nullptr;
    return S_OK;
}

HRESULT CVdubwrapProp::OnActivate()
{
    if (!vdubwrap_)
        return E_UNEXPECTED;
    vdubwrap_->GetParameters(&parameters_);
    CheckDlgButton(m_hwnd, IDC_VDUBWRAP_PARAMETERS1, parameters_.Parameters1 ? BST_CHECKED : BST_UNCHECKED);
    char text[64];
    snprintf(text, sizeof text, "%f", parameters_.Parameters2);
    SetDlgItemTextA(m_hwnd, IDC_VDUBWRAP_PARAMETERS2, text);
    // Set last, because filling the edit above sends change notifications that would otherwise
    // mark the page dirty before the user touched it.
    active_ = true;
    return S_OK;
}

HRESULT CVdubwrapProp::OnDeactivate()
{
    active_ = false;
    return S_OK;
}

void CVdubwrapProp::Message(const char* text, UINT icon) const
{
    MessageBoxA(m_hwnd, text, kCaption, MB_OK | icon);
}

void CVdubwrapProp::Browse()
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hwnd;
    // The filter list must end with two zeros; the second one is the literal's own terminator.
    ofn.lpstrFilter = "Virtual Dub Filters (*.vdf)\0*.vdf\0";
    ofn.lpstrFile = path_;
    ofn.nMaxFile = sizeof path_;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn))
        return;
    // LoadFilter reports failure as S_FALSE, which SUCCEEDED would let through, so the result is
    // compared with S_OK.
    if (vdubwrap_->LoadFilter(path_) != S_OK) {
        Message("Cannot load filter.", MB_ICONERROR);
        return;
    }
    SetDlgItemTextA(m_hwnd, IDC_VDUBWRAP_PATH, path_);
    EnableWindow(GetDlgItem(m_hwnd, IDC_VDUBWRAP_CONFIGURE), TRUE);
    loaded_ = true;
}

bool CVdubwrapProp::ConfigurePlugin()
{
    if (vdubwrap_->Configure(1) != S_OK) {
        Message("There is no configure dialog", MB_ICONWARNING);
        return false;
    }
    return true;
}

INT_PTR CVdubwrapProp::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // A new dialog starts with no plug-in picked, so Apply starts one only after Browse has
        // loaded a file in this dialog.
        loaded_ = configured_ = false;
    } else if (msg == WM_COMMAND && vdubwrap_) {
        const int id = LOWORD(wParam);
        if (id == IDC_VDUBWRAP_BROWSE && HIWORD(wParam) == BN_CLICKED)
            Browse();
        else if (id == IDC_VDUBWRAP_CONFIGURE && HIWORD(wParam) == BN_CLICKED && ConfigurePlugin())
            configured_ = true;
        // Reached for every command once the page is active, so a click on Browse or Configure
        // also enables Apply.
        if (active_) {
            SetDirty();
            return TRUE;
        }
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
}

HRESULT CVdubwrapProp::OnApplyChanges()
{
    if (!vdubwrap_)
        return E_UNEXPECTED;
    parameters_.Parameters1 = IsDlgButtonChecked(m_hwnd, IDC_VDUBWRAP_PARAMETERS1) == BST_CHECKED ? 1 : 0;
    char text[64] = {};
    GetDlgItemTextA(m_hwnd, IDC_VDUBWRAP_PARAMETERS2, text, sizeof text);
    // Text that doesn't begin with a number gives 0.
    parameters_.Parameters2 = strtod(text, nullptr);
    vdubwrap_->SetParameters(&parameters_);
    if (loaded_) {
        // The result is ignored, so a plug-in without a dialog is still started after the message.
        if (!configured_)
            ConfigurePlugin();
        if (vdubwrap_->StartFilter() != S_OK)
            Message("Error in filter", MB_ICONERROR);
    }
    SetClean();
    return S_OK;
}
