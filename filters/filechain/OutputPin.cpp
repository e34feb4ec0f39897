/*
 * Serves byte-position reads to the splitter from one of two readers: title_ when it exists, else
 * the file list in files_. SetupDvdTitle, run when a media type is checked, makes that choice and
 * prepares extraction; the setters merely store values for it. A read then goes through VobSeek,
 * ReadData and VobDemux in that order, which share lastReadEnd_, carry_ and demuxedEnd_. The lock
 * belongs to the filter and is taken again by nested calls, which a critical section allows within
 * one thread.
 */
#include "OutputPin.h"

#include "SourceMessage.h"

#include <DebugTrace.h>
#include <DvdTitleReader.h>
#include <FileHelpers.h>
#include <SettingsAccess.h>
#include <VobDemux.h>

#include <algorithm>
#include <cstring>
#include <vector>

void DvdSourceSettings::Reset()
{
    readMode = 0;
    titleSet = 1;
    vobChoice = 1;
    pgc = 0;
    reserved = 0;
    audioStream = 0;
    // The whole array goes into the persistent stream, so no bytes of an older name may remain
    // behind the terminator.
    std::memset(audioFile, 0, sizeof audioFile);
    std::strcpy(audioFile, "c:/_audio.ac3");
}

OutputPin::OutputPin(CBaseFilter* filter, CCritSec* lock, MultipleFileInputer* files, HRESULT* phr)
    : CBasePin("MultiFileSource output pin", filter, lock, phr, L"Output", PINDIR_OUTPUT), lock_(lock), files_(files)
{
    std::memset(sector_, 0, sizeof sector_);
    ResetStreams();
}

OutputPin::~OutputPin()
{
    CloseDemux();
    title_.reset();
}

STDMETHODIMP OutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAsyncReader)
        return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    if (riid == IID_IMultiFileSource)
        return GetInterface(static_cast<IMultiFileSource*>(this), ppv);
    if (riid == IID_IMediaSeeking)
        DbgLog((LOG_TRACE, 3, "Offering IMediaSeeking interface."));
    else if (riid == IID_IMediaPosition)
        DbgLog((LOG_TRACE, 3,
                "CmmesSourceStream::NonDelegatingQueryInterface: being asked for IMediaPosition interface."));
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT OutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt || *pmt->Type() != MEDIATYPE_Stream || *pmt->Subtype() != MEDIASUBTYPE_MPEG2_PROGRAM)
        return S_FALSE;
    DbgLog((LOG_TRACE, 3, "CheckMediaType succeeded"));
    // Accepting the type has side effects: the readers are chosen anew and put back to the start,
    // and a failed setup rejects the type.
    return SetupDvdTitle();
}

HRESULT OutputPin::GetMediaType(int position, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    CMediaType fresh;
    fresh.SetType(&MEDIATYPE_Stream);
    fresh.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
    return pmt->Set(fresh);
}

HRESULT OutputPin::CheckConnect(IPin* pin)
{
    // The splitter's input is what matters; the base's answer is only traced.
    const HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        DbgLog((LOG_TRACE, 2, "CheckConnect: base check gave 0x%08lx", hr));
    return S_OK;
}

HRESULT OutputPin::Active()
{
    DbgLog((LOG_TRACE, 3, "Active"));
    return S_OK;
}

HRESULT OutputPin::Inactive()
{
    if (demux_ && demux_->close() != 0)
        DbgLog((LOG_ERROR, 1, "OutputPin::Inactive: an extracted stream was not written completely"));
    return CBasePin::Inactive();
}

void OutputPin::CloseDemux()
{
    if (!demux_)
        return;
    if (demux_->close() != 0)
        DbgLog((LOG_ERROR, 1, "OutputPin: an extracted stream was not written completely"));
    demux_.reset();
}

