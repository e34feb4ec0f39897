/*
 * Turns mode numbers into sizes, rates, capacities and option texts, and moves the whole
 * preprocessing record to and from an archive. The tables at the top are indexed directly by the
 * stored mode, so the order of their rows is part of the stored format. The Set methods copy a
 * table row into width and height, and later code reads the size from there. Loading takes the
 * stored width and height as they are, without a new table lookup. CPreprocessing::Serialize puts
 * the plain fields into the caller's element and hands the general settings and each VirtualDub
 * setting to the archive as items of their own.
 */
#include "CPreprocessing.h"

#include <cstring>

#include "StoredCount.h"
#include "TranslateText.h"

namespace {

// N is deduced from the table, so the bounds check follows when a row is added. An index outside
// gives an empty text, not a null pointer.
template <class T, size_t N> const char* TextAt(const T (&texts)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? texts[index] : "";
}

// The stored image of a crop window or an output size: mode, width, height.
struct ModeSize {
    int32_t mode, width, height;
};
// A changed field type or added padding would alter the layout of data already stored, so it stops
// the build here.
static_assert(sizeof(ModeSize) == 12, "stored as 12 bytes");

template <class T> void SerializeModeSize(iArchive* archive, const char* name, T& value)
{
    // The image starts with the current values, which are what a storing archive writes. When
    // loading, they are copied back only after a successful read, so a failed one leaves all three
    // fields as they were.
    ModeSize image = {value.mode, value.width, value.height};
    if (SerializeBinary(archive, name, image) && !archive->IsStoring()) {
        value.mode = image.mode;
        value.width = image.width;
        value.height = image.height;
    }
}

const char* const kCropTexts[] = {"Auto", "1:1", "160x120", "240x180", "320x240", "Custom", "pro Track"};
// Rows exist for modes 0 to 4 only. Custom and PerTrack have none, which is why CStandardCrop::Set
// tests for less than 5 and not for ModeCount.
const int kCropSizes[][2] = {{0, 0}, {0, 0}, {160, 120}, {240, 180}, {320, 240}};

const char* const kResolutionTexts[] = {"Auto",
                                        "Custom",
                                        "1:1",
                                        "128x96",
                                        "160x120",
                                        "176x144",
                                        "320x240",
                                        "352x240 (VCD NTSC)",
                                        "352x288 (VCD PAL)",
                                        "352x480 (DVD/2 NTSC)",
                                        "352x576 (DVD/2 PAL)",
                                        "480x480 (SVCD NTSC)",
                                        "640x480",
                                        "480x576 (SVCD PAL)",
                                        "704x480 (DVD NTSC)",
                                        "720x480 (DVD NTSC)",
                                        "704x576 (DVD PAL)",
                                        "720x576 (DVD PAL)"};
// One row for each entry of kResolutionTexts, in the same order. The Custom row is a placeholder,
// because CResolution::Set handles that mode before it looks here.
const int kResolutionSizes[][2] = {{0, 0},     {0, 0},     {0, 0},     {128, 96},  {160, 120}, {176, 144},
                                   {320, 240}, {352, 240}, {352, 288}, {352, 480}, {352, 576}, {480, 480},
                                   {640, 480}, {480, 576}, {704, 480}, {720, 480}, {704, 576}, {720, 576}};

const char* const kFramerateTexts[] = {"10 Hz",           "15 Hz",        "20 Hz",
                                       "24 Hz (Pal)",     "25 Hz (Pal)",  "23.97 Hz (NTSC)",
                                       "29.97 Hz (NTSC)", "30 Hz (NTSC)", "Auto"};
const double kFramerates[] = {10.0, 15.0, 20.0, 24.0, 25.0, 23.97, 29.97, 30.0, 0.0};
// The same rates as kFramerates in thousandths of a hertz, as whole numbers: 23.97 becomes 23970.
// Both tables must change together.
const int kFramerates1000[] = {10000, 15000, 20000, 24000, 25000, 23970, 29970, 30000, 0};

// Nominal size n and unit u of modes 1 to 23 (bytes = n * u * u). Mode 12
// is computed with 747 and mode 22 with 7950, whatever their texts say:
// existing outputs were split by these sizes.
const int kMediaSizes[][2] = {{0, 0},       {9, 1024},    {44, 1024},   {64, 1024},   {88, 1024},   {128, 1024},
                              {185, 1024},  {256, 1024},  {512, 1024},  {554, 1024},  {650, 1024},  {700, 1024},
                              {747, 1024},  {800, 1024},  {870, 1024},  {1000, 1024}, {1300, 1024}, {2600, 1000},
                              {3900, 1000}, {4100, 1000}, {4500, 1000}, {4700, 1000}, {7950, 1000}, {9000, 1000}};
const char* const kMediaTexts[] = {
    "Unlimited",        "9  MB (1 min)",    "44 MB (5 min)",   "64 MB (7 min)",   "88 MB (10 min)",
    "128 MB (15 min)",  "185 MB (20 min)",  "256 MB (30 min)", "512 MB (45 min)", "554 MB (63 min)",
    "650 MB (74 min)",  "700 MB (80 min)",  "774 MB (85 min)", "800 MB (90 min)", "870 MB (99 min)",
    "1.0 GB (120 min)", "1.3 GB (148 min)", "2.6 GB DVD",      "3.9 GB DVD",      "4.1 GB DVD-RAM",
    "4.5 GB DVD",       "4.7 GB DVD-5",     "8.0 GB DVD",      "9.0 GB DVD-9",    "Custom"};

const int64_t kMiB = 1048576;

}  // namespace

