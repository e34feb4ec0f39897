/*
 * Turns profile XML into a WmProfileRecord and holds the built-in profiles of each version.
 * Parsing goes down from the profile element to each streamconfig, its wmmediatype and the format
 * block its major type calls for. One Attributes object reads each element and remembers the first
 * failure, so a run of reads needs a single ok() at its end. A failure anywhere refuses the whole
 * text, and the caller's record is written only after everything has passed. Several attributes
 * are required and range-checked although their values are not kept.
 */
#include "WmProfileRecord.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

const GUID kAudio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// With length -1 the first call counts the NUL as well, so "Audio1" gives n = 7 and a string of 6.
// An empty text (n = 1) and a failed conversion (n = 0) both give an empty string.
std::wstring Widen(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(n > 0 ? size_t(n - 1) : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
    return w;
}

// Reads the attributes of one element; the first failure is kept.
class Attributes {
public:
    // Neither pointer is owned: the element's document must outlive this object. The error may be
    // null.
    Attributes(const TiXmlElement* element, std::string* error) : m_element(element), m_error(error) {}
    bool ok() const { return m_ok; }

    // Present, possibly empty.
    const char* Text(const char* name)
    {
        const char* v = m_element->Attribute(name);
        if (!v)
            Fail(name, "is missing");
        // Never null, so callers can measure or scan the text before they look at ok().
        return v ? v : "";
    }
    // Present and not empty.
    const char* Value(const char* name)
    {
        const char* v = Text(name);
        if (m_ok && !*v)
            Fail(name, "is empty");
        return v;
    }
    // Gives 0 after any failure, an earlier attribute's included, even where 0 lies below the
    // lower bound; the result counts only while ok() holds.
    int64_t Number(const char* name, int64_t low, int64_t high)
    {
        const char* v = Value(name);
        if (!m_ok)
            return 0;
        char* end = nullptr;
        // strtoll reports overflow through errno but does not clear it on success, so an old error
        // would refuse a good number.
        errno = 0;
        const long long n = std::strtoll(v, &end, 10);
        // Text left at end refuses values such as "128k", which strtoll alone would read as 128.
        if (errno || *end || n < low || n > high) {
            Fail(name, "is not a number in range");
            return 0;
        }
        return n;
    }
    GUID Guid(const char* name)
    {
        GUID g = {};
        const char* v = Value(name);
        if (!m_ok)
            return g;
        unsigned d[11];
        char tail = 0;
        // %4x and %2x accept fewer digits too, so the length is tested first: 36 characters of
        // digits and dashes plus two braces make 38. The eleven numbers must all be read, and a
        // twelfth conversion, into tail, would mean text behind the brace.
        if (std::strlen(v) != 38 ||
            std::sscanf(v, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
                        &d[6], &d[7], &d[8], &d[9], &d[10], &tail) != 11) {
            Fail(name, "is not a GUID");
            return g;
        }
        g.Data1 = d[0];
        g.Data2 = WORD(d[1]);
        g.Data3 = WORD(d[2]);
        // d[3] and d[4] come from the fourth group and d[5] to d[10] from the last, already in
        // byte order.
        for (int i = 0; i < 8; ++i)
            g.Data4[i] = BYTE(d[3 + i]);
        return g;
    }
    std::vector<BYTE> Hex(const char* name)
    {
        std::vector<BYTE> bytes;
        const char* v = Value(name);
        const size_t n = std::strlen(v);
        if (!m_ok)
            return bytes;
        if (n % 2) {
            Fail(name, "is not hex bytes");
            return bytes;
        }
        for (size_t i = 0; i < n; i += 2) {
            char pair[3] = {v[i], v[i + 1], 0};
            char* end = nullptr;
            const unsigned long b = std::strtoul(pair, &end, 16);
            // strtoul stops at the first character that is no hex digit, so "0G" leaves end on the
            // G, while "1F" ends on the NUL and gives 31.
            if (*end) {
                Fail(name, "is not hex bytes");
                return {};
            }
            bytes.push_back(BYTE(b));
        }
        return bytes;
    }
    // A FourCC written as its four characters, or a number.
    DWORD FourCC(const char* name)
    {
        const char* v = Value(name);
        if (!m_ok)
            return 0;
        // The first character becomes the low byte, so "WMV2" gives 0x32564D57. A leading digit
        // means a number instead: "1234" is the value 1234.
        if (std::strlen(v) == 4 && !(v[0] >= '0' && v[0] <= '9'))
            return DWORD(BYTE(v[0])) | DWORD(BYTE(v[1])) << 8 | DWORD(BYTE(v[2])) << 16 | DWORD(BYTE(v[3])) << 24;
        return DWORD(Number(name, 0, 0xFFFFFFFFLL));
    }

private:
    void Fail(const char* name, const char* what)
    {
        // Reads after a failure may fail as well; the message must still name the attribute that
        // failed first.
        if (!m_ok)
            return;
        m_ok = false;
        if (m_error)
            *m_error = std::string(m_element->Value()) + " attribute " + name + " " + what;
    }

    const TiXmlElement* m_element;
    std::string* m_error;
    bool m_ok = true;
};

// Finds the first child of that name. It overwrites the error text, so callers check the ok() of
// earlier reads before they come here.
const TiXmlElement* Child(const TiXmlElement* parent, const char* name, std::string* error)
{
    const TiXmlElement* e = parent->FirstChildElement(name);
    if (!e && error)
        *error = std::string(parent->Value()) + " has no " + name;
    return e;
}

bool ParseAudio(const TiXmlElement* type, WmStreamRecord* s, std::string* error)
{
    const TiXmlElement* wf = Child(type, "waveformatex", error);
    if (!wf)
        return false;
    Attributes a(wf, error);
    // Once one read fails the others give 0 or nothing, so s may be left half filled; the caller
    // drops it when this returns false.
    s->formatTag = WORD(a.Number("wFormatTag", 0, 0xFFFF));
    s->channels = WORD(a.Number("nChannels", 1, 8));
    s->samplesPerSec = DWORD(a.Number("nSamplesPerSec", 1, 192000));
    s->avgBytesPerSec = DWORD(a.Number("nAvgBytesPerSec", 1, 0x7FFFFFFF));
    s->blockAlign = WORD(a.Number("nBlockAlign", 1, 0xFFFF));
    s->bitsPerSample = WORD(a.Number("wBitsPerSample", 0, 32));
    // Hex refuses an empty value, so an audio stream must bring at least one codec byte.
    s->codecData = a.Hex("codecdata");
    return a.ok();
}

// Only checks that the rectangle is there with its four sides in range; the frame size is taken
// from the bitmapinfoheader.
bool ParseRect(const TiXmlElement* parent, const char* name, std::string* error)
{
    const TiXmlElement* r = Child(parent, name, error);
    if (!r)
        return false;
    Attributes a(r, error);
    for (const char* side : {"left", "top", "right", "bottom"})
        a.Number(side, 0, 0x7FFFFFFF);
    return a.ok();
}

bool ParseVideo(const TiXmlElement* config, const TiXmlElement* type, WmStreamRecord* s, std::string* error)
{
    // This element is optional and sits under streamconfig, not under wmmediatype. Without it the
    // record's initial values stay; with it both attributes are required.
    if (const TiXmlElement* props = config->FirstChildElement("videomediaprops")) {
        Attributes a(props, error);
        s->maxKeyFrameSpacing = DWORD(a.Number("maxkeyframespacing", 0, 0xFFFFFFFFLL));
        s->quality = DWORD(a.Number("quality", 0, 100));
        if (!a.ok())
            return false;
    }
    const TiXmlElement* vih = Child(type, "videoinfoheader", error);
    if (!vih)
        return false;
    Attributes a(vih, error);
    a.Number("dwbitrate", 0, 0xFFFFFFFFLL);
    a.Number("dwbiterrorrate", 0, 0xFFFFFFFFLL);
    // In units of 100 ns, so from the shortest step up to 10 seconds; zero is refused.
    s->avgTimePerFrame = a.Number("avgtimeperframe", 1, 100000000);
    // ok() comes first, so a later missing rectangle cannot replace the message of a failed
    // attribute.
    if (!a.ok() || !ParseRect(vih, "rcsource", error) || !ParseRect(vih, "rctarget", error))
        return false;
    const TiXmlElement* bih = Child(vih, "bitmapinfoheader", error);
    if (!bih)
        return false;
    Attributes b(bih, error);
    // Both must be positive, which rules out the negative height of a top-down bitmap.
    s->width = LONG(b.Number("biwidth", 1, 8192));
    s->height = LONG(b.Number("biheight", 1, 8192));
    b.Number("biplanes", 1, 1);
    s->bitCount = WORD(b.Number("bibitcount", 0, 32));
    s->compression = b.FourCC("bicompression");
    for (const char* n : {"bisizeimage", "bixpelspermeter", "biypelspermeter", "biclrused", "biclrimportant"})
        b.Number(n, 0, 0x7FFFFFFF);
    return b.ok();
}

bool ParseStream(const TiXmlElement* config, WmStreamRecord* s, std::string* error)
{
    Attributes a(config, error);
    s->majortype = a.Guid("majortype");
    s->streamNumber = WORD(a.Number("streamnumber", 1, 127));
    s->streamName = Widen(a.Text("streamname"));
    s->connectionName = Widen(a.Text("inputname"));
    s->bitrate = DWORD(a.Number("bitrate", 1, 0x7FFFFFFF));
    // -1 is allowed and becomes 0xFFFFFFFF in the DWORD.
    s->bufferWindow = DWORD(a.Number("bufferwindow", -1, 0x7FFFFFFF));
    // This and the next two must be present, though the texts may be empty.
    a.Number("reliabletransport", 0, 1);
    a.Text("decodercomplexity");
    a.Text("rfc1766langid");
    if (!a.ok())
        return false;
    const TiXmlElement* type = Child(config, "wmmediatype", error);
    if (!type)
        return false;
    Attributes t(type, error);
    s->subtype = t.Guid("subtype");
    s->fixedSizeSamples = BOOL(t.Number("bfixedsizesamples", 0, 1));
    s->temporalCompression = BOOL(t.Number("btemporalcompression", 0, 1));
    s->sampleSize = ULONG(t.Number("lsamplesize", 0, 0x7FFFFFFF));
    if (!t.ok())
        return false;
    // The audio flag later makes CWmStreamConfig::GetMediaType write a WAVEFORMATEX instead of a
    // VIDEOINFOHEADER.
    if (s->majortype == kAudio) {
        s->audio = true;
        return ParseAudio(type, s, error);
    }
    if (s->majortype == kVideo)
        return ParseVideo(config, type, s, error);
    if (error)
        *error = "streamconfig of an unknown major type";
    return false;
}

}  // namespace

