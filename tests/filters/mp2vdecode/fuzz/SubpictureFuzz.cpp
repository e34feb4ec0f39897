// Damage target of the sub-picture units. The first byte picks the kind
// (DVD, CVD, SVCD) and how the rest is used: as a whole unit, or as damage
// laid over a well-formed unit of that kind (so that damaged inputs reach
// the pixel data too). Each unit is parsed and drawn from a buffer ending
// at a guard page, into a picture whose planes do too, and fed once more
// through a queue as a timed sample and an untimed continuation.
#include "support/fuzz/FuzzTarget.h"

#include <GuardedBuffer.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include "CvdSubpictureDecoder.h"
#include "DvdSubpictureDecoder.h"
#include "SubpictureInputPin.h"
#include "SubpictureQueue.h"
#include "SvcdSubpictureDecoder.h"
#include "filters/mp2vdecode/filter/SubpictureBuilders.h"

using namespace subpic;

namespace {

const CvdColour kColours[4] = {{15, 0x10}, {15, 0xF0}, {8, 0x40}, {4, 0x20}};

std::vector<uint8_t> Template(int kind)
{
    const std::vector<uint8_t> line(16, 0x05);
    switch (kind) {
    case 0:
        return DvdUnit(Nibbles("03FD 0101 0349 0001 C5 0002"), Nibbles("0001 0FD 0003"), {10, 400, 500, 575}, 0xFF,
                       0x8F, 40);
    case 1:
        return CvdUnit(line, line, 0, 0, 300, 32, kColours, 9000);
    default:
        return SvcdUnit(std::vector<uint8_t>(40, 0x39), std::vector<uint8_t>(40, 0xA1), 0, 0, 100, 8, kColours, 9000,
                        0x40);
    }
}

std::unique_ptr<SubpictureDecoder> NewUnit(int kind)
{
    if (kind == 0)
        return std::unique_ptr<SubpictureDecoder>(new DvdSubpictureDecoder);
    if (kind == 1)
        return std::unique_ptr<SubpictureDecoder>(new CvdSubpictureDecoder);
    return std::unique_ptr<SubpictureDecoder>(new SvcdSubpictureDecoder);
}

const GUID& Subtype(int kind)
{
    return kind == 0   ? MEDIASUBTYPE_DVD_SUBPICTURE
           : kind == 1 ? MEDIASUBTYPE_CVD_SUBPICTURE
                       : MEDIASUBTYPE_SVCD_SUBPICTURE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    std::vector<uint8_t> unit;
    if (data[0] & 0x80) {
        unit = Template(kind);
        for (size_t i = 1; i < size; ++i)
            unit[(i - 1) % unit.size()] ^= data[i];
        // A length byte can also cut the unit short.
        if (size > 1 && (data[0] & 0x40))
            unit.resize(unit.size() * data[1] / 255);
    } else {
        unit.assign(data + 1, data + size);
    }
    mvxtest::GuardedBuffer held(unit);
    Picture picture(720, 576);
    std::unique_ptr<SubpictureDecoder> decoder = NewUnit(kind);
    decoder->start = 0;
    decoder->stop = OpenStopTime;
    decoder->ParseControl(held.data(), held.size());
    decoder->Blend(held.data(), held.size(), picture.planes(), 720, 576, SubpictureInputPin::DefaultSubpictureColours);
    // A small picture: areas and placements fall outside it.
    Picture small(64, 18);
    decoder->Blend(held.data(), held.size(), small.planes(), 64, 18, SubpictureInputPin::DefaultSubpictureColours);

    SubpictureQueue queue;
    const REFERENCE_TIME start = 0;
    const size_t half = unit.size() / 2;
    queue.Receive(Subtype(kind), held.data(), half, &start);
    queue.Receive(Subtype(kind), held.data() + half, held.size() - half, nullptr);
    if (queue.HasDue(0))
        queue.BlendDue(0, picture.planes(), 720, 576, SubpictureInputPin::DefaultSubpictureColours);
    return 0;
}