// ---- crop and size -------------------------------------------------------------

void CStandardCrop::Set(int newMode, int newWidth, int newHeight)
{
    mode = newMode;
    // Auto and 1:1 have a row of zeros, so choosing them clears an earlier window.
    if (newMode >= 0 && newMode < 5) {
        width = kCropSizes[newMode][0];
        height = kCropSizes[newMode][1];
    } else if (newMode == Custom) {
        // The default of -1 means "not given": Set(Custom) after 320x240 keeps 320x240 as the
        // starting window, while 0 is stored as a value.
        if (newWidth >= 0)
            width = newWidth;
        if (newHeight >= 0)
            height = newHeight;
    }
}

void CStandardCrop::SetWidth(int value)
{
    if (mode == Custom)
        width = value;
}

void CStandardCrop::SetHeight(int value)
{
    if (mode == Custom)
        height = value;
}

const char* CStandardCrop::GetText(int mode)
{
    return TextAt(kCropTexts, mode);
}

void CResolution::Set(int newMode, int newWidth, int newHeight)
{
    mode = newMode;
    if (newMode == Custom) {
        // Here 0 is the "not given" value, unlike in the crop window, where it is -1. A width of 0
        // can therefore not be set this way in Custom mode.
        if (newWidth != 0)
            width = newWidth;
        if (newHeight != 0)
            height = newHeight;
    } else if (newMode >= 0 && newMode < ModeCount) {
        width = kResolutionSizes[newMode][0];
        height = kResolutionSizes[newMode][1];
    }
}

void CResolution::SetWidth(int value)
{
    if (mode == Custom)
        width = value;
}

void CResolution::SetHeight(int value)
{
    if (mode == Custom)
        height = value;
}

const char* CResolution::GetText(int mode)
{
    return TextAt(kResolutionTexts, mode);
}

int CStandardFramerate::GetRate1000() const
{
    return mode >= 0 && mode < ModeCount ? kFramerates1000[mode] : 0;
}

double CStandardFramerate::RateOf(int mode)
{
    return mode >= 0 && mode < ModeCount ? kFramerates[mode] : 0.0;
}

const char* CStandardFramerate::GetText(int mode)
{
    return TextAt(kFramerateTexts, mode);
}

// ---- medium ------------------------------------------------------------------------

int CMediaSize::GetSectorSize() const
{
    switch (sectorKind) {
    case 0:
        return 2048;
    case 1:
        return 2324;
    default:
        // With 0 the table modes of GetMaxBytes come out as 0 bytes; Unlimited and Custom don't
        // use the sector size.
        return 0;
    }
}

int64_t CMediaSize::GetMaxBytes() const
{
    int64_t bytes = 0;
    // Even without a limit the result stays 1 MiB below 2^31 - 1, that is 2,146,435,071 bytes. The
    // early return keeps the reserve below from being taken off twice.
    if (mode == Unlimited)
        return 2147483647 - kMiB;
    if (mode >= 1 && mode <= 23) {
        const int64_t n = kMediaSizes[mode][0];
        const int64_t u = kMediaSizes[mode][1];
        // The nominal size is counted in whole 2048-byte sectors, then multiplied by what a sector
        // of this kind carries. Mode 11 has 734,003,200 bytes or 358,400 sectors: with 2324 bytes
        // each they hold 832,921,600.
        bytes = (n * u * u) / 2048 * GetSectorSize();
        // Keeps about half a percent back. Mode 21 with 2048-byte sectors goes from 4,699,998,208
        // to 4,676,615,132 bytes, and to 4,675,566,556 after the reserve below.
        bytes = static_cast<int64_t>(static_cast<double>(bytes) / 1.005);
    } else if (mode == Custom) {
        // A damaged settings file may hold any size; beyond this the product
        // would overflow.
        if (customSize < 0 || customSize > INT64_MAX / kMiB)
            return 0;
        // A custom size is taken as plain MiB, without the sector conversion and the half percent:
        // 100 gives 104,857,600 bytes before the reserve.
        bytes = customSize * kMiB;
    } else {
        return 0;
    }
    // Small media would lose too large a share: mode 1 with 2048-byte sectors stays at 9,390,232
    // bytes.
    if (bytes >= 10 * kMiB)
        bytes -= kMiB;
    return bytes;
}

