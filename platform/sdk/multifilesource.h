// The multiple-file source filter (filechain) as its users see it: its class
// id and IMultiFileSource, in the filter's method order.  The filter reads a
// ".lst" list of files, or one title of a DVD, as one MPEG program stream.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {7E925CB1-832F-490B-ABE5-5118442D9DE9}
DEFINE_GUID(CLSID_MultiFileSource, 0x7E925CB1, 0x832F, 0x490B, 0xAB, 0xE5, 0x51, 0x18, 0x44, 0x2D, 0x9D, 0xE9);
// {86AE93B3-79A8-430F-BF22-FF50A5B7D30C}
DEFINE_GUID(IID_IMultiFileSource, 0x86AE93B3, 0x79A8, 0x430F, 0xBF, 0x22, 0xFF, 0x50, 0xA5, 0xB7, 0xD3, 0x0C);

// Setters store their value for the next DVD title setup (at pin
// connection); each returns S_OK.
MIDL_INTERFACE("86AE93B3-79A8-430F-BF22-FF50A5B7D30C")
IMultiFileSource : public IUnknown
{
public:
    // Empties the audio extraction table and restores the default settings.
    virtual HRESULT STDMETHODCALLTYPE ResetStreams() = 0;
    // 0 list of files, 1 DVD title with stream extraction, other: DVD title.
    virtual HRESULT STDMETHODCALLTYPE SetReadMode(int mode) = 0;
    // The read mode itself (not an HRESULT).
    virtual int STDMETHODCALLTYPE GetReadMode() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTitle(int titleSet) = 0;  // 1-based
    virtual HRESULT STDMETHODCALLTYPE SetPgc(int pgc) = 0;         // 0-based
    virtual HRESULT STDMETHODCALLTYPE SetAudioStream(int stream) = 0;
    // Default audio output file, at most 251 characters.
    virtual HRESULT STDMETHODCALLTYPE SetAudioFile(const char* file) = 0;
    // file may be null (no file); type 0 AC-3, 2 MPEG audio.
    virtual HRESULT STDMETHODCALLTYPE AddAudioStream(const char* file, int type, int stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddSubtitleStream(const char* file, int stream) = 0;
    // Always 2.0 (a floating-point result).
    virtual double STDMETHODCALLTYPE GetSomeParam() = 0;
};
__CRT_UUID_DECL(IMultiFileSource, 0x86AE93B3, 0x79A8, 0x430F, 0xBF, 0x22, 0xFF, 0x50, 0xA5, 0xB7, 0xD3, 0x0C)
