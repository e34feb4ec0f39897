// What MinGW-w64's qnetwork.h lacks: the extended-seeking interface through
// which players ask a source for chapter markers, declared in its
// documented method order. Steps aside when a newer MinGW brings its own.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <qnetwork.h>

#include "selectany_guid.h"

#ifndef __IAMExtendedSeeking_INTERFACE_DEFINED__
#define __IAMExtendedSeeking_INTERFACE_DEFINED__

enum AMExtendedSeekingCapabilities {
    AM_EXSEEK_CANSEEK = 1,
    AM_EXSEEK_CANSCAN = 2,
    AM_EXSEEK_MARKERSEEK = 4,
    AM_EXSEEK_SCANWITHOUTCLOCK = 8,
    AM_EXSEEK_NOSTANDARDREPAINT = 16,
    AM_EXSEEK_BUFFERING = 32,
    AM_EXSEEK_SENDS_VIDEOFRAMEREADY = 64,
};

MVX_SELECTANY_GUID(IID_IAMExtendedSeeking, 0xFA2AA8F9, 0x8B62, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);

MIDL_INTERFACE("FA2AA8F9-8B62-11D0-A520-000000000000")
IAMExtendedSeeking : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_ExSeekCapabilities(long* pExCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarkerCount(long* pMarkerCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentMarker(long* pCurrentMarker) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMarkerTime(long MarkerNum, double* pMarkerTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMarkerName(long MarkerNum, BSTR* pbstrMarkerName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PlaybackSpeed(double Speed) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackSpeed(double* pSpeed) = 0;
};
__CRT_UUID_DECL(IAMExtendedSeeking, 0xFA2AA8F9, 0x8B62, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
#endif

// qnetwork.h declares IID_IAMMediaContent without a definition in any
// MinGW library; the interface's __uuidof is the one to use.
