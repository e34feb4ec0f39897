// The items of a skinned panel, as its owner adds them (CSkinPanel).
#pragma once

#include "AfxWin.h"

class iAlphaZoneCombobox;

// What iSkinPanel::AddControl makes of one zone.
struct SkinControlDesc {
    UINT zoneId = 0;
    UINT commandId = 0;
    int kind = 0;
    int unused = 0;
    // Auto-repeat while held, in milliseconds; 0 = none.
    int repeatPeriod = 0;
    CString text;
    COLORREF textColor = 0;
    COLORREF disabledTextColor = 0;
    UINT format = 0;
    CString unusedText;
};

class iSkinPanel {
public:
    // Item kinds.
    enum { KindButton = 0, KindText = 1, KindProgress = 2, KindSlider = 3, KindPlain = 4, KindOpener = 5 };

    // A zone that opens popup below the anchor zone.
    virtual void AddPopupItem(UINT zoneId, UINT commandId, iAlphaZoneCombobox* popup, UINT anchorZoneId) = 0;
    virtual void AddItem(UINT zoneId, UINT commandId, int kind, int unused, int repeatPeriod) = 0;
    virtual void AddControl(const SkinControlDesc& desc) = 0;
    // The font of the item texts (the colours are not used).
    virtual void SetFont(const LOGFONTA* font, COLORREF color, COLORREF disabledColor) = 0;

protected:
    ~iSkinPanel() = default;
};
