/*
 * Draws a menu of up to ten labelled thumbnails and encodes the finished picture as an MPEG still.
 * DrawThumbnails takes its rectangles from a fixed table, shrunk for the VCD standards, and paints
 * into the bitmap of the base class. EncodeStill turns that bitmap, or existing 4:2:0 planes, into
 * full-size Y, Cb and Cr planes and publishes them in g_StillPlanes, from which the engine's
 * picture callback reads. The engine's output goes through g_StillOutput to the elementary file,
 * which is multiplexed at the end where the standard asks for it. Both globals are set only during
 * a run, so two runs must not overlap.
 */
#include "MenuPicture.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "DebugTrace.h"
#include "FileHelpers.h"
#include "MplexFrontEnd.h"
#include "StillEncoder.h"
#include "StructuredGuard.h"
#include "iDib.h"

namespace {

// Thumbnail rectangles of the full-size menu, layout n for n + 1 thumbnails.
const RECT kLayouts[10][10] = {
    {{180, 144, 540, 432}},
    {{112, 192, 352, 384}, {368, 192, 608, 384}},
    {{74, 216, 254, 360}, {270, 216, 450, 360}, {466, 216, 646, 360}},
    {{48, 230, 192, 345}, {208, 230, 352, 345}, {368, 230, 512, 345}, {528, 230, 672, 345}},
    {{28, 240, 148, 336}, {164, 240, 284, 336}, {300, 240, 420, 336}, {436, 240, 556, 336}, {572, 240, 692, 336}},
    {{74, 136, 254, 280}, {270, 136, 450, 280}, {466, 136, 646, 280}, {74, 296, 254, 440}, {270, 296, 450, 440},
     {466, 296, 646, 440}},
    {{48, 165, 192, 280}, {208, 165, 352, 280}, {368, 165, 512, 280}, {528, 165, 672, 280}, {128, 296, 272, 411},
     {288, 296, 432, 411}, {448, 296, 592, 411}},
    {{48, 165, 192, 280}, {208, 165, 352, 280}, {368, 165, 512, 280}, {528, 165, 672, 280}, {48, 296, 192, 411},
     {208, 296, 352, 411}, {368, 296, 512, 411}, {528, 296, 672, 411}},
    {{28, 184, 148, 280}, {164, 184, 284, 280}, {300, 184, 420, 280}, {436, 184, 556, 280}, {572, 184, 692, 280},
     {96, 296, 216, 392}, {232, 296, 352, 392}, {368, 296, 488, 392}, {504, 296, 624, 392}},
    {{28, 184, 148, 280}, {164, 184, 284, 280}, {300, 184, 420, 280}, {436, 184, 556, 280}, {572, 184, 692, 280},
     {28, 296, 148, 392}, {164, 296, 284, 392}, {300, 296, 420, 392}, {436, 296, 556, 392}, {572, 296, 692, 392}},
};

// The encoder settings of one menu standard. frameRate is in thousandths of a frame per second,
// and sizeLimit is compared with the file size in bytes.
struct StillStandard {
    int codec;
    int frameRate;
    int bitRate;
    long long sizeLimit;  // 0: encoded once
    int muxFormat;        // -1: not multiplexed
};

StillStandard StandardOf(int standard)
{
    switch (standard) {
    case 1:
        return {1, 25000, 1152000, 40960, 6};
    case 2:
        return {1, 29970, 1152000, 40960, 6};
    case 3:
        return {2, 25000, 2100000, 229376, 7};
    case 4:
        return {2, 29970, 2100000, 229376, 7};
    case 6:
        return {2, 29970, 8000000, 0, -1};
    // Standard 5 ends here too, as does an unknown code.
    default:
        return {2, 25000, 8000000, 0, -1};
    }
}

bool IsVcd(int standard)
{
    return standard == 1 || standard == 2;
}

BYTE ToByte(double value)
{
    // Truncated toward zero as the conversion always did; the coefficients
    // keep every value inside 0..255.
    int v = static_cast<int>(value);
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

MenuPicture::MenuPicture(int standardCode) : YUVPicture(standardCode), standard(standardCode) {}

MenuPicture::~MenuPicture()
{
    Clear();
}

RECT MenuPicture::LayoutRect(int layout, int index)
{
    // An index past the layout's own thumbnails but below 10 gives an empty rectangle, since the
    // table's unlisted entries are zero: layout 0 has data at index 0 only.
    if (layout >= 0 && layout < 10 && index >= 0 && index < 10)
        return kLayouts[layout][index];
    return RECT{0, 0, 0, 0};
}

RECT* MenuPicture::GetThumbRect(RECT* out, int layout, int index, bool scaled) const
{
    RECT r = LayoutRect(layout, index);
    // The other standards use the table's coordinates unchanged. For standard 1 (352x288) the
    // rectangle 180, 144, 540, 432 becomes 90, 72, 270, 216.
    if (scaled && IsVcd(standard)) {
        // Each product is rounded to a double (the x87 unit would keep more
        // bits and truncate 90 to 89).
        auto scale = [](LONG value, int size, double reciprocal) {
            // volatile forces the product through memory as a 64-bit double, which drops any extra
            // register precision before the cast truncates.
            volatile double product = static_cast<double>(value) * size;
            product = product * reciprocal;
            return static_cast<LONG>(product);
        };
        r.left = scale(r.left, width, 1.0 / 704.0);
        r.right = scale(r.right, width, 1.0 / 704.0);
        r.top = scale(r.top, height, 1.0 / 576.0);
        r.bottom = scale(r.bottom, height, 1.0 / 576.0);
    }
    *out = r;
    return out;
}

void MenuPicture::DrawThumbnails(std::vector<ThumbnailEntry> entries)
{
    // The number of thumbnails selects the layout, so a count without a layout draws nothing.
    const int count = static_cast<int>(entries.size());
    if (count < 1 || count > 10 || !dc)
        return;
    // Label sizes follow the picture height on VCD: with 288 lines the scale is 0.5 and a label is
    // 28 high, with 240 lines it is 23 after truncation.
    const double scale = IsVcd(standard) ? height / 576.0 : 1.0;
    const int labelHeight = static_cast<int>(56 * scale);
    for (int i = 0; i < count; ++i) {
        ThumbnailEntry& entry = entries[static_cast<size_t>(i)];
        // The bitmap has to be in the device context for the thumbnail to land in the picture; the
        // previous object goes back before the label is drawn.
        HGDIOBJ previous = ::SelectObject(dc, bitmap);
        RECT r;
        GetThumbRect(&r, count - 1, i, true);
        if (entry.thumbnail)
            entry.thumbnail->Draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 1, nullptr);
        else
            DbgLog((LOG_ERROR, 0, "No Thumbnail DIB"));
        ::GdiFlush();
        ::SelectObject(dc, previous);

        RECT label = {r.left, 0, r.right, 0};
        UINT flags;
        if (count >= 6 && i >= count / 2) {
            label.top = r.bottom + 8;
            flags = DT_CENTER | DT_SINGLELINE;
        } else {
            // Starts 64 above the thumbnail and is 56 high, which leaves a gap of 8 at full size:
            // a thumbnail with its top at 144 gets a label from 80 to 136.
            label.top = r.top - static_cast<int>(64 * scale);
            flags = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
        }
        label.bottom = label.top + labelHeight;
        // Integer arithmetic, multiplied before dividing so that the fraction is lost only once:
        // 16 points become 8 at 288 lines and 6 at 240.
        int pointSize = IsVcd(standard) ? height * entry.pointSize / 576 : entry.pointSize;
        DrawTextRect2(&label, pointSize, entry.title, entry.font, entry.colour, flags);
    }
}

void MenuPicture::ConvertPixel(int red, int green, int blue, BYTE& yOut, BYTE& cbOut, BYTE& crOut)
{
    const double r = red, g = green, b = blue;
    // Video range: black at 16, white at 235; the half rounds to the nearest level.
    yOut = ToByte(16.5f + 0.256788f * r + 0.504129f * g + 0.097906f * b);
    // Chroma has no added half and is truncated: pure blue gives 239.9 and is stored as 239, while
    // any grey stays at 128.
    cbOut = ToByte(128 + 0.438956f * b - 0.29028f * g - 0.14814f * r);
    crOut = ToByte(128 + 0.439051f * r - 0.36765f * g - 0.0714f * b);
}

int MenuPicture::EncodeStill(const char* elementaryPath, const char* programPath)
{
    // Holds the planes that g_StillPlanes points into, so it must outlive the last engine call.
    YUVPicture work(width, height, YUV444);
    const size_t plane = static_cast<size_t>(width) * height;
    if (format == YUV420 && y) {
        std::memcpy(work.y, y, plane);
        const int chromaWidth = width / 2;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                // Each chroma sample is repeated over its 2 x 2 block. At width 352, row 3, column
                // 5 reads sample 1 * 176 + 2 = 178. StillVideoCallback later takes the top-left
                // sample of each block and so gets the original chroma back.
                size_t source = static_cast<size_t>(row / 2) * chromaWidth + column / 2;
                size_t target = static_cast<size_t>(row) * width + column;
                work.cb[target] = cb[source];
                work.cr[target] = cr[source];
            }
    } else if (format == RGB && pixels) {
        ::GdiFlush();
        // Stored rows are padded to a multiple of four bytes: 15 bytes of pixels would occupy 16.
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        for (int row = 0; row < height; ++row) {
            // The last stored row is the top of the picture.
            const BYTE* source = pixels + static_cast<size_t>(height - 1 - row) * ((rowBytes + 3) & ~size_t(3));
            for (int column = 0; column < width; ++column) {
                size_t target = static_cast<size_t>(row) * width + column;
                // The bitmap stores blue, green, red, hence the reversed offsets.
                ConvertPixel(source[3 * column + 2], source[3 * column + 1], source[3 * column], work.y[target],
                             work.cb[target], work.cr[target]);
            }
        }
    }
    g_StillPlanes.y = work.y;
    g_StillPlanes.cb = work.cb;
    g_StillPlanes.cr = work.cr;
    auto releasePlanes = [] { g_StillPlanes = StillPlanes(); };

