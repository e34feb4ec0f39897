/*
 * Keeps the program's log as a list of entries that views can show, select and sort, and that can
 * be saved as text. The printf-style calls format their text with a size limit chosen by level and
 * pass it to AddEntry, which stores the entry under a critical section and then tells the attached
 * views. Views are told of new entries on the thread that created the log; other threads post a
 * message to a hidden window owned by that thread, which therefore has to run a message loop. The
 * list functions wrap those of the base classes in the same lock.
 */
#include "nLogger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "AppRegistry.h"
#include "DebugTrace.h"
#include "FileHelpers.h"
#include "TranslateText.h"
#include "nFilePath.h"

// Set by the first log constructed and cleared by that log's destructor; while it is null the
// global Log function drops its text.
nLogger* g_Logger = nullptr;

namespace {

nLogger::ErrorPresenter g_ErrorPresenter = nullptr;

// Posted to the log's notify window when entries came from other threads.
const UINT kEntriesAdded = WM_APP + 1;
const char kNotifyClass[] = "MvxLogNotify";

// Holds the critical section for one scope and leaves it on exceptions too. The owning thread may
// enter again, so nested use on one thread does not block.
class Lock {
public:
    explicit Lock(CRITICAL_SECTION& section) : m_Section(section) { EnterCriticalSection(&m_Section); }
    ~Lock() { LeaveCriticalSection(&m_Section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_Section;
};

// printf-style formatting into room characters (cut when longer).
CString FormatInto(int room, const char* format, va_list args)
{
    // _vsnprintf writes no terminator when the text fills the room, so the buffer has one byte
    // more and its last byte is set to zero afterwards.
    std::vector<char> buffer(static_cast<size_t>(room) + 1, 0);
    _vsnprintf(buffer.data(), static_cast<size_t>(room), format, args);
    buffer[static_cast<size_t>(room)] = 0;
    return CString(buffer.data());
}

}  // namespace

// ---- kstLogEntry ---------------------------------------------------------------------

kstLogEntry::kstLogEntry() : m_nLevel(0)
{
    time_t now = time(nullptr);
    struct tm* local = localtime(&now);
    char text[128] = {};
    if (local && strftime(text, sizeof(text), "%c", local) > 0)
        m_strTime = text;
}

// The pointer leads into the entry's own strings, so it holds only while the entry exists
// unchanged.
const char* kstLogEntry::GetText(int column)
{
    switch (column) {
    case 0:
        return m_strText;
    case 1:
        return m_strSource;
    case 2:
        return m_strTime;
    default:
        return "";
    }
}

int kstLogEntry::GetNumber(int)
{
    return m_nLevel;
}

// ---- the log -------------------------------------------------------------------------

nLogger::nLogger()
    : nNotifyMap(10), m_nMessageBoxes(1), m_nLogInfo(1), m_dwThread(GetCurrentThreadId()), m_hNotifyWindow(nullptr),
      m_lNotifyPending(0)
{
    // Must come before the Log call below, because AddEntry enters this critical section.
    InitializeCriticalSection(&m_Lock);
    if (!g_Logger)
        g_Logger = this;
    // Both settings are read before the first entry, so with LogInfo at 0 even the starting line
    // is left out.
    m_nMessageBoxes = AppRegGetInt(REGVAL_LOG_ERROR_MESSAGE_BOXES, 1);
    m_nLogInfo = AppRegGetInt(REGVAL_LOG_INFO, 1);
    Log("Logging started. LogErrorMessageBoxes = %d, LogInfo = %d", m_nMessageBoxes, m_nLogInfo);
}

nLogger::~nLogger()
{
    if (g_Logger == this)
        g_Logger = nullptr;
    if (m_hNotifyWindow) {
        // Cutting the link first makes a notification still in the queue find no log and do
        // nothing. Only the creating thread may destroy the window; from another thread WM_CLOSE
        // is posted, and its default handling destroys the window on the right thread.
        SetWindowLongPtrA(m_hNotifyWindow, GWLP_USERDATA, 0);
        if (GetCurrentThreadId() == m_dwThread)
            DestroyWindow(m_hNotifyWindow);
        else
            PostMessageA(m_hNotifyWindow, WM_CLOSE, 0, 0);
    }
    DeleteCriticalSection(&m_Lock);
}

void nLogger::AddEntry(int level, const char* text, const char* source)
{
    // The setting silences information only; warnings and errors are stored regardless.
    if (level == LEVEL_INFO && m_nLogInfo == 0)
        return;
    if (!text)
        text = "";
    CString message;
    bool added = false;
    try {
        message = text;
        if (message.GetLength() > MAX_TEXT) {
            // This calls AddEntry again, so the notice lands in the list ahead of the shortened
            // text. The lock is not held yet.
            Log("Warning: String too long!");
            message = message.Left(MAX_TEXT);
        }
        if (level == LEVEL_WARNING)
            DbgLog((LOG_ERROR, 0, "WARNING:"));
        else if (level == LEVEL_ERROR)
            DbgLog((LOG_ERROR, 0, "ERROR:"));
        DbgLogString(LOG_TRACE, 0, message);

        kstLogEntry entry;
        entry.m_nLevel = level;
        entry.m_strSource = source ? source : "";
        entry.m_strText = message;
        // Line breaks go so that the text stays on one line in the saved file: "a\r\nb" is stored
        // as "ab". The error box below still gets the text with its breaks.
        entry.m_strText.Remove('\r');
        entry.m_strText.Remove('\n');
        {
            Lock lock(m_Lock);
            // Writing at index m_nCount appends. The count is read under the same lock as the
            // write, so two threads cannot pick the same slot.
            Entries::SetAt(m_nCount, entry);
        }
        added = true;
    } catch (...) {
        // The entry may be missing; the log goes on.
    }
    // Views and the error box run after the lock is released; a modal box inside it would stall
    // other threads that log.
    if (added)
        TellViews();
    if (level == LEVEL_ERROR && m_nMessageBoxes != 0)
        ShowError(message);
}

void nLogger::AddFormatted(int level, int room, const char* format, va_list args)
{
    if (!format)
        return;
    AddEntry(level, FormatInto(room, format, args), "");
}

void nLogger::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatted(LEVEL_INFO, LOG_ROOM, format, args);
    va_end(args);
}

void nLogger::Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatted(LEVEL_WARNING, WARNING_ROOM, format, args);
    va_end(args);
}

