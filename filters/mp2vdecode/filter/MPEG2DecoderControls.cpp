// The decoder filter's host controls: the settings interface, the region
// of interest (set by the host or read from the registry, handed to the
// engine at the start of streaming), quality messages and the drop
// decision, and the timing interface.
#include "MPEG2Decoder.h"

#include <DebugTrace.h>

#include "ConfigFunctions.h"

namespace {

// Counts down to the next forced drop, for every filter of the process;
// it takes the interval of the filter that decides first.
LONG g_forceDropCountdown = 0;
// Stays 0 until the first DropDecision in the process and is 1 from then on. The compare-exchange
// there lets exactly one caller load the countdown, even when several filters decide at the same
// moment.
LONG g_forceDropStarted = 0;

}  // namespace

// --- settings -------------------------------------------------------------

HRESULT MPEG2Decoder::SetDeinterlace(int32_t mode)
{
    // The value is passed on without a check here and the host gets S_OK whatever it was; the
    // other setters of this group do the same. Any limit on a value therefore has to be kept
    // inside PictureSettings.
    settings_.SetDeinterlace(mode);
    return S_OK;
}
int32_t MPEG2Decoder::GetDeinterlace()
{
    return settings_.Deinterlace();
}
HRESULT MPEG2Decoder::SetBrightness(double value)
{
    settings_.SetBrightness(value);
    return S_OK;
}
HRESULT MPEG2Decoder::SetContrast(double value)
{
    settings_.SetContrast(value);
    return S_OK;
}
HRESULT MPEG2Decoder::SetHue(double degrees)
{
    settings_.SetHue(degrees);
    return S_OK;
}
HRESULT MPEG2Decoder::SetSaturation(double value)
{
    settings_.SetSaturation(value);
    return S_OK;
}
double MPEG2Decoder::GetBrightness()
{
    return settings_.Brightness();
}
double MPEG2Decoder::GetContrast()
{
    return settings_.Contrast();
}
double MPEG2Decoder::GetHue()
{
    return settings_.Hue();
}
double MPEG2Decoder::GetSaturation()
{
    return settings_.Saturation();
}
HRESULT MPEG2Decoder::SetOptionFlag(bool on)
{
    settings_.SetOptionFlag(on);
    return S_OK;
}
bool MPEG2Decoder::GetOptionFlag()
{
    return settings_.OptionFlag();
}
HRESULT MPEG2Decoder::SetYuvPlanar(bool on)
{
    settings_.SetYuvPlanar(on);
    return S_OK;
}
bool MPEG2Decoder::GetYuvPlanar()
{
    return settings_.YuvPlanar();
}
HRESULT MPEG2Decoder::SetYuvPacked(bool on)
{
    settings_.SetYuvPacked(on);
    return S_OK;
}
bool MPEG2Decoder::GetYuvPacked()
{
    return settings_.YuvPacked();
}
HRESULT MPEG2Decoder::SetRgb(bool on)
{
    settings_.SetRgb(on);
    return S_OK;
}
bool MPEG2Decoder::GetRgb()
{
    return settings_.Rgb();
}

// --- region of interest ---------------------------------------------------

