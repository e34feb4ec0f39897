// dsuVideoCompressor and dsuAudioCompressor: a platform compressor named by
// its device moniker, with what a profile needs to know of it, creating
// its filter only while it is needed (the holder is empty between uses).
//
//   dsuVideoCompressor vc;
//   vc.Configure("@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\xvid");
//   if (vc.m_bHasVfwDialogConfig) ...   // the editor may show its dialog
//   dsuAudioCompressor ac;
//   ac.EnumFormats(moniker);            // its output formats, the first chosen
//   ac.SelectFormat(3);
#pragma once

#include <cstdint>
#include <vector>

#include "AfxString.h"
#include "WrappersFilter.h"
#include "iDisplayItem.h"
#include "nBaseFilter.h"
#include "nMediaType.h"
#include "nNotifyMap.h"

class dsuVideoCompressor : public iDisplayItem, public DirectShow::nBaseFilter {
public:
    dsuVideoCompressor();
    dsuVideoCompressor(const dsuVideoCompressor& other) : dsuVideoCompressor() { *this = other; }
    ~dsuVideoCompressor() override;
    // The names, quality, dialog flags and state size; the state bytes only
    // when they were taken from the codec. No filter is shared.
    dsuVideoCompressor& operator=(const dsuVideoCompressor& other);

    // Names the codec and learns its dialogs and state size. Always true.
    bool Configure(const char* moniker);
    // The filter from the moniker (or the stored one), and the dialogs
    // interface re-bound to it.
    bool Create(const char* moniker = nullptr);
    bool Release() override;
    bool HasCompressor() const { return !m_sDisplayName.IsEmpty(); }

    // The state block (null when none); the state taken from the codec.
    uint8_t* GetState() { return m_State.empty() ? nullptr : m_State.data(); }
    void SetState(const void* data, int size);

    const char* GetText(int column) override;
    // Names, quality, flags and the state size. The state bytes are not
    // stored: a loaded record holds a zero-filled block and does not claim
    // a codec state, so nothing unfilled reaches the codec.
    void Serialize(iArchive* archive) override;

    DirectShow::iAMVfwCompressDialogs m_Dialogs;
    int32_t icStateSize = 0;
    bool icStateSerialized = false;
    CString m_sDisplayName;
    double m_dQuality = 0;
    bool m_bHasVfwDialogConfig = false;
    bool m_bHasVfwDialogAbout = false;

private:
    std::vector<uint8_t> m_State;
};

class dsuAudioCompressor : public iDisplayItem, public DirectShow::nBaseFilter {
public:
    typedef nNotifyMap<int, int, DirectShow::nWaveFormatEx, DirectShow::nWaveFormatEx&> FormatList;

    dsuAudioCompressor();
    dsuAudioCompressor(const dsuAudioCompressor& other) : dsuAudioCompressor() { *this = other; }
    ~dsuAudioCompressor() override;
    // The names, then the codec's current formats listed anew and the
    // source's index selected again.
    dsuAudioCompressor& operator=(const dsuAudioCompressor& other);

    // Names the codec and lists its output formats (the first chosen, or
    // FormatIndex -1 without any). Always true.
    bool EnumFormats(const char* moniker);
    // False, keeping the choice, for an index outside the list.
    bool SelectFormat(int index);
    bool Create(const char* moniker = nullptr);
    bool HasCompressor() const { return !m_sDisplayName.IsEmpty(); }
    int GetBitrate() const { return static_cast<int>(m_CurrentFormat.nAvgBytesPerSec) * 8; }
    const char* GetFormatName() { return m_CurrentFormat.GetText(0); }

    const char* GetText(int column) override;
    // Names and "FormatIndex"; loading lists the codec's formats and
    // selects the stored index again (kept as stored without the codec).
    void Serialize(iArchive* archive) override;

    int32_t FormatIndex = 0;
    FormatList m_Formats;

private:
    // The codec's formats listed anew and index chosen again (copy, load).
    void ListAndSelect(int index);

public:
    CString m_sDisplayName;
    DirectShow::nWaveFormatEx m_CurrentFormat;
};

// The list row of a profile with these two compressors: 0 "PROFILE", 1 the
// video compressor, 2 "100%", 3 the audio compressor, 4 its format; ""
// for other columns.
const char* CompressorColumnText(int column, dsuVideoCompressor& video, dsuAudioCompressor& audio);