bool ParseWmProfileText(const std::string& utf8, WmProfileRecord* profile, std::string* error)
{
    TiXmlDocument doc;
    // The encoding is forced because the bytes are UTF-8 by now, even if the XML declaration still
    // names another one such as UTF-16.
    doc.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        if (error)
            *error = std::string("not XML: ") + doc.ErrorDesc();
        return false;
    }
    // Elements and attribute texts belong to doc, so whatever is kept must be copied into the
    // record before doc goes.
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Value(), "profile") != 0) {
        if (error)
            *error = "the document is no profile";
        return false;
    }
    // Filled apart from the caller's record, which therefore stays as it was on failure.
    WmProfileRecord p;
    Attributes a(root, error);
    p.version = DWORD(a.Number("version", 0, 0xFFFFFFFFLL));
    a.Number("storageformat", 0, 2);
    p.name = Widen(a.Value("name"));
    p.description = Widen(a.Text("description"));
    if (!a.ok())
        return false;
    // Document order is kept and becomes the index order of GetStream; other child elements are
    // passed over.
    for (const TiXmlElement* c = root->FirstChildElement("streamconfig"); c; c = c->NextSiblingElement("streamconfig")) {
        WmStreamRecord s;
        if (!ParseStream(c, &s, error))
            return false;
        p.streams.push_back(std::move(s));
    }
    if (p.streams.empty()) {
        if (error)
            *error = "the profile has no streams";
        return false;
    }
    *profile = std::move(p);
    return true;
}