// Settles on the caller's own allocator and offers none in its place. The caller's props are
// changed: the alignment becomes 1, while count and size are passed on as asked.
STDMETHODIMP OutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual)
{
    if (!preferred || !props || !actual)
        return E_POINTER;
    props->cbAlign = 1;
    ALLOCATOR_PROPERTIES got = {};
    if (FAILED(preferred->SetProperties(props, &got)))
        return E_FAIL;
    preferred->AddRef();
    *actual = preferred;
    return S_OK;
}

// Queued reads are not offered. The sample's times are checked and traced, then E_NOTIMPL leaves
// the reader with SyncRead and SyncReadAligned.
STDMETHODIMP OutputPin::Request(IMediaSample* sample, DWORD_PTR)
{
    if (!sample)
        return E_POINTER;
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "CHECK_FAILED: %s", "GetTime"));
        return hr;
    }
    DbgLog((LOG_TRACE, 3, "Request pos=%I64d length=%d  E_NOTIMPL", start / UNITS, int((stop - start) / UNITS)));
    return E_NOTIMPL;
}

STDMETHODIMP OutputPin::WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR*)
{
    DbgLog((LOG_TRACE, 3, "WaitForNext timeout=%d", int(timeout)));
    if (sample)
        *sample = nullptr;
    return E_NOTIMPL;
}

LONGLONG OutputPin::ActiveTotal() const
{
    return title_ ? title_->size() : files_->total();
}

void OutputPin::VobSeek(LONGLONG position)
{
    // A sequential read needs no seek, and carry_ must survive: the title reader already stands
    // past the sector whose rest is still to be delivered.
    if (position == lastReadEnd_)
        return;
    ++readerSeeks_;
    // What was left of the last sector belongs to the old position.
    carry_ = 0;
    LONGLONG got;
    if (title_) {
        title_->seek(position);
        got = title_->tell();
    } else {
        got = files_->seek(position);
    }
    if (got != position)
        DbgLog((LOG_TRACE, 3, "VobSeek error: %I64d %I64d", position, got));
    lastReadEnd_ = position;
}

// Reads from wherever VobSeek left the reader. The title reader is asked for whole sectors, so the
// unused rest of one stays in sector_, with carry_ as the offset of its first undelivered byte; 0
// means nothing is left. Reading one and a half sectors from a sector start leaves carry_ at
// kSector / 2, and the next sequential read begins there.
HRESULT OutputPin::ReadData(BYTE* buffer, LONG length, LONG* read)
{
    CAutoLock lock(lock_);
    LONG done = 0;
    if (!title_) {
        const LONGLONG got = files_->readBlock(buffer, length);
        if (got < 0)
            return E_FAIL;
        done = LONG(got);
    } else {
        if (carry_ != 0) {
            const int m = std::min<LONG>(length, kSector - carry_);
            std::memcpy(buffer, sector_ + carry_, size_t(m));
            carry_ = (carry_ + m) % kSector;
            done += m;
        }
        while (done < length) {
            // A sector that comes back short ends the read, and none of it is delivered.
            if (title_->read(sector_, kSector) < kSector)
                break;
            const int m = std::min<LONG>(kSector, length - done);
            std::memcpy(buffer + done, sector_, size_t(m));
            carry_ = m % kSector;
            done += m;
        }
    }
    // VobSeek compares the next position with this, so it must count the bytes handed out, not
    // those taken from title_.
    lastReadEnd_ += done;
    *read = done;
    return S_OK;
}

// Feeds the demuxer in order and without repeats, though a splitter may reread and jump.
// demuxedEnd_ is the end of what it has had. With 1000 there, a read of 500 bytes at 800 passes on
// the last 300 and moves it to 1300; a read at 1200 would leave a gap and is dropped.
HRESULT OutputPin::VobDemux(LONGLONG position, const BYTE* buffer, LONG length)
{
    if (!demux_)
        return E_FAIL;
    const LONGLONG end = position + length;
    if (position > demuxedEnd_ || end <= demuxedEnd_)
        return S_OK;
    const LONGLONG skip = demuxedEnd_ - position;
    demux_->write(buffer + skip, LONG(length - skip));
    demuxedEnd_ = end;
    return S_OK;
}