HRESULT MPEG2Decoder::SetROI(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t border)
{
    DbgLog((LOG_TRACE, 2, "SetROI Left/Top/Right/Bott %d %d %d %d border %d", (int)left, (int)top, (int)right,
            (int)bottom, (int)border));
    if (left && right) {
        const char* error = nullptr;
        HRESULT hr = E_FAIL;
        if (left >= right)
            error = "Error: left >= right in SetROI()";
        else if (top >= bottom)
            error = "Error: top >= bottom in SetROI()";
        else if (border < 0)
            error = "Error: border < 0 in SetROI()";
        else if ((left | top | right | bottom) & 1) {
            // OR-ing the four edges leaves the lowest bit set as soon as one of them is odd: 16,
            // 8, 401 and 200 fail because of the 401. This case answers E_INVALIDARG, while the
            // order and border errors keep E_FAIL.
            error = "SetROI(): Some parameters not dividable by 2!";
            hr = E_INVALIDARG;
        }
        if (error) {
            DbgLogString(LOG_TRACE, 1, error);
            // A refused call also switches off a region set earlier. The old edges stay in their
            // fields but have no effect, because HandRoiToEngine stops at this flag.
            roiEnabled_ = 0;
            return hr;
        }
    }
    // A region without width or height would give pictures of no size.
    if (right - left <= 0 || bottom - top <= 0) {
        DbgLog((LOG_TRACE, 1, "SetROI(): empty region refused"));
        roiEnabled_ = 0;
        return E_INVALIDARG;
    }
    roiEnabled_ = 1;
    // Marks the rectangle as chosen explicitly, so that a later SetROI2 adds its rows without
    // replacing these edges by calculated ones.
    roiRectangleSet_ = 1;
    roiLeft_ = left;
    roiTop_ = top;
    roiRight_ = right;
    roiBottom_ = bottom;
    roiBorder_ = border;
    DbgLog((LOG_TRACE, 2, "SetROI Final Rect Left/Top/Right/Bott %d %d %d %d border %d", (int)left, (int)top,
            (int)right, (int)bottom, (int)border));
    return S_OK;
}

// Gives each row its own left and right edge under a common top and bottom. The enclosing
// rectangle is calculated from the rows only when none was set before. The lefts array is changed
// in place, so the caller must pass writable memory.
HRESULT MPEG2Decoder::SetROI2(int32_t top, int32_t bottom, int32_t border, int32_t* lefts, int32_t* rights,
                              int32_t count)
{
    DbgLog((LOG_TRACE, 2, "SetROI2 Top/Bott %d %d border %d, %d elements", (int)top, (int)bottom, (int)border,
            (int)count));
    // Null arrays are an error only when there are rows to read; a count of zero or less is the
    // request to clear the rows and needs no arrays.
    if (count > 0 && (!lefts || !rights))
        return E_POINTER;
    roiRows_ = count;
    // Both start at the far end, so the first usable edge replaces them. Lefts 256 and 130 with
    // rights 400 and 501 become 256, 128 and 400, 500, which gives a rectangle from 128 to 500.
    int32_t smallestLeft = 10000000, largestRight = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Clearing the low seven bits moves the left edge outwards to a multiple of 128: 200
        // becomes 128, and 100 becomes 0. The rounded value is written back because the copy kept
        // for the engine is made from this array.
        const int32_t l = lefts[i] & ~127;
        lefts[i] = l;
        const int32_t r = rights[i] & ~1;
        if (l && r) {
            const char* error = nullptr;
            HRESULT hr = E_FAIL;
            if (l >= r)
                error = "Error: left >= right in SetROI()";
            else if (top >= bottom)
                error = "Error: top >= bottom in SetROI()";
            else if (border < 0)
                error = "Error: border < 0 in SetROI()";
            else if ((top | bottom) & 1) {
                error = "SetROI(): Some parameters not dividable by 2!";
                hr = E_INVALIDARG;
            }
            if (error) {
                DbgLogString(LOG_TRACE, 1, error);
                roiEnabled_ = 0;
                return hr;
            }
        }
        roiEnabled_ = 1;
        if (l > 0 && l < smallestLeft)
            smallestLeft = l;
        if (r >= largestRight)
            largestRight = r;
    }
    if (count <= 0) {
        // Without rows HandRoiToEngine falls back to the plain rectangle. The enabled flag is left
        // alone, so a region set through SetROI stays in force.
        delete[] roiLefts_;
        delete[] roiRights_;
        roiLefts_ = roiRights_ = nullptr;
        roiRows_ = 0;
        return S_OK;
    }
    // If no row had a left edge above 0, the start value is still in place, and the rectangle
    // begins at the picture's left border instead.
    if (smallestLeft > largestRight)
        smallestLeft = 0;
    if (!roiRectangleSet_) {
        DbgLog((LOG_TRACE, 2, "NO ROI1 SET!!! - optimized calculated values wil be set for screen size"));
        roiLeft_ = smallestLeft;
        roiTop_ = top;
        roiRight_ = largestRight;
        roiBottom_ = bottom;
        roiBorder_ = border;
    }
    // The filter owns its copies, so the caller may free its arrays after the call. The nothrow
    // form returns null instead of throwing through the COM interface, and deleting a null pointer
    // in the failure branch does nothing.
    int32_t* newLefts = new (std::nothrow) int32_t[count];
    int32_t* newRights = new (std::nothrow) int32_t[count];
    if (!newLefts || !newRights) {
        delete[] newLefts;
        delete[] newRights;
        return E_OUTOFMEMORY;
    }
    for (int32_t i = 0; i < count; ++i) {
        newLefts[i] = lefts[i];
        newRights[i] = rights[i];
    }
    delete[] roiLefts_;
    delete[] roiRights_;
    roiLefts_ = newLefts;
    roiRights_ = newRights;
    DbgLog((LOG_TRACE, 2, "SetROI2 Final Rect Left/Top/Right/Bott %d %d %d %d border %d", (int)roiLeft_, (int)roiTop_,
            (int)roiRight_, (int)roiBottom_, (int)roiBorder_));
    return S_OK;
}