bool ParseWmProfileText(const wchar_t* text, WmProfileRecord* profile, std::string* error)
{
    if (!text) {
        if (error)
            *error = "no text";
        return false;
    }
    // The same count with the NUL as in Widen. A failed conversion leaves an empty text, which the
    // parser then refuses.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? size_t(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], n, nullptr, nullptr);
    return ParseWmProfileText(utf8, profile, error);
}

namespace {

// One stereo or mono WMA v2 stream and one WMV 8 stream.
WmProfileRecord MakeSystemProfile(DWORD version, const wchar_t* name, const wchar_t* description, DWORD audioRate,
                                  WORD channels, DWORD audioBitrate, LONG width, LONG height, int fps,
                                  DWORD videoBitrate)
{
    // These values do not pass through the parser's checks; audioRate and fps are divisors below
    // and must not be zero.
    WmProfileRecord p;
    p.version = version;
    p.name = name;
    p.description = description;
    WmStreamRecord a;
    a.audio = true;
    a.streamNumber = 1;
    a.streamName = L"Audio1";
    a.bitrate = audioBitrate;
    a.bufferWindow = 3000;
    a.majortype = kAudio;
    // The first field repeats formatTag, as the video subtype below repeats its compression code;
    // each pair must be changed together.
    a.subtype = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    a.fixedSizeSamples = TRUE;
    a.formatTag = 0x0161;
    a.channels = channels;
    a.samplesPerSec = audioRate;
    a.avgBytesPerSec = audioBitrate / 8;
    // The bytes that 2048 samples take at this bitrate, rounded down: 64000 bit/s at 44100 Hz
    // gives 8000 * 2048 / 44100 = 371. Multiplying before dividing keeps the precision.
    a.blockAlign = WORD(audioBitrate / 8 * 2048 / audioRate);
    a.bitsPerSample = 16;
    p.streams.push_back(a);
    WmStreamRecord v;
    v.streamNumber = 2;
    v.streamName = L"Video2";
    v.bitrate = videoBitrate;
    v.bufferWindow = 3000;
    v.majortype = kVideo;
    v.subtype = {0x32564D57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    v.temporalCompression = TRUE;
    v.width = width;
    v.height = height;
    // 25 fps gives 400000, and 15 fps gives 666666, rounded down.
    v.avgTimePerFrame = 10000000 / fps;
    v.compression = 0x32564D57;  // "WMV2"
    v.bitCount = 24;
    v.maxKeyFrameSpacing = 80000000;
    v.quality = 75;
    p.streams.push_back(v);
    return p;
}

}  // namespace

const std::vector<WmProfileRecord>& SystemWmProfiles(DWORD version)
{
    // Built on the first call and kept until the program ends, so the references returned stay
    // valid. Each key must equal the version inside its profiles, and the order within a set is
    // the index LoadSystemProfile takes.
    static const std::map<DWORD, std::vector<WmProfileRecord>> sets = {
        {0x00040000,
         {MakeSystemProfile(0x00040000, L"Morvantix 4 - Modem", L"Audio 16 kbit/s mono, video 176x144 at 10 fps",
                            16000, 1, 16000, 176, 144, 10, 20000)}},
        {0x00070000,
         {MakeSystemProfile(0x00070000, L"Morvantix 7 - Modem", L"Audio 16 kbit/s mono, video 176x144 at 15 fps",
                            16000, 1, 16000, 176, 144, 15, 32000),
          MakeSystemProfile(0x00070000, L"Morvantix 7 - LAN", L"Audio 64 kbit/s stereo, video 320x240 at 25 fps",
                            44100, 2, 64000, 320, 240, 25, 700000)}},
        {0x00080000,
         {MakeSystemProfile(0x00080000, L"Morvantix 8 - Modem", L"Audio 16 kbit/s mono, video 176x144 at 15 fps",
                            16000, 1, 16000, 176, 144, 15, 32000),
          MakeSystemProfile(0x00080000, L"Morvantix 8 - DSL", L"Audio 48 kbit/s stereo, video 320x240 at 25 fps",
                            32000, 2, 48000, 320, 240, 25, 400000),
          MakeSystemProfile(0x00080000, L"Morvantix 8 - LAN", L"Audio 128 kbit/s stereo, video 640x480 at 25 fps",
                            44100, 2, 128000, 640, 480, 25, 1500000)}},
        {0x00090000,
         {MakeSystemProfile(0x00090000, L"Morvantix 9 - DSL", L"Audio 64 kbit/s stereo, video 320x240 at 25 fps",
                            44100, 2, 64000, 320, 240, 25, 500000),
          MakeSystemProfile(0x00090000, L"Morvantix 9 - LAN", L"Audio 128 kbit/s stereo, video 640x480 at 25 fps",
                            44100, 2, 128000, 640, 480, 25, 2000000)}},
    };
    // A static empty set lets an unknown version return a reference too; SetSystemProfileVersion
    // relies on it being empty to refuse such versions.
    static const std::vector<WmProfileRecord> none;
    const auto it = sets.find(version);
    return it == sets.end() ? none : it->second;
}
