// The AVI splitter stand-in: a RIFF AVI file from the input pin's reader,
// one output pin ("Stream 00", ...) per video or audio stream typed from
// its "strh" and "strf" (any FOURCC, MPEG-4 such as 'XVID', 'DIVX',
// 'FMP4' and 'mp4v' among them, PCM, MP3 and any other wave format tag),
// the chunks delivered with their times and key-frame flags, and seeking
// to the key frame at or before the asked time. The splitter base does
// the threads, flow control and seeking interfaces; AviFile reads.
#pragma once

#include "AviFile.h"

#include <DemuxFilterBase.h>
#include <selectany_guid.h>

#include <memory>
#include <vector>

// {1A745AF9-43A9-4D8A-A428-AD258FB9C604}
MVX_SELECTANY_GUID(CLSID_AviSplitterStandIn, 0x1A745AF9, 0x43A9, 0x4D8A, 0xA4, 0x28, 0xAD, 0x25, 0x8F, 0xB9, 0xC6,
                   0x04);

class AviSplitterFilter : public DemuxFilterBase {
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~AviSplitterFilter() override;

protected:
    template <class Filter> friend CUnknown* CreateDemuxFilter(LPUNKNOWN, HRESULT*);
    AviSplitterFilter(LPUNKNOWN outer, HRESULT* phr);

    HRESULT BuildOutputPins(IAsyncReader* reader) override;
    bool InitDemux() override;
    void SeekDemux(REFERENCE_TIME start) override;
    bool RunDemux() override;

private:
    std::unique_ptr<AviByteSource> m_source;
    AviFile m_file;
    size_t m_next = 0;            // the next chunk in file order
    std::vector<size_t> m_first;  // per stream: its first chunk number to deliver
};