    const StillStandard settings = StandardOf(standard);
    bool retries = settings.sizeLimit > 0;
    // With a size limit, attempts 0 to 31 run size-limited until the file is smaller than the
    // limit. If none fits, retries is cleared and one more pass at constant bit rate is accepted
    // whatever its size. Without a limit the first pass is the only one.
    for (int attempt = 0;; ) {
        // One block per attempt, freed with it.
        std::unique_ptr<m2vEncParams> block(new m2vEncParams());
        // Must come before the assignments below, because it initialises the block and writes its
        // own defaults into some of the same fields.
        const StillEngine* engine = LoadStillEncoder(block.get());
        if (!engine) {
            releasePlanes();
            return -1;
        }
        block->word16 = 0;
        block->word20 = 0;
        block->bitrate = 8000000;
        block->N = 1;
        block->M = 0;
        block->halfpel = 1;
        block->buffer_interface = 1;
        block->speed = 0;
        block->pictures_to_encode = 1;
        block->pictures_limit = 1;
        block->width = width;
        block->height = height;
        block->chroma_width = width / 2;
        block->chroma_height = height / 2;
        block->interlaced = 0;
        block->getVideo = StillVideoCallback;
        block->writeBitstream = StillWriteCallback;
        block->codec = settings.codec;
        block->frame_rate = settings.frameRate;
        block->bitrate = settings.bitRate;
        block->rate_control = retries ? MPV2_RC_SIZE_LIMITED : MPV2_RC_CBR;

        // Opened anew for each attempt; "wb" discards the stream of the attempt before.
        g_StillOutput = std::fopen(elementaryPath ? elementaryPath : "", "wb");
        if (!g_StillOutput) {
            releasePlanes();
            return -2;
        }
        if (retries)
            block->attempt = attempt;

        int result = 0;
        m2vEncParams* raw = block.get();
        // encode starts the run and encodeGop continues it until no GOP remains or a call returns
        // nonzero. A hardware exception inside either makes RunGuarded return false and counts as
        // a failed encoding.
        auto run = [&] {
            result = engine->encode(raw);
            while (result == 0) {
                // The engine's state tells whether GOPs remain; without one
                // the run cannot go on.
                if (!raw->state) {
                    result = -1;
                    break;
                }
                if (!raw->state->gopsRemaining)
                    break;
                result = engine->encodeGop(raw);
            }
        };
        if (!RunGuarded(run))
            result = -1;
        if (result != 0) {
            std::fclose(g_StillOutput);
            g_StillOutput = nullptr;
            releasePlanes();
            return -1;
        }
        // Called while the output is still open, since StillWriteCallback drops whatever arrives
        // without a file.
        engine->finish(raw);
        std::fclose(g_StillOutput);
        g_StillOutput = nullptr;

        if (!retries)
            break;
        LONGLONG size = 0;
        // A size that cannot be read counts as too large: another attempt
        // codes smaller and the last one ends the loop anyway.
        if (GetFileSize64(elementaryPath, &size) >= 0 && size < settings.sizeLimit)
            break;
        if (++attempt >= 32)
            retries = false;
    }
    releasePlanes();

    // Only standards 1 to 4 have a multiplex format. The elementary file is closed by now and
    // serves as the input.
    if (settings.muxFormat >= 0 && programPath) {
        if (mplexFiles(programPath, elementaryPath, nullptr, settings.muxFormat, 0, 0, 0, nullptr) != 0)
            return -1;
    }
    // Unloads the library after a finished still; the next call loads it again.
    FreeStillEngines();
    return 0;
}
