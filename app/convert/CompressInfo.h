// CompressInfo: the stream decision of one conversion: for the video and
// the audio of the source whether they are encoded, copied unchanged,
// requantised or left to the DVD shrink job, the kinds handed on for DVD
// authoring and the elementary-stream files the graph writes. The output
// profile fills it (kstCompressProfile::CheckStreamCopy) before it builds
// the compress section; the multiplexing step reads it afterwards.
//
//   CompressInfo& info = profile.m_CompressInfo;
//   info.Reset();
//   info.m_BasePath = "C:\\out\\movie";
//   info.m_pVideoPin = video; info.m_pAudioPin = audio;
//   profile.CheckStreamCopy(info);      // m_VideoFile "C:\out\movie.mpv" ...
#pragma once

#include <windows.h>

#include "nFilePath.h"
#include "nMediaType.h"

struct CompressInfo {
    enum { Encode = 1, Copy = 2, Requant = 4, ShrinkJob = 8 };
    enum { AudioMpeg = 1, AudioOtherDvd = 2, AudioAc3 = 3 };

    CompressInfo() = default;
    // Both types empty, no pins, both modes Encode, both kinds 0, no paths.
    void Reset();

    DirectShow::nMediaType m_VideoType;
    DirectShow::nMediaType m_AudioType;
    IPin* m_pVideoPin = nullptr;  // not owned
    IPin* m_pAudioPin = nullptr;  // not owned
    int m_nVideoMode = Encode;
    int m_nAudioMode = Encode;
    int m_nTrackKind = 0;  // 2: a DVD output whose video is encoded
    int m_nAudioKind = 0;
    nFilePath m_BasePath;
    nFilePath m_VideoFile;
    nFilePath m_AudioFile;
    // The extension of m_AudioFile: "mpa", or "ac3" once AC-3 is copied or
    // taken from a DVD. It belongs to this conversion: Reset brings "mpa" back.
    const char* m_AudioExtension = "mpa";
};
