// CBitrateGradientCtrl: the colour ramp under a bit-rate slider of the VCD,
// SVCD and DVD pages: red under low, green under high bit rates.
#pragma once

#include "CGradientCtrl.h"

class CBitrateGradientCtrl : public CGradientCtrl {
public:
    ~CBitrateGradientCtrl() override;
    // The ramp as a child of parent (the template's placeholder control),
    // over rect, with the placeholder's id.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
};