// Takes the range whole: with a file total of 1000, 200 bytes at 900 are refused, where
// SyncReadAligned would cut them in list mode. A read that still comes up short gives S_FALSE and
// does not reach the demuxer.
STDMETHODIMP OutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    DbgLog((LOG_TRACE, 4, "SyncRead pos=%I64d length=%d", position, int(length)));
    if (length == 0)
        return E_FAIL;
    if (!buffer)
        return E_POINTER;
    CAutoLock lock(lock_);
    const LONGLONG total = files_->total();
    if (position < 0 || position >= total || length < 0 || position + length > total)
        return E_FAIL;
    VobSeek(position);
    LONG read = 0;
    if (FAILED(ReadData(buffer, length, &read)))
        return E_UNEXPECTED;
    if (read == 0) {
        DbgLog((LOG_TRACE, 2, "BytesRead=1"));
        return S_FALSE;
    }
    if (read < length) {
        DbgLog((LOG_TRACE, 2, "BytesRead=length %d %d", int(read), int(length)));
        return S_FALSE;
    }
    VobDemux(position, buffer, length);
    return S_OK;
}

STDMETHODIMP OutputPin::SyncReadAligned(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(lock_);
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "CHECK_FAILED: %s", "GetTime"));
        return hr;
    }
    // Sample times carry byte positions multiplied by UNITS, which is 10,000,000: a start of
    // 20,480,000,000 means byte 2048.
    const LONGLONG position = start / UNITS;
    LONGLONG length = (stop - start) / UNITS;
    if (endOfStream_) {
        // The end stays the end only for reads at or past it: a reader that
        // seeks back (or a graph run again) gets its bytes.
        if (position < 0 || position >= ActiveTotal()) {
            sample->SetActualDataLength(0);
            return S_FALSE;
        }
        endOfStream_ = 0;
    }
    if (length == 0) {
        DbgLog((LOG_TRACE, 2, "SyncReadAligned: BytesToRead=0 !"));
        return S_OK;
    }
    const long size = sample->GetSize();
    if (size < 1) {
        DbgLog((LOG_ERROR, 1, "SyncReadAligned: sampleSize=%d !", int(size)));
        return E_FAIL;
    }
    if (length > size)
        length = size;
    // Kept from before the cut below, so that a shortened read is recognised as the end. With 100
    // bytes left in the list and 200 asked, 100 are read, the sample is set to 100 and
    // endOfStream_ is raised.
    const LONGLONG asked = length;
    // Splitters round the last aligned read up past the end; the list
    // reader refuses such a read whole, so it is cut to what is left.
    if (!title_ && position + length > files_->total())
        length = position < files_->total() ? files_->total() - position : 0;
    BYTE* buffer = nullptr;
    hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "CHECK_FAILED: %s", "GetPointer"));
        return hr;
    }
    LONG read = 0;
    if (length > 0) {
        VobSeek(position);
        ReadData(buffer, LONG(length), &read);
    }
    const LONGLONG titlePos = title_ ? title_->tell() : position;
    DbgLog((LOG_TRACE, 4, "SyncReadAligned pos=%I64d/%I64d diff:%I64d length=%I64d read=%d", position, titlePos,
            titlePos - position, length, int(read)));
    // A read without bytes succeeds with an empty sample; S_FALSE comes from the check above if
    // the next one is also at or past the end.
    if (read == 0) {
        DbgLog((LOG_TRACE, 2, "bytesRead=0 ! EOF?"));
        sample->SetActualDataLength(0);
        endOfStream_ = 1;
        return S_OK;
    }
    if (read < asked) {
        DbgLog((LOG_TRACE, 2, "bytesRead!=bytesToRead ! EOF?"));
        sample->SetActualDataLength(read);
        endOfStream_ = 1;
    }
    // VobDemux fails whenever no extraction is set up, which is normal in the other modes, so the
    // read goes on.
    if (FAILED(VobDemux(position, buffer, read)))
        DbgLog((LOG_TRACE, 5, "VobDemux failed!"));
    hr = sample->SetActualDataLength(read);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "CHECK_FAILED: %s", "SetActualDataLength"));
        return hr;
    }
    return S_OK;
}

