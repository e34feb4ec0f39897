// A drop-down that a panel zone opens: the panel moves it below its anchor
// zone (MoveTo, screen rectangle) and then toggles it, so that a second
// click closes it.
#pragma once

class iAlphaZoneCombobox {
public:
    virtual int GetCurSel() = 0;
    virtual int Toggle() = 0;
    virtual void MoveTo(int x, int y, int width, int height) = 0;

protected:
    ~iAlphaZoneCombobox() = default;
};
