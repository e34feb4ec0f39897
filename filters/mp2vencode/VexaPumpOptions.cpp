/*
 * Fills, loads and stores the front end's settings as registry values. Reset gives every field but
 * the two logging flags a default and switches the process-wide settings key to the object's
 * subkey; the constructor and init both go through it. Loading builds a second object for its
 * defaults and then overrides field by field from the registry. The read and write helpers ask for
 * the settings key on each call, so they follow whichever object set it last.
 */
#include "VexaPumpOptions.h"

#include <stdio.h>
#include <string.h>

#include "CpuHelpers.h"
#include "RegistryHelpers.h"
#include "TvStandardCheck.h"

namespace {

// Registry texts are read with room to spare and cut to the field, so that
// an over-long value neither overruns the field nor is lost.
const int kReadSize = 1024;
// Paths read from the registry keep at most 199 characters.
const size_t kReadPathMax = 199;

// Copies at most max characters, and never more than the field holds beside its terminating zero.
// The rest of the field is left as it was.
template <size_t N> void CopyBounded(char (&field)[N], const char* text, size_t max = N - 1)
{
    const size_t n = strnlen(text, max < N - 1 ? max : N - 1);
    memcpy(field, text, n);
    field[n] = 0;
}

// When the value cannot be read the field keeps its content, so a caller that wants a default must
// store it first.
template <size_t N> void ReadText(const char* name, char (&field)[N])
{
    char buffer[kReadSize];
    if (getRegistryKeyString(M2vSettingsKey(), name, buffer, sizeof buffer) == 0)
        CopyBounded(field, buffer, kReadPathMax);
}

int ReadInt(const char* name, int fallback)
{
    return getRegistryKeyInt(M2vSettingsKey(), name, fallback);
}

void WriteInt(const char* name, int value)
{
    setRegistryKeyInt(M2vSettingsKey(), name, value);
}
void WriteText(const char* name, const char* text)
{
    setRegistryKeyString(M2vSettingsKey(), name, text);
}

}  // namespace

vexaPumpOptions::vexaPumpOptions(const char* name, const char* subkey)
{
    // Reset leaves both texts alone when given null, so they need a valid empty content
    // beforehand.
    this->name[0] = 0;
    this->subkey[0] = 0;
    // Before the first loadOptions: logging off, window log on, as loading an
    // empty key gives.
    logging = 0;
    guilogging = 1;
    Reset(name, subkey, 1);
}

int vexaPumpOptions::init(const char* name, const char* subkey, int mode)
{
    Reset(name, subkey, mode);
    return 0;
}

// Shared by the constructor and init. It does not touch logging and guilogging, so init on a used
// object keeps their loaded values.
void vexaPumpOptions::Reset(const char* newName, const char* newSubkey, int newMode)
{
    mode = newMode;
    InputDevice = 1;
    Profile = 0;
    Bitrate = 10000000;
    bitrateIndex = 4;
    Frames = 250;
    N = 1;
    M = 0;
    Width = Height = CodedHeight = 0;
    FrameRate = 25000;
    CodingSpeed = 1;
    MotionSpeed = 1;
    Interlaced = 1;
    SearchRange = 0;
    MMX_Mode = 2;
    OutputPreview = 1;
    InputPreview = 0;
    PreviewX = PreviewY = 10;
    PreviewWidth = PreviewHeight = 0;
    writeFile = 1;
    Audio = 0;
    Multiplex = 1;
    TimeCode = 0;
    VITC_Line = 29;
    VITC_Pos = 30;
    VITC_Stride = 7.5f;
    memset(&StartTimecode, 0, sizeof StartTimecode);
    burninTimecode = 1;
    CopyBounded(OutputEE, "//./vp/u0s0c0q0");
    d10_h_phase = d10_v_phase = 0;
    CopyBounded(InputPath, "//./vp/u0s1c1q0");
    CopyBounded(OutputPath, "c:\\vexapump.mpv");
    CopyBounded(InputAudio, "//./vp/u0s1c0q0");
    CopyBounded(OutputAudio, "c:\\vexapump.wav");
    // A caller may hand in the object's own name or subkey to keep it; copying a field onto itself
    // with memcpy is not allowed.
    if (newName && newName != name)
        CopyBounded(name, newName);
    if (newSubkey && newSubkey != subkey)
        CopyBounded(subkey, newSubkey);
    // A null subkey keeps the key as it stands.
    if (newSubkey)
        M2vSetSettingsSubkey(subkey);
    // Comes after the key switch, since the check looks for its "TVStandard" override under the
    // current settings key.
    TVMode = qorvSystemCheckPalOrNtsc();
}