STDMETHODIMP OutputPin::Length(LONGLONG* total, LONGLONG* available)
{
    CAutoLock lock(lock_);
    LONGLONG all;
    if (title_) {
        all = title_->size();
        DbgLog((LOG_TRACE, 3, "OutputPin::Length/dvd mode 1: %I64d", all));
        // A title without size makes the pin try the file list: readMode becomes 0 and
        // SetupDvdTitle runs again. title_ may be gone after that, so it is tested anew for the
        // bytes left.
        if (all == 0) {
            DbgLog((LOG_TRACE, 2, "try to auto-switch to mode 0"));
            settings_.readMode = 0;
            if (FAILED(SetupDvdTitle()))
                return E_FAIL;
            all = files_->total();
            DbgLog((LOG_TRACE, 2, "OutputPin::Length NOW %I64d", all));
        }
    } else {
        all = files_->total();
        DbgLog((LOG_TRACE, 3, "OutputPin::Length/dvd mode 0: %I64d", all));
    }
    const LONGLONG left = title_ ? title_->size() - title_->tell() : files_->total() - files_->position();
    DbgLog((LOG_TRACE, 3, "OutputPin::Length available %I64d", left));
    if (total)
        *total = all;
    if (available)
        *available = left;
    return S_OK;
}

STDMETHODIMP OutputPin::ResetStreams()
{
    audio_.clear();
    settings_.Reset();
    carry_ = 0;
    return S_OK;
}

STDMETHODIMP OutputPin::SetReadMode(int mode)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::SetReadMode(%d)", mode));
    settings_.readMode = mode;
    return S_OK;
}

STDMETHODIMP OutputPin::SetTitle(int titleSet)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::SetTitle(%d)", titleSet));
    settings_.titleSet = titleSet;
    return S_OK;
}

STDMETHODIMP OutputPin::SetPgc(int pgc)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::SetPgc(%d)", pgc));
    settings_.pgc = pgc;
    return S_OK;
}

STDMETHODIMP OutputPin::SetAudioStream(int stream)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::SetAudioStream(%d)", stream));
    settings_.audioStream = stream;
    return S_OK;
}

STDMETHODIMP OutputPin::SetAudioFile(const char* file)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::SetAudioFile(%s)", file ? file : ""));
    // Cut at the block's room: the name is stored in the persistent block.
    std::memset(settings_.audioFile, 0, sizeof settings_.audioFile);
    if (file)
        std::strncpy(settings_.audioFile, file, sizeof settings_.audioFile - 1);
    return S_OK;
}

// Entries are keyed by stream number, so a repeated number replaces the earlier one. How many
// there are decides in SetupDvdTitle how audio is handled.
STDMETHODIMP OutputPin::AddAudioStream(const char* file, int type, int stream)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::AddAudioStream(%s,%d,%d)", file ? file : "(null)", type, stream));
    audio_[stream] = AudioEntry{type, file ? file : ""};
    return S_OK;
}

STDMETHODIMP OutputPin::AddSubtitleStream(const char* file, int stream)
{
    DbgLog((LOG_TRACE, 2, "OutputPin::AddSubtitleStream(%s,%d)", file ? file : "", stream));
    subpictures_[stream] = file ? file : "";
    return S_OK;
}

double STDMETHODCALLTYPE OutputPin::GetSomeParam()
{
    DbgLog((LOG_TRACE, 3, "OutputPin::GetSomeParam()"));
    CAutoLock lock(&paramLock_);
    return 2.0;
}

// Resets the bookkeeping but does not move files_, so in list mode the caller must have that
// reader at 0: ReopenList gets this from open(), SetupDvdTitle from its own seek. demuxedEnd_
// stays, so a second pass over the same bytes does not feed them to the demuxer again.
void OutputPin::ReadersAtStart()
{
    CAutoLock lock(lock_);
    if (title_)
        title_->seek(0);
    carry_ = 0;
    lastReadEnd_ = 0;
    endOfStream_ = 0;
}

