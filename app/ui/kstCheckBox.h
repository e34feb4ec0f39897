// kstCheckBox: a check box drawn from the skin's "check" set (NORMAL when
// unchecked, DOWN when checked), its caption beside the picture in the skin
// font and the skin's module text colours. It keeps its check itself and
// toggles on a click and on the space key.
#pragma once

#include "AfxWin.h"

class CSkinImageSet;

class kstCheckBox : public CButton {
    DECLARE_DYNAMIC(kstCheckBox)

public:
    // False for a null set.
    bool SetImageSet(CSkinImageSet* images);
    bool IsChecked() const { return m_bChecked != 0; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BYTE m_bChecked = 0;
    CSkinImageSet* m_pImages = nullptr;
};
