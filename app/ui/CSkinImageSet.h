// CSkinImageSet: the state pictures of one skinned element. For an element
// named play in a skin folder the files are
//   play.bmp          NORMAL (required)       play_alpha.bmp  alpha of all states
//   play_DOWN.bmp     pressed or checked      play_OVER.bmp   under the mouse
//   play_DISABLED.bmp                         play_FOCUS.bmp, play_SELECTED.bmp
//   play_POS.bmp      slider thumb            play_ZONES.bmp  zone map
// A missing state falls back to NORMAL; a missing DISABLED picture is drawn
// as the state's picture at opacity 100 of 255. The zone map's gray level
// at a pixel is the id of the zone the pixel belongs to; the set keeps each
// zone's bounding rectangle (top-down, right and bottom exclusive).
#pragma once

#include "KitImage.h"
#include "afx.h"
#include "nArray.h"
#include "nMap.h"

enum SkinImageState {
    SKIN_NORMAL,
    SKIN_DOWN,
    SKIN_OVER,
    SKIN_DISABLED,
    SKIN_FOCUS,
    SKIN_SELECTED,
    SKIN_POS,
    SKIN_ZONES,
    SKIN_STATE_COUNT
};

struct SkinZone {
    int left;
    int top;
    int right;
    int bottom;
    int id;
};

// What CSkinImageSet::DrawZone draws and over what.
struct SkinZoneDrawRequest {
    HDC dc;
    int state;
    int zoneId;
    RECT zoneRect;
    bool disabled;
    const KitImage* background;  // seen through backgroundOffset, or null
    POINT backgroundOffset;
    COLORREF backgroundColor;  // 0 = none
};

class CSkinImageSet {
public:
    CSkinImageSet();
    CSkinImageSet(const CSkinImageSet&) = delete;
    CSkinImageSet& operator=(const CSkinImageSet&) = delete;
    virtual ~CSkinImageSet();

    // False when the NORMAL picture cannot be loaded (the set stays empty).
    bool Load(const char* folder, const char* name);
    // The pictures the last Load refused, each "file: reason": the NORMAL
    // picture when it is missing or unreadable, and any other picture of the
    // set that is there but cannot be read (a missing state is no fault).
    const nArray<CString>& GetRefusedPictures() const { return m_refused; }

    // The picture a state is drawn with (see the fallback rules above).
    KitImage& GetImage(int state, bool disabled);
    // The size of the state's own picture; (0, 0) when it is not loaded.
    SIZE GetImageSize(int state) const;
    KitImage& GetStateImage(int state) { return m_images[state]; }
    const CString& GetStateName(int state) const { return m_names[state]; }

    // Draws the state's picture at the rectangle's corner, the rectangle
    // first clipped to the picture's size.
    void DrawCell(HDC dc, int state, RECT& rect, bool disabled);
    // Draws the part source of the state's picture at (x, y).
    void DrawPart(HDC dc, int state, int x, int y, const RECT& source, bool disabled);
    void TileImage(HDC dc, int state, const RECT& rect, int xOffset, int yOffset, bool disabled);

    // The zone id at a point (y from the top); 0 without a zone map.
    int ZoneAt(POINT point) const;
    // A missing id gets a new, all-zero record.
    SkinZone& GetZone(int id);
    void GetZoneIds(nArray<int>& ids);
    int GetZoneCount() const { return m_zones.GetCount(); }
    void DrawZone(const SkinZoneDrawRequest& request);

private:
    // Loads the picture of a state other than NORMAL; false when there is
    // none or it was refused.
    bool LoadState(const CString& base, int state);
    void ScanZones();

    KitImage m_images[SKIN_STATE_COUNT];
    CString m_names[SKIN_STATE_COUNT];
    nMap<int, int, SkinZone, const SkinZone&> m_zones;
    nArray<CString> m_refused;
};

// Why a skin picture that KitImage refused cannot be used, as "file:
// reason": the file (as given, or with ".bmp" appended when only that one
// exists) and "missing", "empty file" or "not a readable bitmap".
CString DescribeRefusedPicture(const char* path);