// Chooses the reader from readMode: 0 is the file list, other values the title, and 1 adds
// extraction. Both need a list attached to files_, since the title's folder is taken from the
// current file's path.
HRESULT OutputPin::SetupDvdTitle()
{
    CAutoLock lock(lock_);
    settings_.readMode = GetSettingInt(settingsKey_.c_str(), "DvdReadMode", settings_.readMode);
    if (settings_.readMode != 0) {
        if (!title_)
            title_ = std::make_unique<qorv::DvdTitleReader>();
        if (qorv::DvdTitleReader::version() < 2000)
            ShowSourceMessage("Wrong DVD Lib!", "MultiFileSource", MB_OK);
    } else {
        title_.reset();
    }
    const SourceFileList* list = files_->list();
    if (!list || files_->fileIndex() < 0 || files_->fileIndex() >= list->Count())
        return E_FAIL;
    const char* current = list->Name(files_->fileIndex());
    std::vector<char> folder(std::strlen(current) + 1, '\0');
    GetFolderPart(current, folder.data());

    if (title_) {
        settings_.titleSet = GetSettingInt(settingsKey_.c_str(), "DvdTitle", settings_.titleSet);
        settings_.pgc = GetSettingInt(settingsKey_.c_str(), "DvdPgc", settings_.pgc);
        settings_.audioStream = GetSettingInt(settingsKey_.c_str(), "DvdAudio", settings_.audioStream);
        DbgLog((LOG_TRACE, 2, "DvdImg mode, title=%d, pgc=%d, audio=%d", int(settings_.titleSet), int(settings_.pgc),
                int(settings_.audioStream)));
        // A title that fails to load is dropped, which leaves the pin on the list reader.
        if (title_->load(folder.data()) != 0) {
            title_.reset();
            return E_FAIL;
        }
        // A filter left from an earlier setup must not outlive its choice.
        title_->clearAudioFilter();
        title_->openVobs(settings_.titleSet, settings_.vobChoice);
        title_->setPgc(settings_.pgc);
    }
    // The old demuxer is closed before a new one takes over; in modes other than 1 none replaces
    // it.
    CloseDemux();
    if (settings_.readMode == 1) {
        demux_ = std::make_unique<qorv::VobDemux>();
        demuxedEnd_ = 0;
        // Without an entry, file and stream come from the settings. With one, the title reader
        // filters for that stream and the demuxer gets no audio. With two or more, each is added
        // to the demuxer under its own file name.
        if (audio_.empty()) {
            if (demux_->addAudio(settings_.audioFile, 0, settings_.audioStream, false) != 0)
                DbgLog((LOG_ERROR, 1, "Could not add audio track %s/%d/%d", settings_.audioFile, 0,
                        int(settings_.audioStream)));
        } else if (audio_.size() == 1) {
            if (title_)
                title_->setAudioFilter(audio_.begin()->second.type, audio_.begin()->first);
        } else {
            for (const auto& a : audio_)
                if (demux_->addAudio(a.second.file, a.second.type, a.first, false) != 0)
                    DbgLog((LOG_ERROR, 1, "Could not add audio track %s/%d/%d", a.second.file.c_str(), a.second.type,
                            a.first));
        }
        // Every chosen sub-picture stream under its own number.
        for (const auto& sp : subpictures_)
            if (demux_->addSubpicture(sp.second, sp.first, false) != 0)
                DbgLog((LOG_ERROR, 1, "Could not add subtitle track %s/%d", sp.second.c_str(), sp.first));
    }
    // ReadersAtStart sets lastReadEnd_ to 0, so a first read at 0 makes no seek and the list
    // reader must stand there already. The test for an open reader matters because seek() shows a
    // message when closed.
    if (!title_ && files_->isOpen() && files_->position() != 0)
        files_->seek(0);
    ReadersAtStart();
    return S_OK;
}
