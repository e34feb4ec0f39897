// One video input, one output of the same type, every frame copied through
// unchanged with its times and flags.
#pragma once

#include <DShowBase.h>
#include <preprocessing_filters.h>

class NullTransformFilter : public CSameTypeTransform {
public:
    explicit NullTransformFilter(LPUNKNOWN outer);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Process(IMediaSample*, BYTE*, long) override { return S_OK; }
};