int vexaPumpOptions::loadOptions()
{
    // Serves two purposes: it supplies the defaults, and its construction makes this object's
    // subkey the process-wide one. It therefore has to precede the first read, or the values could
    // come from the key of another object.
    const vexaPumpOptions d(name, subkey);
    const int cpuLevel = CheckMMXTechnology();
    // Without a stored value the detected processor level is used, not the 2 that Reset assigns.
    MMX_Mode = ReadInt("MMX_Mode", cpuLevel);
    InputDevice = ReadInt("InputDevice", d.InputDevice);

    // ReadText leaves a field alone when its value is missing, so these defaults go in first;
    // otherwise paths from an earlier load would survive.
    CopyBounded(InputPath, d.InputPath);
    CopyBounded(OutputPath, d.OutputPath);
    CopyBounded(InputAudio, d.InputAudio);
    CopyBounded(OutputAudio, d.OutputAudio);
    ReadText("InputPath", InputPath);
    ReadText("OutputEE", OutputEE);
    ReadText("OutputPath", OutputPath);
    ReadText("InputAudio", InputAudio);
    ReadText("OutputAudio", OutputAudio);

    // Each row ties a registry name to its field and to the default for a missing value. Some
    // names differ from those in saveOptions in letter case, which the Windows registry ignores in
    // value names.
    const struct {
        const char* name;
        int* field;
        int fallback;
    } ints[] = {
        {"writeFile", &writeFile, d.writeFile},
        {"OutputPreview", &OutputPreview, d.OutputPreview},
        {"PreviewX", &PreviewX, d.PreviewX},
        {"PreviewY", &PreviewY, d.PreviewY},
        {"PreviewWidth", &PreviewWidth, d.PreviewWidth},
        {"PreviewHeight", &PreviewHeight, d.PreviewHeight},
        {"InputPreview", &InputPreview, d.InputPreview},
        {"N", &N, d.N},
        {"M", &M, d.M},
        {"Width", &Width, d.Width},
        {"Height", &Height, d.Height},
        {"CodedHeight", &CodedHeight, d.CodedHeight},
        {"interlaced", &Interlaced, d.Interlaced},
        {"Profile", &Profile, d.Profile},
        {"bitrate", &Bitrate, d.Bitrate},
        {"frames", &Frames, d.Frames},
        {"bitrateIndex", &bitrateIndex, d.bitrateIndex},
        {"searchrange", &SearchRange, d.SearchRange},
        {"CodingSpeed", &CodingSpeed, d.CodingSpeed},
        {"MotionSpeed", &MotionSpeed, d.MotionSpeed},
        {"audio", &Audio, d.Audio},
        {"Multiplex", &Multiplex, d.Multiplex},
        {"timecode", &TimeCode, d.TimeCode},
        {"VITC_Line", &VITC_Line, d.VITC_Line},
        {"VITC_Pos", &VITC_Pos, d.VITC_Pos},
    };
    for (const auto& v : ints)
        *v.field = ReadInt(v.name, v.fallback);

    // The registry holds integers, so the stride is stored in thousandths: 7500 is read as 7.5.
    // Zero stands for a missing value and gives 7.5 as well.
    const int stride = ReadInt("VITC_Stride", 0);
    VITC_Stride = stride ? (float)(stride / 1000.0) : 7.5f;

    char text[kReadSize];
    // A missing value becomes an explicit zero time code, so that a time from an earlier load does
    // not remain.
    if (getRegistryKeyString(M2vSettingsKey(), "StartTimecode", text, sizeof text) != 0)
        strcpy(text, "00:00:00:00");
    // FrameRate matters only for a text with "+" or "-", which moves the present StartTimecode
    // instead of replacing it. A text containing "*" or longer than 12 characters leaves it as it
    // was.
    SmpteTimecodeFromString(&StartTimecode, text, FrameRate);

    burninTimecode = ReadInt("burninTimecode", 1);
    d10_h_phase = ReadInt("d10_h_phase", 0);
    d10_v_phase = ReadInt("d10_v_phase", 0);
    // The fallbacks for both logging flags equal the constructor's values, so loading from an
    // empty key changes nothing on a fresh object.
    logging = ReadInt("logging", 0);
    guilogging = ReadInt("guilogging", 1);
    return 0;
}

// Writes under the current process-wide key and, unlike loadOptions, does not select this object's
// subkey first. The values land under the subkey of the object last constructed, initialised or
// loaded, so that must be this one or share its subkey.
int vexaPumpOptions::saveOptions()
{
    WriteText("InputPath", InputPath);
    WriteText("InputAudio", InputAudio);
    WriteText("OutputPath", OutputPath);
    WriteText("OutputAudio", OutputAudio);
    WriteText("OutputEE", OutputEE);
    const struct {
        const char* name;
        int value;
    } first[] = {
        {"N", N},
        {"M", M},
        {"Interlaced", Interlaced},
        {"Profile", Profile},
        {"Bitrate", Bitrate},
        {"FrameRate", FrameRate},
        {"Frames", Frames},
        {"SearchRange", SearchRange},
        {"CodingSpeed", CodingSpeed},
        {"MotionSpeed", MotionSpeed},
        {"Audio", Audio},
        {"Multiplex", Multiplex},
    };
    for (const auto& v : first)
        WriteInt(v.name, v.value);
    // The constructor sets mode to 1, so the values below are stored only after init was given 2
    // or more, or such an object was assigned to this one.
    if (mode < 2)
        return 0;

    WriteInt("InputDevice", InputDevice);
    WriteText("InputAudio", InputAudio);
    const struct {
        const char* name;
        int value;
    } second[] = {
        {"writeFile", writeFile}, {"InputPreview", InputPreview},   {"PreviewX", PreviewX},
        {"PreviewY", PreviewY},   {"OutputPreview", OutputPreview}, {"Width", Width},
        {"Height", Height},       {"CodedHeight", CodedHeight},     {"bitrateIndex", bitrateIndex},
    };
    for (const auto& v : second)
        WriteInt(v.name, v.value);
    char text[32];
    snprintf(text, sizeof text, " %d", TimeCode);
    WriteText("TimeCode", text);
    // A local buffer of exactly the needed size keeps this call off the module's shared ring.
    char tc[SMPTE_TIMECODE_TEXT_SIZE];
    WriteText("StartTimeCode", SmpteTimecodeToString(&StartTimecode, tc));
    WriteInt("VITC_Pos", VITC_Pos);
    WriteInt("d10_h_phase", d10_h_phase);
    WriteInt("d10_v_phase", d10_v_phase);
    WriteInt("burninTimecode", burninTimecode);
    return 0;
}

// Texts are arrays inside the object, so the copy owns its own and shares nothing with the source.
// The process-wide settings key does not change, even though the subkey field may.
vexaPumpOptions& vexaPumpOptions::operator=(const vexaPumpOptions& other) = default;