void MPEG2Decoder::ReadRegistryRoi()
{
    // The present state serves as the default here and for each edge below. With no registry
    // entries, a region enabled by the host thus passes through unchanged, and single entries
    // replace only their own edge.
    roiFromRegistry_ = vexaPeg_GetConfigValue("Roi", roiEnabled_);
    if (!roiFromRegistry_)
        return;
    roiEnabled_ = 1;
    roiRectangleSet_ = 1;
    roiLeft_ = vexaPeg_GetConfigValue("RoiLeft", roiLeft_);
    roiTop_ = vexaPeg_GetConfigValue("RoiTop", roiTop_);
    roiRight_ = vexaPeg_GetConfigValue("RoiRight", roiRight_);
    roiBottom_ = vexaPeg_GetConfigValue("RoiBottom", roiBottom_);
    roiBorder_ = vexaPeg_GetConfigValue("RoiDecodeBorder", roiBorder_);
}

void MPEG2Decoder::HandRoiToEngine()
{
    if (!roiEnabled_ || !engine_)
        return;
    // The border widens the region on all four sides, and edges that would turn negative stop at
    // 0: with border 16, left 8 becomes 0 and right 400 becomes 416. There is no upper limit here,
    // so right and bottom may lie beyond the picture.
    auto floor0 = [](int32_t v) { return v < 1 ? 0 : v; };
    const int32_t l = floor0(roiLeft_ - roiBorder_), t = floor0(roiTop_ - roiBorder_);
    const int32_t r = floor0(roiRight_ + roiBorder_), b = floor0(roiBottom_ + roiBorder_);
    if (roiRows_ == 0)
        engine_->ApplyRoi(l, t, r, b);
    else
        engine_->ApplyRoiRows(t, b, roiBorder_, roiLefts_, roiRights_, roiRows_);
}

// --- quality and dropping -------------------------------------------------

HRESULT MPEG2Decoder::AlterQuality(Quality q)
{
    // Lateness is in units of 100 ns and is turned into a number of pictures DropDecision may
    // drop. Above 250 ms each 30 ms counts as one picture, so 300 ms (3000000) gives 10. The steps
    // below start at 150, 50 and 15 ms. Between 5 and 15 ms the present credit is kept, and at 5
    // ms or less it is cancelled.
    const int64_t late = q.Late;
    LONG credit = dropCredit_;
    if (late > 2500000)
        credit = (LONG)(late / 300000);
    else if (late > 1500000)
        credit = dropAlert_;
    else if (late > 500000)
        credit = dropTense_;
    else if (late > 150000)
        credit = dropNormal_;
    else if (late > 50000) {
    } else
        credit = 0;
    // The new credit replaces the old one instead of adding to it, so repeated messages about the
    // same delay do not pile up. The exchange is interlocked because DropDecision lowers the same
    // counter.
    InterlockedExchange(&dropCredit_, credit);
    DbgLog((LOG_TRACE, credit > 0 ? 2 : 3,
            "AlterQuality: Type=%d, Proportion=%d, Late (ms)=%I64d, TimeStamp=%I64d - Drop %d", (int)q.Type,
            (int)q.Proportion, (int64_t)(late / 10000), (int64_t)q.TimeStamp, (int)credit));
    return S_OK;
}

