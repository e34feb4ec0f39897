// nDataList: the virtual (owner-data) report list over a list model. It
// keeps no rows: it attaches to a model (model.AddClient(&list, true) fills
// it at once) and answers every question of the list view from it, so
// selection, the current row, order, editing (double click) and deletion
// (the Delete key) live in the model. It detaches itself when its window is
// destroyed. Unattached it shows nothing and ignores selection, focus, drop
// and Delete (the parent is still told of the key).
//
//   DDX_Control(pDX, IDC_LOG_LIST, m_List);      // template: LVS_REPORT | LVS_OWNERDATA
//   g_Logger->AddClient(&m_List, true);
#pragma once

#include "iMapServer.h"
#include "nListCtrl.h"

class nDataList : public nListCtrl, public iMapClient {
public:
    nDataList();
    ~nDataList() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    // nListCtrl, forwarded to the model.
    bool DrawItem(int row, int column, HDC dc, RECT* cell, int reserved1, int reserved2) override;
    void ItemAction(int row, int a, int b, int c, int d) override;
    bool ItemMouse(int row, int column, UINT message, WPARAM wParam, int x, int y) override;
    void OnSelect(int row, bool selected) override;
    void OnSelectRange(int first, int last, bool selected) override;
    void GetDispInfo(LVITEMA* item) override;
    void OnActivate(int row, int column) override;
    void OnDrop(int position) override;
    void OnFocus(int row) override;

    // iMapClient.
    void SetItemCount(int count) override;
    void Refresh() override;
    void SetCurrent(int row) override;

protected:
    void PostNcDestroy() override;
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    // While the list copies the model's state into itself, the list view's
    // echoes of that state are not sent back to the model.
    bool m_bRefreshing = false;
};
