/*
 * Loads the bitmaps of one skinned element and draws them whole, in part or zone by zone. Load
 * clears the set, reads the normal picture, gives one shared alpha picture to the states and turns
 * the zone map's gray levels into rectangles. The drawing methods go through GetImage, which picks
 * the picture and sets its opacity just before use. Bitmap rows count from the bottom while
 * callers count from the top, so ScanZones and ZoneAt both flip y.
 */
#include "CSkinImageSet.h"

#include "nFilePath.h"

#include <algorithm>

CSkinImageSet::CSkinImageSet()
{
    // The order must follow SkinImageState, because the state's number is the index. The name
    // NORMAL appears in no file name: Load reads that picture from the bare base name.
    static const char* const names[SKIN_STATE_COUNT] = {"NORMAL", "DOWN",     "OVER", "DISABLED",
                                                        "FOCUS",  "SELECTED", "POS",  "ZONES"};
    for (int i = 0; i < SKIN_STATE_COUNT; ++i)
        m_names[i] = names[i];
}

CSkinImageSet::~CSkinImageSet() = default;

// Meant for a path whose load has just failed. It looks at the file's attributes and does not open
// it, so a file with a size above zero is reported as unreadable.
CString DescribeRefusedPicture(const char* path)
{
    CString file = path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(file, GetFileExInfoStandard, &data)) {
        CString withExtension = file + ".bmp";
        if (!GetFileAttributesExA(withExtension, GetFileExInfoStandard, &data))
            return file + ": missing";
        file = withExtension;
    }
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
        return file + ": empty file";
    return file + ": not a readable bitmap";
}

namespace {

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool CSkinImageSet::LoadState(const CString& base, int state)
{
    KitImage& image = m_images[state];
    const CString file = base + "_" + m_names[state] + ".bmp";
    if (!image.LoadBmp(file)) {
        // A state that is not there is no fault: NORMAL stands in for it.
        if (Exists(file))
            m_refused.Add(DescribeRefusedPicture(file));
        return false;
    }
    // A zone map saved in colour is converted here only: the skin's files
    // are never written.
    if (state == SKIN_ZONES && !image.IsGrayScale())
        image.GrayScale();
    return true;
}

bool CSkinImageSet::Load(const char* folder, const char* name)
{
    // A state that the new skin lacks must not keep the old skin's picture, or GetImage would find
    // it valid and skip the fallback to NORMAL.
    for (KitImage& image : m_images)
        image.Destroy();
    m_zones.RemoveAll();
    m_refused.RemoveAll();
    CString base = static_cast<const char*>(nFilePath(folder).Combine(name));

    if (!m_images[SKIN_NORMAL].LoadBmp(base + ".bmp")) {
        m_refused.Add(DescribeRefusedPicture(base + ".bmp"));
        // The zone map still places the element's zones, so that a panel
        // whose picture is damaged keeps working where the user clicks.
        if (LoadState(base, SKIN_ZONES))
            ScanZones();
        return false;
    }
    KitImage alpha;
    const CString alphaFile = base + "_alpha.bmp";
    bool hasAlpha = alpha.LoadBmp(alphaFile);
    if (!hasAlpha && Exists(alphaFile))
        m_refused.Add(DescribeRefusedPicture(alphaFile));
    // An alpha picture of another size or in colour is refused by AlphaSet:
    // the state is then drawn opaque.
    if (hasAlpha)
        m_images[SKIN_NORMAL].AlphaSet(alpha);
    // Starts at 1 because NORMAL, state 0, is loaded above. The zone map gets no alpha, as its
    // gray levels are ids.
    for (int state = 1; state < SKIN_STATE_COUNT; ++state)
        if (LoadState(base, state) && state != SKIN_ZONES && hasAlpha)
            m_images[state].AlphaSet(alpha);
    if (m_images[SKIN_ZONES].IsValid())
        ScanZones();
    return true;
}

void CSkinImageSet::ScanZones()
{
    // Runs of one gray level, scanned from the bottom row (the picture's row
    // 0) up and left to right; each zone keeps the bounding rectangle of its
    // runs in bottom-up coordinates, turned top-down at the end.
    const KitImage& zones = m_images[SKIN_ZONES];
    const int width = zones.GetWidth(), height = zones.GetHeight();
    m_zones.RemoveAll();
    int previous = 0;
    SkinZone* current = nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int level = zones.GetPixelGray(x, y);
            if (current && level == previous)
                continue;
            if (current) {
                // Close the run that ends here.
                int endX = x, endY = y;
                // At x 0 the run ended with the row before, so its end is the right border of row
                // y - 1. Otherwise x itself is the exclusive end: a run over x 3 to 6 closes when
                // x 7 is read, and right becomes 7.
                if (x == 0 && y != 0) {
                    endX = width;
                    endY = y - 1;
                }
                if (endX < current->left)
                    current->left = endX;
                else if (endX > current->right)
                    current->right = endX;
                if (endY < current->top)
                    current->top = endY;
                else if (endY > current->bottom)
                    current->bottom = endY;
            }
            SkinZone* zone = m_zones.LookupValue(level);
            if (!zone) {
                zone = &m_zones[level];
                zone->left = zone->right = x;
                zone->top = zone->bottom = y;
                zone->id = level;
            } else {
                if (x < zone->left)
                    zone->left = x;
                else if (x > zone->right)
                    zone->right = x;
                if (y < zone->top)
                    zone->top = y;
                else if (y > zone->bottom)
                    zone->bottom = y;
            }
            current = zone;
            previous = level;
        }
    POSITION position = m_zones.GetStartPosition();
    while (position) {
        SkinZone& zone = m_zones.GetNext(position);
        // Until here top and bottom are inclusive bottom-up rows. In a picture 10 high, rows 2 to
        // 4 become top 10 - 4 - 1 = 5 and bottom 10 - 2 = 8, which is exclusive. Both are computed
        // before either is stored, because each needs the other's old value.
        int top = height - zone.bottom - 1;
        int bottom = height - zone.top;
        zone.top = top;
        zone.bottom = bottom;
    }
}