void MPEG2Decoder::ReadDropSettings()
{
    // Credit left from earlier quality messages must not cause drops under the newly read
    // settings.
    InterlockedExchange(&dropCredit_, 0);
    dropAlert_ = vexaPeg_GetConfigValue("DropFramesAlert", 8);
    dropTense_ = vexaPeg_GetConfigValue("DropFramesTense", 2);
    dropNormal_ = vexaPeg_GetConfigValue("DropFramesNormal", 1);
    dropAuto_ = vexaPeg_GetConfigValue("PlaviqueDropAuto", 1) != 0;
    dropI_ = vexaPeg_GetConfigValue("PlaviqueDropI", 0) != 0;
    dropP_ = vexaPeg_GetConfigValue("PlaviqueDropP", 0) != 0;
    dropB_ = vexaPeg_GetConfigValue("PlaviqueDropB", 1) != 0;
    dropMode_ = vexaPeg_GetConfigValue("PlaviqueDropMode", 0);
    forceDropInterval_ = vexaPeg_GetConfigValue("PlaviqueForceDrop", 0);
    if (dropAuto_) {
        dropI_ = true;
        dropB_ = true;
        dropP_ = false;
    }
    nonIntraSeen_ = false;
    DbgLog((LOG_TRACE, 2, "Drop config: mode %d force %d auto %d I %d P %d B %d", (int)dropMode_,
            (int)forceDropInterval_, (int)dropAuto_, (int)dropI_, (int)dropP_, (int)dropB_));
}

bool MPEG2Decoder::DropDecision(int type)
{
    if (type != CodingI)
        nonIntraSeen_ = true;
    // The exchange returns the old value, so only the first call in the process sees 0 and loads
    // the countdown.
    if (InterlockedCompareExchange(&g_forceDropStarted, 1, 0) == 0)
        InterlockedExchange(&g_forceDropCountdown, forceDropInterval_);
    bool drop = false;
    // A forced interval takes the place of the quality credit entirely. With a single filter and
    // interval 3 the countdown goes 3, 2, 1, 0, so the third picture is dropped and the count is
    // loaded again.
    if (forceDropInterval_ != 0) {
        if (InterlockedDecrement(&g_forceDropCountdown) == 0) {
            drop = true;
            InterlockedExchange(&g_forceDropCountdown, forceDropInterval_);
        }
    } else if (!waitingForIntra_ && dropCredit_ != 0) {
        drop =
            (type == CodingI && dropI_ && !nonIntraSeen_) || (type == CodingP && dropP_) || (type == CodingB && dropB_);
    }
    if (drop) {
        DbgLog((LOG_TRACE, 2, "Frame Dropped: %I64d", parsedCount_));
        // A forced drop can happen without any credit, so one is spent only when some is there.
        if (dropCredit_ > 0)
            InterlockedDecrement(&dropCredit_);
        ++pendingDrops_;
    }
    return drop;
}

// --- timing -----------------------------------------------------------------

HRESULT MPEG2Decoder::SetDropMode(int32_t mode)
{
    // ReadDropSettings loads the same field from the registry, so a mode set here lasts only until
    // the next read.
    dropMode_ = mode;
    return S_OK;
}

HRESULT MPEG2Decoder::GetFrameCounts(int64_t* dropped, int64_t* total)
{
    // Either pointer may be null when the host wants just one number. Drops still counted in
    // pendingDrops_ are not included.
    if (dropped)
        *dropped = droppedCount_;
    if (total)
        *total = totalCount_;
    return S_OK;
}

HRESULT MPEG2Decoder::SetFrameCopyFunction(FrameCopyFunction copy)
{
    // Null is refused before the assignment, so the function held so far stays in use.
    if (!copy)
        return E_POINTER;
    frameCopy_ = copy;
    return S_OK;
}
