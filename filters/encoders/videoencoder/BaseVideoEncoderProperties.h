// Settings of a video encoder filter: the codec's option block (what the
// program exchanges through IVexaCodecOpts) and the page values that the
// property page edits through the rows of a static descriptor table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include <VideoEncoderParams.h>
#include <vexacodec.h>

// What the output media type takes from the active settings.
struct EncoderOutputDescription {
    int aspectX = 0;
    int aspectY = 0;
    int kbit = 0;          // dwBitRate is kbit × 1000
    double frameRate = 0;  // 0: the input's
    int width = 0;         // 0: the input's
    int height = 0;
};

class CBaseVideoEncoderProperties {
public:
    virtual ~CBaseVideoEncoderProperties() = default;

    virtual HRESULT GetProperty(int32_t index, CodecPropertyDesc** out) = 0;
    virtual HRESULT SetProperty(int32_t index, CodecPropertyDesc* row) = 0;
    virtual HRESULT LoadFromEncoderParams(UMC::VideoEncoderParams* params) = 0;
    virtual HRESULT StoreToEncoderParams(UMC::VideoEncoderParams* params) = 0;
    virtual HRESULT Reserved(void*, int32_t) { return S_OK; }
    virtual HRESULT GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n) = 0;
    virtual HRESULT SetOptions(QORV4_BaseCodecOpts* block, int32_t n) = 0;
    virtual HRESULT CopyFrom(CBaseVideoEncoderProperties* other) = 0;

    virtual EncoderOutputDescription Output() = 0;
};

// Frame-rate classes: indices into 0, 15, 24, 25, 30, 50, 60 frames per
// second. The page shows a class; the rate itself stays the block's.
int FrameRateClass(double rate, int previous);
double FrameRateOfClass(int cls);
// The integer average of three quantisers, truncated toward zero.
int AverageQuantiser(int a, int b, int c);

// The table work both codecs share; Block is the codec's option block and
// the derived class supplies the conversions.
template <class Block> class CTableEncoderProperties : public CBaseVideoEncoderProperties {
public:
    HRESULT GetProperty(int32_t index, CodecPropertyDesc** out) override
    {
        if (!out)
            return E_POINTER;
        if (index < 0)
            return E_FAIL;
        if (index >= RowCount())
            return S_FALSE;
        BlockToPage();
        CodecPropertyDesc* row = &Rows()[index];
        if (const int32_t* v = PageValue(row->id))
            row->value = *v;
        *out = row;
        return S_OK;
    }

    HRESULT SetProperty(int32_t, CodecPropertyDesc* row) override
    {
        if (!row)
            return E_POINTER;
        int32_t* v = PageValue(row->id);
        if (!v)
            return S_FALSE;
        *v = StoredValue(row->id, int32_t(row->value));
        PageToBlock();
        return AfterSet(row->id);
    }

    HRESULT LoadFromEncoderParams(UMC::VideoEncoderParams* params) override
    {
        if (!params)
            return E_POINTER;
        ParamsToBlock(*params);
        BlockToPage();
        return S_OK;
    }

    HRESULT StoreToEncoderParams(UMC::VideoEncoderParams* params) override
    {
        if (!params)
            return E_POINTER;
        PageToBlock();
        BlockToParams(params);
        return S_OK;
    }

    HRESULT SetOptions(QORV4_BaseCodecOpts* block, int32_t) override
    {
        if (!block)
            return E_POINTER;
        CopyDefined(&m_block, *static_cast<const Block*>(block));
        BlockToPage();
        return S_OK;
    }

    HRESULT CopyFrom(CBaseVideoEncoderProperties* other) override
    {
        if (!other)
            return E_POINTER;
        auto* o = dynamic_cast<CTableEncoderProperties<Block>*>(other);
        if (!o)
            return E_INVALIDARG;
        CopyDefined(&m_block, o->m_block);
        BlockToPage();
        return S_OK;
    }

    const Block& BlockData() const { return m_block; }

protected:
    virtual CodecPropertyDesc* Rows() = 0;
    virtual int RowCount() = 0;
    // The page value a row id stands for, null for an unknown id.
    virtual int32_t* PageValue(int id) = 0;
    // The value to store for a row (a codec may clamp).
    virtual int32_t StoredValue(int, int32_t value) { return value; }
    virtual HRESULT AfterSet(int) { return S_OK; }
    virtual void BlockToPage() = 0;
    virtual void PageToBlock() = 0;
    virtual void BlockToParams(UMC::VideoEncoderParams* params) = 0;
    virtual void ParamsToBlock(const UMC::VideoEncoderParams& params) = 0;
    // Copies every field but the reserved ranges.
    virtual void CopyDefined(Block* dst, const Block& src) = 0;

    Block m_block = {};
};