void nLogger::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        AddFormatted(LEVEL_ERROR, ERROR_ROOM, format, args);
    } catch (...) {
    }
    va_end(args);
}

void nLogger::Info(const CString& text)
{
    AddEntry(LEVEL_INFO, text, "");
}

void nLogger::AddFromTable(int level, UINT id, va_list args)
{
    // An id without text adds no entry.
    CString format = TranslateText(id);
    if (format.IsEmpty())
        return;
    AddFormatted(level,
                 level == LEVEL_ERROR     ? ERROR_ROOM
                 : level == LEVEL_WARNING ? WARNING_ROOM
                                          : LOG_ROOM,
                 format, args);
}

void nLogger::InfoId(UINT id, ...)
{
    va_list args;
    va_start(args, id);
    AddFromTable(LEVEL_INFO, id, args);
    va_end(args);
}

void nLogger::WarningId(UINT id, ...)
{
    va_list args;
    va_start(args, id);
    AddFromTable(LEVEL_WARNING, id, args);
    va_end(args);
}

void nLogger::ErrorId(UINT id, ...)
{
    va_list args;
    va_start(args, id);
    try {
        AddFromTable(LEVEL_ERROR, id, args);
    } catch (...) {
    }
    va_end(args);
}

void nLogger::LogText(const char* text, int level, HRESULT)
{
    AddEntry(level, text, "");
}

void nLogger::LogException(HRESULT code, const char* name, const char* description, bool& logged)
{
    // The caller's flag goes from false to true with the first report, so an exception passed
    // through several handlers with the same flag is logged once.
    if (logged)
        return;
    logged = true;
    CString text;
    // The system's text for the code wins; the given description is used only when there is none.
    if (!GetSystemErrorText(static_cast<DWORD>(code), text))
        text = description ? description : "";
    AddEntry(LEVEL_ERROR, text, name ? name : "");
}

bool nLogger::SaveToFile()
{
    const char* path = FileDialog(0, false, "txt");
    return path && SaveToFile(path);
}

bool nLogger::SaveToFile(const char* path)
{
    FILE* file = path ? std::fopen(path, "w") : nullptr;
    if (!file)
        return false;
    bool ok = true;
    {
        // Held for the whole write, so the list cannot change under the loop; threads that add
        // entries wait meanwhile.
        Lock lock(m_Lock);
        for (int i = 0; i < m_nCount && ok; ++i) {
            kstLogEntry* entry = Entries::GetAtIndex(i);
            if (!entry)
                continue;
            ok = std::fprintf(file, "%s\t%s\t%s\n", static_cast<const char*>(entry->m_strTime),
                              static_cast<const char*>(entry->m_strText),
                              static_cast<const char*>(entry->m_strSource)) >= 0;
        }
    }
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered text may reach the disk only here.
    return std::fclose(file) == 0 && ok;
}

void nLogger::SetErrorPresenter(ErrorPresenter presenter)
{
    g_ErrorPresenter = presenter;
}

