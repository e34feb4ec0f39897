/*
 * Creates the gradient control and gives it a linear ramp from red through orange and yellow to
 * green, with its pegs hidden.
 */
#include "CBitrateGradientCtrl.h"

CBitrateGradientCtrl::~CBitrateGradientCtrl() = default;

BOOL CBitrateGradientCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    BOOL created = CGradientCtrl::Create(rect, parent, id);
    SetStartPegColour(RGB(255, 0, 0));
    AddPeg(RGB(255, 127, 0), 0.2f);
    AddPeg(RGB(255, 255, 0), 0.4f);
    SetEndPegColour(RGB(0, 255, 0));
    SetInterpolationMethod(Linear);
    ShowPegs(false, false);
    return created;
}
