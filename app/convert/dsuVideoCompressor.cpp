/*
 * Remembers which video and audio codec a profile uses, by display name, together with the
 * settings that belong to it. To learn what a codec offers, Configure and EnumFormats create the
 * filter, ask it and release it again; Create makes the one that is kept for use. A video record
 * stores the size of the codec state but not its bytes. An audio record stores only the index of
 * its format, so loading or copying it lists the codec's formats again.
 */
#include "dsuVideoCompressor.h"

#include <cstring>

namespace {

// A codec state larger than this is damage in the file, not a state.
const int32_t kMaxStateSize = 16 * 1024 * 1024;

// Shared by both records, so their archives begin with the same four keys. Three of the names are
// fields of the filter holder itself and can be stored without a live filter.
void SerializeNames(iArchive* archive, CString& displayName, DirectShow::nBaseFilter& holder)
{
    SerializeString(archive, "m_sDisplayName", displayName);
    SerializeString(archive, "m_sFriendlyName", holder.m_FriendlyName);
    SerializeString(archive, "m_sDescription", holder.m_Description);
    SerializeString(archive, "m_sDevicePath", holder.m_DevicePath);
}

}  // namespace

// ---- video -------------------------------------------------------------------------

dsuVideoCompressor::dsuVideoCompressor() = default;

dsuVideoCompressor::~dsuVideoCompressor()
{
    m_Dialogs.Release();
}

// Copies the description of the codec, not a created filter. State bytes are taken only when the
// source is marked as having them; otherwise a buffer of icStateSize zeros is made, for example
// 100 zeros for size 100.
dsuVideoCompressor& dsuVideoCompressor::operator=(const dsuVideoCompressor& other)
{
    if (this == &other)
        return *this;
    m_sDisplayName = other.m_sDisplayName;
    m_FriendlyName = other.m_FriendlyName;
    m_DevicePath = other.m_DevicePath;
    m_Description = other.m_Description;
    m_dQuality = other.m_dQuality;
    m_bHasVfwDialogConfig = other.m_bHasVfwDialogConfig;
    m_bHasVfwDialogAbout = other.m_bHasVfwDialogAbout;
    icStateSerialized = other.icStateSerialized;
    icStateSize = other.icStateSize;
    m_State.clear();
    if (other.icStateSerialized && other.icStateSize > 0 && !other.m_State.empty())
        m_State = other.m_State;
    else if (icStateSize > 0)
        m_State.assign(static_cast<size_t>(icStateSize), 0);
    // The flag must not claim a state when there are no bytes, as with a size of 0.
    if (icStateSerialized && m_State.empty())
        icStateSerialized = false;
    return *this;
}

// Returns true even if the codec could not be created, so the result does not tell whether it
// exists. The filter is released again before the return; call Create to use it.
bool dsuVideoCompressor::Configure(const char* moniker)
{
    Release();
    if (moniker && *moniker)
        CreateByDisplayName(moniker);
    DirectShow::iAMVfwCompressDialogs dialogs(GetHeld());
    if (dialogs.IsValid()) {
        IAMVfwCompressDialogs* raw = dialogs;
        int size = 0;
        // GetState with a null buffer asks only for the size. A failure, a negative size or one
        // above 16 MB counts as no state.
        if (FAILED(raw->GetState(nullptr, &size)) || size < 0 || size > kMaxStateSize)
            size = 0;
        icStateSize = size;
        m_State.clear();
        if (icStateSize != 0)
            m_State.assign(static_cast<size_t>(icStateSize), 0);
        // The buffer holds only zeros so far, so it must not pass for a saved state.
        icStateSerialized = false;
        // The two query codes open no window; S_OK means that the codec has the dialog.
        m_bHasVfwDialogConfig = raw->ShowDialog(VfwCompressDialog_QueryConfig, nullptr) == S_OK;
        m_bHasVfwDialogAbout = raw->ShowDialog(VfwCompressDialog_QueryAbout, nullptr) == S_OK;
    }
    dialogs.Release();
    m_sDisplayName = moniker ? moniker : "";
    Release();
    return true;
}

bool dsuVideoCompressor::Create(const char* moniker)
{
    // Only null selects the stored name; an empty string is used as given. The stored name is not
    // changed.
    CString name = moniker ? CString(moniker) : m_sDisplayName;
    bool created = CreateByDisplayName(name);
    m_Dialogs.Attach(GetHeld());
    return created;
}

bool dsuVideoCompressor::Release()
{
    // Noted before the release clears it. The two releases are separate statements because joining
    // them with || could skip the second one.
    bool heldDialogs = m_Dialogs.GetHeld() != nullptr;
    m_Dialogs.Release();
    bool heldFilter = DirectShow::nBaseFilter::Release();
    return heldFilter || heldDialogs;
}

// The bytes are copied, so the caller keeps its buffer. data must not point into m_State, which is
// cleared before the copy. Null data or a size of 0 or less drops the state.
void dsuVideoCompressor::SetState(const void* data, int size)
{
    m_State.clear();
    if (!data || size <= 0) {
        icStateSerialized = false;
        return;
    }
    const uint8_t* first = static_cast<const uint8_t*>(data);
    m_State.assign(first, first + size);
    icStateSize = size;
    icStateSerialized = true;
}

const char* dsuVideoCompressor::GetText(int)
{
    return m_FriendlyName;
}