// A loaded DISABLED picture wins over the state asked for. The result can still be invalid when
// NORMAL failed to load, so callers have to reckon with that.
KitImage& CSkinImageSet::GetImage(int state, bool disabled)
{
    if (disabled && m_images[SKIN_DISABLED].IsValid())
        return m_images[SKIN_DISABLED];
    if (state < 0 || state >= SKIN_STATE_COUNT)
        state = SKIN_NORMAL;
    KitImage& image = m_images[state].IsValid() ? m_images[state] : m_images[SKIN_NORMAL];
    // The opacity stays with the picture, which serves enabled and disabled items alike. Without
    // the reset to 255, one disabled draw would leave it faint for the next caller.
    image.SetMaxOpacity(disabled ? 100 : 255);
    return image;
}

SIZE CSkinImageSet::GetImageSize(int state) const
{
    SIZE size = {0, 0};
    if (state >= 0 && state < SKIN_STATE_COUNT && m_images[state].IsValid()) {
        size.cx = m_images[state].GetWidth();
        size.cy = m_images[state].GetHeight();
    }
    return size;
}

// Takes the size of the state's own picture, without GetImage's fallback: a state that is not
// loaded has size (0, 0), so the rectangle collapses and nothing is drawn. The caller sees the
// clipped rectangle: a width of 50 over a picture 30 wide comes back as 30.
void CSkinImageSet::DrawCell(HDC dc, int state, RECT& rect, bool disabled)
{
    SIZE size = GetImageSize(state);
    rect.right = rect.left + std::min<LONG>(rect.right - rect.left, size.cx);
    rect.bottom = rect.top + std::min<LONG>(rect.bottom - rect.top, size.cy);
    KitImage& image = GetImage(state, disabled);
    if (image.IsValid() && rect.right > rect.left && rect.bottom > rect.top)
        image.Draw(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CSkinImageSet::DrawPart(HDC dc, int state, int x, int y, const RECT& source, bool disabled)
{
    KitImage& image = GetImage(state, disabled);
    if (image.IsValid())
        image.DrawPart(dc, x, y, source);
}

void CSkinImageSet::TileImage(HDC dc, int state, const RECT& rect, int xOffset, int yOffset, bool disabled)
{
    KitImage& image = GetImage(state, disabled);
    if (image.IsValid())
        image.Tile(dc, rect, POINT{xOffset, yOffset});
}

// Row 0 of the map is its bottom row: with a height of 10, a point at y 0 reads row 9. The point
// is not clamped here.
int CSkinImageSet::ZoneAt(POINT point) const
{
    const KitImage& zones = m_images[SKIN_ZONES];
    if (!zones.IsValid())
        return 0;
    return zones.GetPixelGray(point.x, zones.GetHeight() - 1 - point.y);
}

// The lookup inserts: an unknown id stays in the map as a zero record, whose id field is 0 as
// well, and counts in GetZoneCount until the next Load. Callers can recognise it by its right edge
// of 0.
SkinZone& CSkinImageSet::GetZone(int id)
{
    SkinZone* zone = m_zones.LookupValue(id);
    if (zone)
        return *zone;
    SkinZone& added = m_zones[id];
    added = SkinZone{0, 0, 0, 0, 0};
    return added;
}

// Appends to ids without clearing it first.
void CSkinImageSet::GetZoneIds(nArray<int>& ids)
{
    POSITION position = m_zones.GetStartPosition();
    while (position)
        ids.Add(m_zones.GetNext(position).id);
}

void CSkinImageSet::DrawZone(const SkinZoneDrawRequest& request)
{
    if (!m_images[SKIN_ZONES].IsValid())
        return;
    KitImage& image = GetImage(request.state, request.disabled);
    image.DrawZone(request.dc, m_images[SKIN_ZONES], request.zoneId, request.zoneRect, request.background,
                   request.backgroundOffset, request.backgroundColor);
}
