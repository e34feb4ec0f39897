// A source that feeds two pins from one streaming thread, as a splitter
// delivers an interleaved file: while one pin's Receive blocks, the other
// pin gets nothing either.
#pragma once

#include <PushSource.h>

#include <DShowBase.h>

#include <thread>

class InterleavedPin;

class InterleavedSource : public CBaseFilter {
public:
    // The audio samples run `lead` samples ahead of the video, the delay of
    // an encoder in front of the video input.
    InterleavedSource(const kit::PushSourceConfig& video, const kit::PushSourceConfig& audio, int lead, HRESULT* phr);
    ~InterleavedSource() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Stop() override;

private:
    void Stream();

    CCritSec lock_;
    InterleavedPin* pins_[2];
    kit::PushSourceConfig configs_[2];
    int lead_;
    volatile bool quit_ = false;
    std::thread thread_;
};