CString CMediaSize::GetModeText(int mode)
{
    if (mode < 0 || mode >= ModeCount)
        return CString();
    // Text ids run parallel to the modes, so mode 21 asks for 2351. An empty translation falls
    // back to the English table, whose index the check above has already bounded.
    CString text = TranslateText(FirstTextId + mode);
    return text.IsEmpty() ? CString(kMediaTexts[mode]) : text;
}

void CMediaSize::Serialize(iArchive* archive, const char* name)
{
    struct Image {
        int32_t mode, sectorKind;
        int64_t customSize;
    } image = {mode, sectorKind, customSize};
    // The two 32-bit fields come first, so the 64-bit one is aligned without padding between them.
    static_assert(sizeof(Image) == 16, "stored as 16 bytes");
    if (SerializeBinary(archive, name, image) && !archive->IsStoring()) {
        mode = image.mode;
        sectorKind = image.sectorKind;
        customSize = image.customSize;
    }
}

// ---- general settings -------------------------------------------------------------

CGeneralSettings& CGeneralSettings::operator=(const CGeneralSettings& other)
{
    // Fields are listed by hand: a new setting must be added here and in Serialize, or copies and
    // stored profiles lose it.
    DeInterlace = other.DeInterlace;
    m_Multipass = other.m_Multipass;
    // Uses CMediaSize's own assignment, which leaves sectorKind alone. A memberwise copy would
    // carry the 2324-byte sectors of a VCD into a DVD profile.
    m_MediaSize = other.m_MediaSize;
    VDubFilter = other.VDubFilter;
    return *this;
}

void CGeneralSettings::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "DeInterlace", DeInterlace);
    SerializeBinary(archive, "VDubFilter", VDubFilter);
    SerializeBinary(archive, "m_Multipass", m_Multipass);
    m_MediaSize.Serialize(archive, "m_MediaSize");
}

// ---- VirtualDub setting -------------------------------------------------------------

void CVDubSetting::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeString(archive, "VDubFilterPath", path);
    SerializeBinary(archive, "canConfigure", canConfigure);
    SerializeBinary(archive, "serialized", serialized);
    SerializeBinary(archive, "serializebuffersize", size);
    if (!archive->IsStoring()) {
        // The data was never stored: handing the plug-in a buffer that claims
        // to hold it would pass it garbage.
        serialized = false;
        buffer.clear();
    }
}

bool CVDubSetting::AllocBuffer()
{
    buffer.clear();
    serialized = false;
    if (!canConfigure || size <= 0)
        return false;
    // Zeros are not captured data yet, so serialized stays false. The chain builder tests both
    // that flag and the pointer before it passes anything to a plug-in.
    buffer.assign(static_cast<size_t>(size), 0);
    return true;
}

void CVDubSetting::FreeBuffer()
{
    buffer.clear();
    // clear() alone keeps the memory reserved. The size field stays, so AllocBuffer can make a
    // buffer of the same size again.
    buffer.shrink_to_fit();
    serialized = false;
}

void CVDubSetting::SetData(const void* data, int bytes)
{
    // The buffer is emptied before data is read, so data must not point into this object's own
    // buffer.
    buffer.clear();
    if (!data || bytes <= 0) {
        size = 0;
        serialized = false;
        return;
    }
    const uint8_t* first = static_cast<const uint8_t*>(data);
    buffer.assign(first, first + bytes);
    size = bytes;
    canConfigure = true;
    serialized = true;
}

// ---- the record -----------------------------------------------------------------------

