// The AVI multiplexer's two configuration interfaces, kept as values for a
// filter that writes AVI (the multiplexer and the DV AVI writer): the
// master stream (-1 none), the compatibility index, the interleaving mode
// and its interleave and preroll times. A filter derives from it, answers
// the interfaces in its QueryInterface and reads the values when it starts;
// the mode changes only while IsStopped() says so.
#pragma once

#include <windows.h>

#include <strmif.h>

class CAviMuxConfig : public IConfigAviMux, public IConfigInterleaving {
public:
    // IConfigAviMux
    STDMETHODIMP SetMasterStream(LONG stream) override;
    STDMETHODIMP GetMasterStream(LONG* stream) override;
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL oldIndex) override;
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL* oldIndex) override;
    // IConfigInterleaving
    STDMETHODIMP put_Mode(InterleavingMode mode) override;
    STDMETHODIMP get_Mode(InterleavingMode* mode) override;
    STDMETHODIMP put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) override;
    STDMETHODIMP get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) override;

protected:
    explicit CAviMuxConfig(InterleavingMode mode) : m_Mode(mode) {}
    ~CAviMuxConfig() = default;
    virtual bool IsStopped() = 0;
    // Chunks by time (CAPTURE, FULL) rather than in arrival order.
    bool InterleavesByTime() const { return m_Mode == INTERLEAVE_CAPTURE || m_Mode == INTERLEAVE_FULL; }
    REFERENCE_TIME Preroll() const { return m_Preroll; }

private:
    LONG m_nMasterStream = -1;
    BOOL m_bOldIndex = TRUE;
    InterleavingMode m_Mode;
    REFERENCE_TIME m_Leaving = 10000000;
    REFERENCE_TIME m_Preroll = 0;
};
