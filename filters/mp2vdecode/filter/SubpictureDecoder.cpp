#include "SubpictureDecoder.h"

#include <algorithm>
#include <new>

#include <windows.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include "CvdSubpictureDecoder.h"
#include "DvdSubpictureDecoder.h"
#include "SvcdSubpictureDecoder.h"

size_t SubpictureDecoder::Append(const uint8_t* data, size_t size)
{
    const size_t room = MaxSubpictureUnitBytes - std::min(bytes.size(), MaxSubpictureUnitBytes);
    const size_t taken = std::min(room, size);
    bytes.insert(bytes.end(), data, data + taken);
    return size - taken;
}

SubpictureDecoder::FieldReader::FieldReader(const uint8_t* bytes, size_t size, const int32_t fieldOffset[2])
    : bytes_(bytes), size_(size)
{
    bit_[0] = size_t(uint32_t(fieldOffset[0])) * 8;
    bit_[1] = size_t(uint32_t(fieldOffset[1])) * 8;
    // The top field ends where the bottom field starts, the bottom field at
    // the end of the pixel data (bytes 2-3 in every unit kind).
    limit_[0] = size_t(uint32_t(fieldOffset[1]));
    limit_[1] = size >= 4 ? Be16(bytes + 2) : 0;
}

bool SubpictureDecoder::FieldReader::HasData() const
{
    const size_t offset = bit_[field_] / 8;
    return offset < limit_[field_] && offset < size_;
}

bool SubpictureDecoder::FieldReader::Read(int bits, unsigned& value)
{
    size_t& bit = bit_[field_];
    if (bit / 8 >= size_)
        return false;
    const int shift = 8 - int(bit % 8) - bits;
    value = (bytes_[bit / 8] >> shift) & ((1u << bits) - 1);
    bit += bits;
    return true;
}

void SubpictureDecoder::FieldReader::EndLine()
{
    bit_[field_] = (bit_[field_] + 7) / 8 * 8;
    field_ ^= 1;
}

void SubpictureDecoder::DrawRun(const Canvas& canvas, int y, int x, int n, const SubpictureColour& e)
{
    const Rect& clip = canvas.clip;
    if (y < clip.top || y >= clip.bottom || e.contrast == 0)
        return;
    if (x < clip.left) {
        n -= clip.left - x;
        x = clip.left;
    }
    if (n > clip.right - x)
        n = clip.right - x;
    if (n <= 0)
        return;
    const int k = e.contrast;
    uint8_t* luma = canvas.planes[0] + size_t(y) * canvas.pitch;
    for (int i = x; i < x + n; ++i)
        luma[i] = BlendPixel(luma[i], e.y, k);
    // Chroma on even lines only, one sample per luma pixel, at column
    // (x + 1) / 2: a sample under two pixels is blended twice, and the
    // column past the chroma row (or a row past an odd height's chroma
    // plane) is left alone.
    const int chromaPitch = canvas.pitch / 2;
    if (y % 2 || y / 2 >= canvas.height / 2)
        return;
    uint8_t* u = canvas.planes[1] + size_t(y / 2) * chromaPitch;
    uint8_t* v = canvas.planes[2] + size_t(y / 2) * chromaPitch;
    for (int i = x; i < x + n; ++i) {
        const int c = (i + 1) / 2;
        if (c >= chromaPitch)
            break;
        u[c] = BlendPixel(u[c], e.cb, k);
        v[c] = BlendPixel(v[c], e.cr, k);
    }
}

void SubpictureDecoder::Walk(const uint8_t* bytes, size_t size, const Canvas& canvas, int x0, int y0, int lineEnd,
                             bool endAtLineEnd, const SubpictureColour entries[4], ReadCode read) const
{
    FieldReader reader(bytes, size, fieldOffset);
    int x = x0;
    int y = y0;
    // Lines below the clip rectangle would be decoded only to be dropped.
    while (y < canvas.clip.bottom && reader.HasData()) {
        Code code = {};
        if (!read(reader, code))
            break;
        const int n = code.fill ? std::max(0, lineEnd - x) : code.run;
        DrawRun(canvas, y, x, n, entries[code.value & 3]);
        x += n;
        if (code.fill || (endAtLineEnd && x >= lineEnd)) {
            reader.EndLine();
            ++y;
            x = x0;
        }
    }
}

std::unique_ptr<SubpictureDecoder> CreateSubpictureDecoder(const GUID& subtype, bool* outOfMemory)
{
    SubpictureDecoder* unit = nullptr;
    bool known = true;
    if (subtype == MEDIASUBTYPE_DVD_SUBPICTURE)
        unit = new (std::nothrow) DvdSubpictureDecoder;
    else if (subtype == MEDIASUBTYPE_CVD_SUBPICTURE)
        unit = new (std::nothrow) CvdSubpictureDecoder;
    else if (subtype == MEDIASUBTYPE_SVCD_SUBPICTURE)
        unit = new (std::nothrow) SvcdSubpictureDecoder;
    else
        known = false;
    if (outOfMemory)
        *outOfMemory = known && !unit;
    return std::unique_ptr<SubpictureDecoder>(unit);
}
