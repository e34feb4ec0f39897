// A transform that copies every sample, optionally inverting its bytes,
// and accepts only chosen input subtypes. Times, sync points and the other
// flags travel through the base class's output-sample preparation.
#pragma once

#include "KitTypes.h"

#include <vector>

namespace kit {

struct ByteTransformConfig {
    bool invert = true;
    std::vector<GUID> inputSubtypes;  // empty: any subtype of MEDIATYPE_KitTest
    long buffers = 2;
    long bufferSize = 4096;
};

class ByteTransform : public CTransformFilter {
public:
    static ByteTransform* Create(const ByteTransformConfig& config, LPUNKNOWN pUnk, const CLSID& clsid, HRESULT* phr);
    ~ByteTransform() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    int StartCount() const { return m_starts; }
    int StopCount() const { return m_stops; }

protected:
    ByteTransform(const ByteTransformConfig& config, LPUNKNOWN pUnk, const CLSID& clsid, HRESULT* phr);

private:
    ByteTransformConfig m_config;
    int m_starts;
    int m_stops;
};

}  // namespace kit
