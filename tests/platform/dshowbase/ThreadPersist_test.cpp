// Locks, events, the worker thread's command channel, and stream persistence.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include "DShowBase.h"
#include "PushSource.h"

#include <vector>

namespace {

class Worker : public CAMThread {
public:
    enum { CMD_ADD, CMD_LOOP, CMD_EXIT };
    LONG total = 0;
    LONG loops = 0;

protected:
    DWORD ThreadProc() override
    {
        for (;;) {
            DWORD cmd = GetRequest();
            switch (cmd) {
            case CMD_ADD:
                total++;
                Reply(static_cast<DWORD>(total));
                break;
            case CMD_LOOP:
                // Answer at once, then work until the next command is posted.
                Reply(S_OK);
                while (!CheckRequest(nullptr)) {
                    InterlockedIncrement(&loops);
                    Sleep(1);
                }
                break;
            case CMD_EXIT:
                Reply(S_OK);
                return 0;
            default:
                Reply(static_cast<DWORD>(E_NOTIMPL));
            }
        }
    }
};

std::vector<BYTE> StreamBytes(IStream* stm)
{
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(stm, &h);
    STATSTG st = {};
    stm->Stat(&st, STATFLAG_NONAME);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + st.cbSize.QuadPart);
    GlobalUnlock(h);
    return out;
}

IStream* StreamOf(const std::vector<BYTE>& bytes)
{
    IStream* stm = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stm);
    ULONG n = 0;
    stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
    LARGE_INTEGER zero = {};
    stm->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stm;
}

}  // namespace

TEST(DShowSync, CriticalSectionIsReentrantAndEventsSignal)
{
    CCritSec cs;
    {
        CAutoLock a(&cs);
        CAutoLock b(&cs);
        EXPECT_TRUE(CritCheckIn(&cs));
    }
    EXPECT_TRUE(CritCheckOut(&cs));

    CAMEvent autoReset;
    EXPECT_FALSE(autoReset.Check());
    autoReset.Set();
    EXPECT_TRUE(autoReset.Check());
    EXPECT_FALSE(autoReset.Check());  // the wait took the signal
    CAMEvent manual(TRUE);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));
}

TEST(DShowSync, WorkerThreadCommandsAndReplies)
{
    Worker w;
    EXPECT_FALSE(w.ThreadExists());
    EXPECT_EQ(w.CallWorker(Worker::CMD_ADD), static_cast<DWORD>(E_FAIL));  // no thread yet
    ASSERT_TRUE(w.Create());
    EXPECT_FALSE(w.Create());  // one thread at a time
    EXPECT_EQ(w.CallWorker(Worker::CMD_ADD), 1u);
    EXPECT_EQ(w.CallWorker(Worker::CMD_ADD), 2u);
    EXPECT_EQ(w.CallWorker(99), static_cast<DWORD>(E_NOTIMPL));

    // A posted command stays pending (its handle signalled) until answered,
    // so a working thread can notice it and then take it.
    EXPECT_EQ(w.CallWorker(Worker::CMD_LOOP), static_cast<DWORD>(S_OK));
    while (w.loops < 3)
        Sleep(1);
    EXPECT_EQ(WaitForSingleObject(w.GetRequestHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(w.CallWorker(Worker::CMD_ADD), 3u);
    EXPECT_EQ(WaitForSingleObject(w.GetRequestHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_EQ(w.CallWorker(Worker::CMD_EXIT), static_cast<DWORD>(S_OK));
    w.Close();
    EXPECT_FALSE(w.ThreadExists());
    // A thread that has ended cannot answer: the call fails instead of hanging.
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.CallWorker(Worker::CMD_EXIT), static_cast<DWORD>(S_OK));
    Sleep(20);
    EXPECT_EQ(w.CallWorker(Worker::CMD_ADD), static_cast<DWORD>(E_FAIL));
}

TEST(DShowPersistStream, RoundTripWithTextVersionHeader)
{
    ComScope com;
    kit::PushSourceConfig config;
    config.types.push_back(CMediaType(&MEDIATYPE_Stream));
    config.samples.resize(40);
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(config, &hr);
    ASSERT_NE(source, nullptr);
    IPersistStream* persist = nullptr;
    ASSERT_EQ(source->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    source->SetStartIndex(37);
    source->SetDirty(TRUE);
    EXPECT_EQ(persist->IsDirty(), S_OK);

    ULARGE_INTEGER max = {};
    EXPECT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(max.QuadPart, 24u + 24u);  // the data (one integer) and the version

    IStream* stm = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stm), S_OK);
    ASSERT_EQ(persist->Save(stm, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    std::vector<BYTE> bytes = StreamBytes(stm);
    stm->Release();
    // Version 2 as eleven zero-padded digits and a blank, in UTF-16, then the data.
    const wchar_t expected[] = L"00000000002 00000000037 ";
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(memcmp(bytes.data(), expected, 48), 0);

    source->SetStartIndex(0);
    stm = StreamOf(bytes);
    EXPECT_EQ(persist->Load(stm), S_OK);
    stm->Release();
    EXPECT_EQ(source->StartIndex(), 37);

    // Damaged streams are refused and change nothing.
    struct Bad {
        const wchar_t* text;
        HRESULT hr;
    } bad[] = {
        {L"00000000003 00000000001 ", VFW_E_INVALID_FILE_VERSION},  // another version
        {L"0000000000x 00000000001 ", VFW_E_INVALID_FILE_FORMAT},
        {L"00000000002 00000000099 ", VFW_E_INVALID_FILE_FORMAT},  // index beyond the samples
        {L"000000000", VFW_E_FILE_TOO_SHORT},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(b.text)));
        const BYTE* p = reinterpret_cast<const BYTE*>(b.text);
        stm = StreamOf(std::vector<BYTE>(p, p + wcslen(b.text) * sizeof(wchar_t)));
        EXPECT_EQ(persist->Load(stm), b.hr);
        stm->Release();
        EXPECT_EQ(source->StartIndex(), 37);
    }

    // Integers of either sign in the same form.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stm), S_OK);
    EXPECT_EQ(WriteInt(stm, -42), S_OK);
    bytes = StreamBytes(stm);
    stm->Release();
    EXPECT_EQ(memcmp(bytes.data(), L"-0000000042 ", 24), 0);
    stm = StreamOf(bytes);
    EXPECT_EQ(ReadInt(stm, hr), -42);
    EXPECT_EQ(hr, S_OK);
    stm->Release();
    persist->Release();
}
