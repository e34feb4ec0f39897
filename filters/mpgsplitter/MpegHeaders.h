// The records that the MPEG header readers fill. Bit fields of the coded
// headers are kept in plain integer members, one per field.
#pragma once

#include <windows.h>
#include <strmif.h>

// MPEG-1/2 video sequence header with its optional MPEG-2 extension.
struct SequenceHeader {
    WORD width;  // 12 bits, plus the extension's 2 bits as bits 12-13
    WORD height;
    BYTE aspectRatioCode;  // 4 bits
    DWORD framePeriod;     // 27 MHz ticks while reading, 100 ns at the end
    DWORD bitRate;         // coded value while reading, bit/s at the end
    DWORD vbvBufferSize;   // 10 bits, plus the extension's 8 as bits 10-17
    BYTE constrainedParameters;
    BYTE loadIntraMatrix;
    BYTE intraMatrix[64];
    BYTE loadNonIntraMatrix;
    BYTE nonIntraMatrix[64];
    // From the sequence extension (MPEG-2 only).
    BYTE extensionId;
    BYTE profileLevelEscape;
    BYTE profile;  // 3 bits as coded
    BYTE level;    // 4 bits as coded
    BYTE progressive;
    BYTE chromaFormat;
    BYTE lowDelay;
    bool mpeg2;  // a sequence extension followed
    // Picture aspect ratio in lowest terms.
    DWORD aspectX;
    DWORD aspectY;
};

// H.264 sequence parameter set, as far as the splitter reads it.
struct AvcHeader {
    BYTE profile;
    BYTE level;
    int width;
    int height;
};

// Sub-pictures and subtitles need no parsing; the readers only type them.
struct SubpictureHeader {};

struct MpegAudioHeader {
    WORD sync;        // 11 bits
    BYTE version;     // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    BYTE layer;       // as coded, then 1..3 once valid
    BYTE protection;  // 0 = CRC present
    BYTE bitRateIndex;
    BYTE sampleRateIndex;
    BYTE padding;
    BYTE privateBit;
    BYTE mode;  // 0 stereo, 1 joint, 2 dual, 3 single channel
    BYTE modeExtension;
    BYTE copyright;
    BYTE original;
    BYTE emphasis;
    int sampleRate;  // Hz
    int frameSize;   // bytes
    int byteRate;    // bytes per second
    REFERENCE_TIME frameDuration;
};

struct Ac3Header {
    WORD sync;
    WORD crc1;
    BYTE fscod;
    BYTE frmsizecod;
    BYTE bsid;
    BYTE bsmod;
    BYTE acmod;
    BYTE cmixlev;
    BYTE surmixlev;
    BYTE dsurmod;
    BYTE lfeon;
};

struct DtsHeader {
    DWORD sync;
    BYTE frameType;
    BYTE deficitSamples;
    BYTE crcPresent;
    BYTE blocks;
    WORD frameBytes;  // coded 14-bit value plus 1
    BYTE amode;
    BYTE sampleFrequency;
    BYTE rate;
};

struct LpcmHeader {
    BYTE emphasis;
    BYTE mute;
    BYTE reserved1;
    BYTE frameNumber;
    BYTE quantisation;
    BYTE sampleFrequency;
    BYTE reserved2;
    BYTE channelsMinus1;
    BYTE dynamicRange;
};

// The values of an "SShd" chunk.
struct SsAudioHeader {
    LONG formatType;
    LONG sampleRate;
    LONG channels;
    LONG interleave;
};

struct AacHeader {
    WORD sync;  // 12 bits
    BYTE id;
    BYTE layer;
    BYTE protectionAbsent;
    BYTE profile;  // 2 bits
    BYTE sampleRateIndex;
    BYTE privateBit;
    BYTE channelConfig;
    BYTE originalCopy;
    BYTE home;
    BYTE copyrightIdBit;
    BYTE copyrightIdStart;
    WORD frameLength;  // the whole frame, header included
    WORD bufferFullness;
    BYTE rawDataBlocks;
    WORD crc;
    int frameSize;  // frame length less the header
    int byteRate;
    REFERENCE_TIME frameDuration;
};

struct PackHeader {
    int type;          // 1 MPEG-1, 2 MPEG-2
    LONGLONG scr;      // MPEG-1: 90 kHz; MPEG-2: 27 MHz (base x 300 + extension)
    LONGLONG bitRate;  // bit/s
};

struct SystemHeader {
    DWORD rateBound;
    BYTE videoBound;
    BYTE audioBound;
    BYTE fixed;
    BYTE csps;
    BYTE videoLock;
    BYTE audioLock;
};

struct PesHeader {
    WORD length;      // payload bytes behind the header (0 = unbounded)
    BYTE syntaxType;  // 1 MPEG-1, 2 MPEG-2
    BYTE ptsPresent;
    BYTE dtsPresent;
    REFERENCE_TIME pts;
    REFERENCE_TIME dts;
    LONGLONG stdBufferSize;  // bytes, MPEG-1 syntax only
    BYTE scrambling;
    BYTE priority;
    BYTE dataAlignment;
    BYTE copyright;
    BYTE original;
    BYTE escrPresent;
    BYTE esRatePresent;
    BYTE trickMode;
    BYTE additionalCopyInfo;
    BYTE crcPresent;
    BYTE extensionPresent;
    BYTE headerDataLength;
};

struct TransportPacketHeader {
    BYTE sync;
    BYTE transportError;
    BYTE payloadUnitStart;
    BYTE transportPriority;
    WORD pid;
    BYTE scrambling;
    BYTE adaptationField;
    BYTE payload;
    BYTE continuity;
    BYTE adaptationLength;
    BYTE discontinuity;
    BYTE randomAccess;
    BYTE esPriority;
    BYTE pcrPresent;
    BYTE opcrPresent;
    BYTE splicingPoint;
    BYTE privateData;
    BYTE adaptationExtension;
    int payloadBytes;        // 184 less the adaptation field
    LONGLONG nextPacketPos;  // this packet's sync byte + packet length
};

struct SectionHeader {
    BYTE tableId;
    BYTE syntaxIndicator;
    BYTE zeroBit;
    BYTE reserved1;
    WORD sectionLength;
    WORD transportStreamId;  // the program number in a program map section
    BYTE reserved2;
    BYTE version;
    BYTE currentNext;
    BYTE sectionNumber;
    BYTE lastSectionNumber;
};

struct PvaHeader {
    WORD sync;      // "AV"
    BYTE streamId;  // 1 video, 2 audio
    BYTE counter;
    BYTE reserved;  // 0x55
    BYTE reserved2;
    BYTE ptsPresent;
    BYTE postBytes;
    BYTE preBytes;
    WORD length;  // payload bytes behind the header
    REFERENCE_TIME pts;
    LONGLONG position;  // where the sync word begins
};