CPreprocessing& CPreprocessing::operator=(const CPreprocessing& other)
{
    if (this == &other)
        return *this;
    // The copy constructor comes through here too, so a copied record starts with sectorKind 0,
    // m_OutputFormat 0 and m_nBuildAspect -1, whatever the source holds. An assigned record keeps
    // its own values of these three.
    m_AudioGain = other.m_AudioGain;
    m_AspectRatio = other.m_AspectRatio;
    m_StandardCrop = other.m_StandardCrop;
    m_Resolution = other.m_Resolution;
    m_StandardFramerates = other.m_StandardFramerates;
    m_StandardRotation = other.m_StandardRotation;
    m_GeneralSettings = other.m_GeneralSettings;
    m_TVStandard = other.m_TVStandard;
    m_VDubs = other.m_VDubs;
    return *this;
}

void CPreprocessing::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "m_AspectRatio", m_AspectRatio);
    SerializeModeSize(archive, "m_StandardCrop", m_StandardCrop);
    SerializeModeSize(archive, "m_Resolution", m_Resolution);
    SerializeBinary(archive, "m_StandardFramerates", m_StandardFramerates.mode);
    SerializeBinary(archive, "m_StandardRotation", m_StandardRotation);
    SerializeBinary(archive, "m_TVStandard", m_TVStandard);
    archive->SerializeItem("m_GeneralSettings", &m_GeneralSettings);
    SerializeBinary(archive, "m_AudioGain", m_AudioGain);

    int count = m_VDubs.GetSize();
    iArchive* collection = archive->OpenCollection("m_VDubs", count);
    // Without a collection the filter list stays as it was, also when loading.
    if (!collection)
        return;
    if (!archive->IsStoring()) {
        // Emptied first so that the elements start from their defaults; otherwise a key absent
        // from the archive would leave a value of the previous list in place.
        m_VDubs.RemoveAll();
        // The count comes from stored data, so it goes through BoundedStoredCount before it sizes
        // the list. The loop below runs over the resulting size and not over count.
        m_VDubs.SetSize(BoundedStoredCount(count));
    }
    for (int i = 0; i < m_VDubs.GetSize(); ++i)
        collection->SerializeItem(ArchiveIndexName("Element_", i), &m_VDubs[i]);
    collection->Release();
}

void CPreprocessing::Reset()
{
    m_AspectRatio = 0;
    m_StandardCrop.Set(CStandardCrop::OneToOne);
    m_Resolution.Set(CResolution::Auto);
    m_StandardFramerates.Set(CStandardFramerate::Auto);
    m_StandardRotation = 0;
    m_GeneralSettings.DeInterlace = 0;
    m_GeneralSettings.VDubFilter = 0;
    m_GeneralSettings.m_Multipass = 0;
    // Written directly because CMediaSize::Set would also demand a sector kind and overwrite the
    // present one.
    m_GeneralSettings.m_MediaSize.mode = CMediaSize::Unlimited;
    m_GeneralSettings.m_MediaSize.customSize = 0;
}

const char* CPreprocessing::GetAspectText(int mode)
{
    static const char* const texts[] = {"Auto",         "4:3 Letterbox", "4:3 Letterbox/Pan&Scan",
                                        "4:3 Pan&Scan", "16:9 Anamorph", "16:9 Widescreen"};
    return TextAt(texts, mode);
}

const char* CPreprocessing::GetRotationText(int mode)
{
    static const char* const texts[] = {"0", "90", "180", "270"};
    return TextAt(texts, mode);
}

const char* CPreprocessing::GetTVStandardText(int standard)
{
    switch (standard) {
    case TVPal:
        return "PAL";
    case TVNtsc:
        return "NTSC";
    // Unlike the other text lookups, this one has no empty result: TVAuto and unknown values read
    // "Custom".
    default:
        return "Custom";
    }
}

const char* CPreprocessing::GetMultipassText(int mode)
{
    static const char* const texts[] = {"Standard", "1 Pass", "2 Pass"};
    return TextAt(texts, mode);
}

const char* CPreprocessing::GetFormatHeading(int formatCode)
{
    // VCD, SVCD and DVD have bits set in the low seven, while each of the other codes is a single
    // higher bit. The chain builder relies on this to tell the MPEG formats apart.
    switch (formatCode) {
    case 50:
        return "- VCD -";
    case 82:
        return "- SVCD -";
    case 83:
        return "- DVD -";
    case 128:
        return "- AVI -";
    case 256:
        return "- WMV -";
    case 512:
        return "- REAL -";
    case 1024:
        return "- QUICKTIME -";
    case 2048:
        return "- 3GP Mobile -";
    case 4096:
        return "- MP4 -";
    default:
        return "";
    }
}
