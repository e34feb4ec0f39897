// A multiple-file source made from the engine (not the registered DLL), so
// that tests reach its pin's C++ side too; and a media sample of a memory
// allocator for the aligned reads.
#pragma once

#include <BaseAllocator.h>
#include <MultiFileSourceFilter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class FilterHandle {
public:
    FilterHandle()
    {
        HRESULT hr = S_OK;
        filter_ = static_cast<MultiFileSourceFilter*>(MultiFileSourceFilter::CreateInstance(nullptr, &hr));
        if (filter_)
            filter_->NonDelegatingAddRef();
    }
    ~FilterHandle()
    {
        if (filter_)
            filter_->NonDelegatingRelease();
    }
    FilterHandle(const FilterHandle&) = delete;
    FilterHandle& operator=(const FilterHandle&) = delete;

    MultiFileSourceFilter* operator->() const { return filter_; }
    MultiFileSourceFilter* get() const { return filter_; }
    OutputPin* pin() const { return filter_->Pin(); }
    IAsyncReader* reader() const { return static_cast<IAsyncReader*>(filter_->Pin()); }
    IMultiFileSource* source() const { return static_cast<IMultiFileSource*>(filter_->Pin()); }
    HRESULT load(const std::string& path) const
    {
        const std::wstring w(path.begin(), path.end());
        return filter_->Load(w.c_str(), nullptr);
    }
    // The type the splitter asks for, checked as a connection would.
    HRESULT connectCheck() const
    {
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Stream);
        mt.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
        return filter_->Pin()->CheckMediaType(&mt);
    }

private:
    MultiFileSourceFilter* filter_ = nullptr;
};

// One committed buffer of `size` bytes; sample() gives it with its times set.
class SampleSource {
public:
    explicit SampleSource(long size)
    {
        CreateMemoryAllocator(&allocator_);
        ALLOCATOR_PROPERTIES want = {1, size, 1, 0}, got = {};
        allocator_->SetProperties(&want, &got);
        allocator_->Commit();
    }
    ~SampleSource()
    {
        if (sample_)
            sample_->Release();
        allocator_->Decommit();
        allocator_->Release();
    }
    IMediaSample* sample(LONGLONG position, LONGLONG length)
    {
        if (!sample_)
            allocator_->GetBuffer(&sample_, nullptr, nullptr, 0);
        REFERENCE_TIME start = position * 10000000, stop = (position + length) * 10000000;
        sample_->SetTime(&start, &stop);
        sample_->SetActualDataLength(0);
        return sample_;
    }
    IMemAllocator* allocator() const { return allocator_; }

private:
    IMemAllocator* allocator_ = nullptr;
    IMediaSample* sample_ = nullptr;
};

// Everything the pin delivers from position 0, pulled as the splitter pulls
// (aligned reads of `chunk` until one comes back short).
inline std::vector<std::uint8_t> ReadAligned(IAsyncReader* r, long chunk = 32768)
{
    std::vector<std::uint8_t> out;
    SampleSource samples(chunk);
    for (LONGLONG at = 0;; at += chunk) {
        IMediaSample* s = samples.sample(at, chunk);
        const HRESULT hr = r->SyncReadAligned(s);
        BYTE* p = nullptr;
        s->GetPointer(&p);
        out.insert(out.end(), p, p + s->GetActualDataLength());
        if (hr != S_OK || s->GetActualDataLength() < chunk)
            break;
    }
    return out;
}