void dsuVideoCompressor::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeNames(archive, m_sDisplayName, *this);
    SerializeBinary(archive, "m_dQuality", m_dQuality);
    SerializeBinary(archive, "m_bHasVfwDialogConfig", m_bHasVfwDialogConfig);
    SerializeBinary(archive, "m_bHasVfwDialogAbout", m_bHasVfwDialogAbout);
    SerializeBinary(archive, "icStateSerialized", icStateSerialized);
    SerializeBinary(archive, "icStateSize", icStateSize);
    if (!archive->IsStoring()) {
        // Checked before the size is used: a negative number cast to size_t would ask for a huge
        // buffer.
        if (icStateSize < 0 || icStateSize > kMaxStateSize)
            icStateSize = 0;
        m_State.clear();
        if (icStateSize != 0)
            m_State.assign(static_cast<size_t>(icStateSize), 0);
        // The archive has the size but no bytes, so the flag just read is discarded. A stored size
        // of 200 gives 200 zeros and no valid state.
        icStateSerialized = false;
    }
}

// ---- audio -------------------------------------------------------------------------

dsuAudioCompressor::dsuAudioCompressor() : m_Formats(10) {}

dsuAudioCompressor::~dsuAudioCompressor() = default;

dsuAudioCompressor& dsuAudioCompressor::operator=(const dsuAudioCompressor& other)
{
    if (this == &other)
        return *this;
    m_sDisplayName = other.m_sDisplayName;
    m_FriendlyName = other.m_FriendlyName;
    m_DevicePath = other.m_DevicePath;
    m_Description = other.m_Description;
    // Has to follow the copy of m_sDisplayName, which it uses to create the codec. Assigning a
    // record therefore creates and releases a filter.
    ListAndSelect(other.FormatIndex);
    return *this;
}

// Leaves the formats in m_Formats and the first one selected, with the filter released. It returns
// true without a codec as well; an empty m_Formats is what tells the caller.
bool dsuAudioCompressor::EnumFormats(const char* moniker)
{
    // The names read from a moniker replace those of the record only when
    // the codec is there: a record loaded on a system without it keeps
    // what it showed.
    CString friendly = m_FriendlyName, path = m_DevicePath, description = m_Description;
    Release();
    if (moniker && *moniker)
        CreateByDisplayName(moniker);
    if (!IsValid()) {
        m_FriendlyName = friendly;
        m_DevicePath = path;
        m_Description = description;
    }
    m_sDisplayName = moniker ? moniker : "";
    m_Formats.RemoveAll();
    if (IsValid()) {
        DirectShow::iPin output = GetOutputPin(0);
        DirectShow::iAMStreamConfig config(static_cast<IPin*>(output));
        if (config.IsValid())
            config.GetAudioFormats(m_Formats, false);
    }
    if (m_Formats.GetCount() > 0) {
        // Reset first, because SelectFormat changes nothing when it fails; the index then stays -1
        // and not at a choice from the previous list.
        FormatIndex = -1;
        SelectFormat(0);
        m_Formats.SetCurrentIndex(0);
    } else {
        FormatIndex = -1;
        m_CurrentFormat.Clear();
    }
    Release();
    return true;
}

// A bad index or an empty entry returns false and leaves the earlier choice in place.
bool dsuAudioCompressor::SelectFormat(int index)
{
    if (index < 0 || index >= m_Formats.GetCount())
        return false;
    DirectShow::nWaveFormatEx* format = m_Formats.GetValueAt(index);
    if (!format)
        return false;
    FormatIndex = index;
    WAVEFORMATEX& target = m_CurrentFormat;
    target = *format;
    // The assignment copies only the fixed WAVEFORMATEX part. The old cbSize would announce extra
    // bytes that did not come along.
    target.cbSize = 0;
    return true;
}

// With index 3 and a codec that lists two formats, SelectFormat refuses and format 0, chosen by
// EnumFormats, stays. With no formats at all, FormatIndex is 3 again.
void dsuAudioCompressor::ListAndSelect(int index)
{
    EnumFormats(m_sDisplayName);
    // Without the codec (none chosen, or missing on this system) the
    // choice is kept as it was, so that storing the record again does not
    // lose it.
    if (m_Formats.GetCount() == 0)
        FormatIndex = index;
    else
        SelectFormat(index);
}

// The filter stays held until Release. As in the video record, null means the stored name.
bool dsuAudioCompressor::Create(const char* moniker)
{
    CString name = moniker ? CString(moniker) : m_sDisplayName;
    return CreateByDisplayName(name);
}

const char* dsuAudioCompressor::GetText(int)
{
    return m_FriendlyName;
}

void dsuAudioCompressor::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeNames(archive, m_sDisplayName, *this);
    SerializeBinary(archive, "FormatIndex", FormatIndex);
    // The index is passed by value, so the number read survives when EnumFormats resets
    // FormatIndex.
    if (!archive->IsStoring())
        ListAndSelect(FormatIndex);
}

// Columns 0 and 2 are fixed texts. The codec names in columns 1 and 3 belong to the two records,
// so they must not be used after a record is changed or destroyed. An unknown column gives an
// empty text, not null.
const char* CompressorColumnText(int column, dsuVideoCompressor& video, dsuAudioCompressor& audio)
{
    switch (column) {
    case 0:
        return "PROFILE";
    case 1:
        return video.GetText(0);
    case 2:
        return "100%";
    case 3:
        return audio.GetText(0);
    case 4:
        return audio.GetFormatName();
    default:
        return "";
    }
}