void nLogger::ShowError(const char* text)
{
    if (g_ErrorPresenter) {
        g_ErrorPresenter(text);
        return;
    }
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// ---- telling the views -----------------------------------------------------------------

void nLogger::TellViews()
{
    if (GetCurrentThreadId() == m_dwThread) {
        int count = GetCount();
        nArray<iMapClient*, iMapClient*> clients = Views();
        for (int i = 0; i < clients.GetSize(); ++i)
            clients[i]->SetItemCount(count);
        return;
    }
    // From another thread: one pending message at a time is enough.
    HWND window;
    {
        Lock lock(m_Lock);
        window = m_hNotifyWindow;
    }
    // The exchange returns the old flag: of ten quick entries from a worker thread, the first
    // finds 0 and posts, the others find 1 and post nothing until the message is handled.
    if (window && InterlockedExchange(&m_lNotifyPending, 1) == 0)
        PostMessageA(window, kEntriesAdded, 0, 0);
}

LRESULT CALLBACK nLogger::NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kEntriesAdded) {
        auto* log = reinterpret_cast<nLogger*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (log) {
            // Cleared before the views are told, so an entry that arrives during the update posts
            // a new message instead of going unseen.
            InterlockedExchange(&log->m_lNotifyPending, 0);
            log->TellViews();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void nLogger::EnsureNotifyWindow()
{
    // Messages reach the thread that created the window, so only the log's own thread may make it.
    if (m_hNotifyWindow || GetCurrentThreadId() != m_dwThread)
        return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &nLogger::NotifyWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kNotifyClass;
    RegisterClassA(&windowClass);  // fails harmlessly when it exists
    HWND window =
        CreateWindowExA(0, kNotifyClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The log pointer is already attached when the handle becomes visible to other threads, which
    // read it under this lock in TellViews.
    Lock lock(m_Lock);
    m_hNotifyWindow = window;
}

// ---- the list model under the lock --------------------------------------------------------

nArray<iMapClient*, iMapClient*> nLogger::Views()
{
    Lock lock(m_Lock);
    return SnapshotClients();
}

int nLogger::GetCount()
{
    Lock lock(m_Lock);
    return m_nCount;
}

bool nLogger::SetCurrentIndex(int index, iMapClient* source)
{
    Lock lock(m_Lock);
    return nNotifyMap::SetCurrentIndex(index, source);
}

int nLogger::GetCurrentIndex()
{
    Lock lock(m_Lock);
    return nNotifyMap::GetCurrentIndex();
}

bool nLogger::AddClient(iMapClient* client, bool attach)
{
    if (!client)
        return false;
    if (!attach) {
        Lock lock(m_Lock);
        return nDisplayItems::AddClient(client, false);
    }
    EnsureNotifyWindow();
    {
        Lock lock(m_Lock);
        // The client is its own key, so attaching it twice leaves one registration.
        m_Clients[client] = client;
        client->m_pMapServer = this;
    }
    client->SetItemCount(GetCount());
    client->Refresh();
    return true;
}

void nLogger::RefreshClients()
{
    nArray<iMapClient*, iMapClient*> clients = Views();
    int count = GetCount();
    for (int i = 0; i < clients.GetSize(); ++i) {
        clients[i]->SetItemCount(count);
        clients[i]->Refresh();
    }
}

bool nLogger::IsSelected(int index)
{
    Lock lock(m_Lock);
    return nNotifyMap::IsSelected(index);
}

bool nLogger::SelectRange(int first, int last, bool select, int reserved)
{
    Lock lock(m_Lock);
    return nNotifyMap::SelectRange(first, last, select, reserved);
}

bool nLogger::Select(int index, bool select, int)
{
    nArray<iMapClient*, iMapClient*> clients = Views();
    for (int i = 0; i < clients.GetSize(); ++i)
        clients[i]->SelectionChanged(index);
    Lock lock(m_Lock);
    return Entries::SetSelected(index, select);
}

int nLogger::RemoveSelected(int)
{
    int removed;
    {
        Lock lock(m_Lock);
        removed = Entries::RemoveSelected();
    }
    TellViews();
    return removed;
}

bool nLogger::MoveSelected(int toIndex)
{
    nArray<iMapClient*, iMapClient*> clients;
    {
        Lock lock(m_Lock);
        if (!Entries::MoveSelected(toIndex))
            return false;
        // The snapshot is taken under the same lock as the move, but the views refresh after its
        // release. A refused move refreshes nothing.
        clients = SnapshotClients();
    }
    for (int i = 0; i < clients.GetSize(); ++i)
        clients[i]->Refresh();
    return true;
}

void nLogger::Sort(int column)
{
    Lock lock(m_Lock);
    nNotifyMap::Sort(column);
}

iDisplayItem* nLogger::GetItem(int index)
{
    Lock lock(m_Lock);
    return nNotifyMap::GetItem(index);
}

void nLogger::RemoveAll()
{
    {
        Lock lock(m_Lock);
        Entries::RemoveAll();
    }
    TellViews();
}

// ---- the global entry --------------------------------------------------------------------

void Log(const char* format, ...)
{
    if (!format || !g_Logger)
        return;
    va_list args;
    va_start(args, format);
    CString text = FormatInto(nLogger::LOG_ROOM, format, args);
    va_end(args);
    // The finished text goes straight to AddEntry; sent through the member Log it would be taken
    // as a format again, and a percent sign in it would be misread.
    g_Logger->AddEntry(nLogger::LEVEL_INFO, text, "");
}
