// Settings of a video encoder filter: the codec's option block (what the
// program exchanges through IVexaCodecOpts) and the page values that the
// property page edits through the rows of a static descriptor table.
#pragma once

#include <windows.h>

#include <cstddef>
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

// A byte range of an option block that is never copied.
struct BlockRange {
    size_t from, to;
};

// What a codec's settings class declares about itself: its rows (ids from
// 100 on), the page value of each id, the block's reserved ranges and the
// page values the output type reads.
struct CodecSettingsTable {
    CodecPropertyDesc* rows;
    int rowCount;
    const int* pageOfId;  // [id - 100]
    const BlockRange* reserved;
    int reservedCount;
    int pageAspectX, pageAspectY, pageKbit, pageWidth, pageHeight;
};

// The table work both codecs share; Block is the codec's option block and
// the derived class supplies the conversions.
template <class Block> class CTableEncoderProperties : public CBaseVideoEncoderProperties {
public:
    explicit CTableEncoderProperties(const CodecSettingsTable& table) : m_table(table) {}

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

    EncoderOutputDescription Output() override
    {
        EncoderOutputDescription d;
        d.aspectX = m_page[m_table.pageAspectX];
        d.aspectY = m_page[m_table.pageAspectY];
        d.kbit = m_page[m_table.pageKbit];
        d.frameRate = m_block.frameRate;
        d.width = m_page[m_table.pageWidth];
        d.height = m_page[m_table.pageHeight];
        return d;
    }

    const Block& BlockData() const { return m_block; }
    // Page value #i (numbered from 1).
    int32_t PageValueAt(int i) const { return m_page[i]; }

protected:
    CodecPropertyDesc* Rows() { return m_table.rows; }
    int RowCount() { return m_table.rowCount; }
    // The page value a row id stands for, null for an unknown id.
    int32_t* PageValue(int id)
    {
        return id >= 100 && id < 100 + m_table.rowCount ? &m_page[m_table.pageOfId[id - 100]] : nullptr;
    }
    // The value to store for a row (a codec may clamp).
    virtual int32_t StoredValue(int, int32_t value) { return value; }
    virtual HRESULT AfterSet(int) { return S_OK; }
    virtual void BlockToPage() = 0;
    virtual void PageToBlock() = 0;
    virtual void BlockToParams(UMC::VideoEncoderParams* params) = 0;
    virtual void ParamsToBlock(const UMC::VideoEncoderParams& params) = 0;
    // Copies every field but the reserved ranges.
    void CopyDefined(Block* dst, const Block& src)
    {
        auto* d = reinterpret_cast<unsigned char*>(dst);
        const auto* s = reinterpret_cast<const unsigned char*>(&src);
        size_t at = 0;
        for (int i = 0; i < m_table.reservedCount; ++i) {
            std::memcpy(d + at, s + at, m_table.reserved[i].from - at);
            at = m_table.reserved[i].to;
        }
        std::memcpy(d + at, s + at, sizeof(Block) - at);
    }
    // The picture fields (+0 to +40) both blocks share, to the encoder's
    // video description and back; the kilobits are units of 1024 bit/s.
    void InfoToParams(UMC::VideoStreamInfo* info) const
    {
        info->width = m_block.width;
        info->height = m_block.height;
        info->color_format = UMC::ColorFormat(m_block.colorFormat);
        info->bitrate = m_block.kbitrate * 1024;
        info->aspect_ratio_width = m_block.aspectX;
        info->aspect_ratio_height = m_block.aspectY;
        info->framerate = m_block.frameRate;
        info->duration = m_block.duration;
        info->interlace_type = m_block.interlaceType;
    }
    void InfoFromParams(const UMC::VideoStreamInfo& info)
    {
        m_block.width = info.width;
        m_block.height = info.height;
        m_block.colorFormat = info.color_format;
        m_block.kbitrate = info.bitrate / 1024;
        m_block.aspectX = info.aspect_ratio_width;
        m_block.aspectY = info.aspect_ratio_height;
        m_block.frameRate = info.framerate;
        m_block.duration = info.duration;
        m_block.interlaceType = info.interlace_type;
    }

    const CodecSettingsTable& m_table;
    Block m_block = {};
    int32_t m_page[16] = {};
};
