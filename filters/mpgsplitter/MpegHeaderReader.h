// Readers of the MPEG system-layer and elementary-stream headers that the
// splitter understands, on top of the buffered bit reader.
//
// Calling contract of every reader: the caller positions the reader, calls
// it, and afterwards seeks where it wants; a reader's final position is
// part of its contract only where stated. When a media type is passed, a
// reader that succeeds sets its major type, subtype, format type and format
// block (copied); with a null media type it only fills the record. All
// times are REFERENCE_TIME (100 ns).
#pragma once

#include "BufferedInputReader.h"
#include "MpegHeaders.h"

class CMediaType;

// Writes the two-byte AudioSpecificConfig of an ADTS stream: object type
// profile + 1, the sampling-frequency index nearest to sampleRate and the
// channel configuration. Returns the byte count (2).
int BuildAacDecoderConfig(BYTE* out, int profile, int sampleRate, int channels);

class MpegHeaderReader : public BufferedInputReader {
public:
    MpegHeaderReader(IAsyncReader* reader, HRESULT& result, int cacheSize, bool requireRandomAccess);
    ~MpegHeaderReader() override;

    // --- video -------------------------------------------------------------
    // Finds 00 00 01 B3 (each start-code search may run `limit` bytes) and
    // reads the sequence header and, when it follows within 8 bytes, the
    // MPEG-2 sequence extension.
    bool ReadSequenceHeader(SequenceHeader& header, int limit, CMediaType* mediaType);
    // Scans an Annex B window of `limit` payload bytes for an SPS and a PPS
    // and builds an "AVC1" type carrying both.
    bool ReadAvcHeader(AvcHeader& header, int limit, CMediaType* mediaType);

    // --- sub-pictures and subtitles (types only; always true) -------------
    bool ReadDvdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType);
    bool ReadCvdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType);
    bool ReadSvcdSubpictureHeader(SubpictureHeader& header, CMediaType* mediaType);
    bool ReadFf90SubtitleHeader(SubpictureHeader& header, CMediaType* mediaType);

    // --- audio -------------------------------------------------------------
    bool ReadMpegAudioHeader(MpegAudioHeader& header, int limit, bool allow11BitSync, CMediaType* mediaType);
    bool ReadAc3Header(Ac3Header& header, int limit, CMediaType* mediaType);
    bool ReadDtsHeader(DtsHeader& header, int limit, CMediaType* mediaType);
    bool ReadLpcmHeader(LpcmHeader& header, CMediaType* mediaType);
    // Returns with the reader where it was called.
    bool ReadSsAudioHeader(SsAudioHeader& header, CMediaType* mediaType);
    bool ReadAacHeader(AacHeader& header, int limit, CMediaType* mediaType);

    // --- system layer ------------------------------------------------------
    // Just behind 00 00 01 BA; on success behind the header and its stuffing.
    bool ReadPackHeader(PackHeader& header);
    // Just behind 00 00 01 BB; on success behind the whole system header.
    bool ReadSystemHeader(SystemHeader& header);
    // Just behind 00 00 01 and the stream id; on success at the first
    // payload byte.
    bool ReadPesHeader(PesHeader& header, BYTE streamId);
    // At a sync byte (or before it with sync); on success at the first
    // payload byte. The first call detects the packet length (188 or 192).
    bool ReadTransportPacketHeader(TransportPacketHeader& header, bool sync);
    // At the pointer field of a PSI payload; on success behind the last
    // section number.
    bool ReadSectionHeader(SectionHeader& header);
    // At "AV" (or before it with sync); on success at the first payload
    // byte (for audio behind the embedded PES header).
    bool ReadPvaHeader(PvaHeader& header, bool sync);

    int GetTransportPacketLength() const { return transportPacketLength; }
    // True once a media type's format block could not be allocated; the
    // reader that met it returned false.
    bool HadAllocationFailure() const { return m_allocationFailed; }

protected:
    // Looks for a sync pattern of `bits` bits, skipping a byte at a time
    // while at least `minimum` bytes of limit remain.
    bool FindSync(ULONGLONG pattern, int bits, int& limit, int minimum);
    // Sets the four parts of a media type; false (and the allocation flag)
    // when the format block cannot be copied.
    bool SetMediaType(CMediaType* mediaType, const GUID& major, const GUID& subtype, const GUID& formatType,
                      const void* format, ULONG formatLength);
    // The sub-picture and subtitle readers: a type without a format block.
    bool SetTypeOnly(SubpictureHeader& header, CMediaType* mediaType, const GUID& major, const GUID& subtype);
    // Reads a 33-bit time stamp in the 3/15/15 bit form with its three
    // marker bits; false when a marker is not 1.
    bool ReadTimestamp33(LONGLONG& stamp);

    int transportPacketLength = 0;
    bool m_allocationFailed = false;
};
