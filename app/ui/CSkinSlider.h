// CSkinSlider: the self-drawn slider in the skin's pictures: the picture
// behind it with the set's NORMAL picture tiled over it, the track from the
// SELECTED picture and the thumb from the POS picture (none while disabled).
// The image set belongs to the skin engine.
#pragma once

#include "nSliderCtrl.h"

class CSkinImageSet;

class CSkinSlider : public nSliderCtrl {
public:
    // Takes the thumb size from the set's POS picture.
    bool SetImageSet(CSkinImageSet* images);

    void DrawThumb(HDC dc, const RECT& rect) override;
    void DrawTrack(HDC dc, const RECT& rect) override;
    void DrawBackground(HDC dc, const RECT& rect) override;

private:
    CSkinImageSet* m_pImages = nullptr;
};
