// The application log. Every part of the program reports to it, mostly
// through g_Logger or the global Log:
//
//   Log("Adding %d files", n);                        // information
//   g_Logger->Warning("Connect failed. (%x)", hr);
//   g_Logger->Error("Could not read language file: %s", path);
//   g_Logger->ErrorId(IDS_SOMETHING, name);           // format from the string table
//   g_Logger->LogText(text, level, hr);               // the media graph toolkit's sink
//
// Levels: 0 information, 1 warning, 2 error. The switches "LogInfo" (0
// drops every information entry) and "LogErrorMessageBoxes" (non-zero shows
// each error in the error dialog) are read once, from the program's
// registry values, when the log is made; both default to 1. A text longer
// than 511 characters is cut after an information entry "Warning: String
// too long!"; carriage returns and line feeds are removed. Every accepted
// entry goes to the debug trace (warnings and errors after an error-type
// line "WARNING:" or "ERROR:"; the text as data, never as a format) and into
// the entry list, which is the list model the log views attach to.
//
// Threads: entries may be added from any thread. One lock guards the entry
// list and the view set; views are told of new entries on the thread that
// made the log (the UI thread), directly when the entry comes from there,
// else by a message posted to that thread, so no worker ever waits for a
// window. No lock is held while a view or the error dialog runs.
//
// The views (the log window and the error dialog) are windows of the UI
// framework, which sits above this library: the program installs the error
// dialog with UseLogErrorDialog() (LogViews.h) at start-up. Until then an
// error is shown in a plain message box.
#pragma once

#include <windows.h>

#include "AfxString.h"
#include "iDisplayItem.h"
#include "nNotifyMap.h"

class nDXError;

// Formats follow the platform's C run-time; the compiler checks them.
#if defined(__GNUC__)
#define MVX_LOG_PRINTF(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define MVX_LOG_PRINTF(f, a)
#endif

// One entry of the log: level, text, source, and the local time it was
// made ("%c", at most 127 characters). Columns: 0 text, 1 source, 2 time;
// the number (image) of every column is the level. Stores nothing when
// serialised.
class kstLogEntry : public iDisplayItem {
public:
    kstLogEntry();
    const char* GetText(int column) override;
    int GetNumber(int column) override;

    int m_nLevel;
    CString m_strText;
    CString m_strSource;
    CString m_strTime;
};

class nLogger : public nNotifyMap<int, int, kstLogEntry, kstLogEntry&> {
public:
    enum { LEVEL_INFO = 0, LEVEL_WARNING = 1, LEVEL_ERROR = 2 };
    // Room of the formatted messages.
    enum { LOG_ROOM = 511, WARNING_ROOM = 499, ERROR_ROOM = 2047, MAX_TEXT = 511 };

    // Reads the switches and logs "Logging started. LogErrorMessageBoxes =
    // %d, LogInfo = %d". The first log made becomes g_Logger.
    nLogger();
    ~nLogger() override;

    // The core: every other entry ends here. A null source is empty.
    void AddEntry(int level, const char* text, const char* source);
    void Log(const char* format, ...) MVX_LOG_PRINTF(2, 3);
    void Warning(const char* format, ...) MVX_LOG_PRINTF(2, 3);
    // Exceptions raised while formatting or logging are dropped.
    void Error(const char* format, ...) MVX_LOG_PRINTF(2, 3);
    void Info(const CString& text);
    // The format is the string-table text of the id (thread language); an
    // id without a string adds nothing.
    void InfoId(UINT id, ...);
    void WarningId(UINT id, ...);
    void ErrorId(UINT id, ...);
    // An entry of the level with the text and an empty source; the code is
    // not used (the media graph toolkit's log sink).
    void LogText(const char* text, int level, HRESULT code);
    // Logs an error record once: when logged is false, sets it and adds an
    // error entry with the system's text for the code (the description
    // when the system has none) and the symbolic name as source.
    void LogException(HRESULT code, const char* name, const char* description, bool& logged);
    // The media graph toolkit's exception record; defined beside nDXError,
    // which passes its code, name, description and flag to the form above.
    void LogException(nDXError& error);

    // Asks for a file (save dialog, extension "txt") and writes the log;
    // false when cancelled or the file cannot be written.
    bool SaveToFile();
    // One line per entry in list order: time, tab, text, tab, source, CR LF.
    bool SaveToFile(const char* path);

    int GetMessageBoxSwitch() const { return m_nMessageBoxes; }
    int GetInfoSwitch() const { return m_nLogInfo; }

    // The list model, guarded by the log's lock.
    int GetCount() override;
    bool SetCurrentIndex(int index, iMapClient* source) override;
    int GetCurrentIndex() override;
    bool AddClient(iMapClient* client, bool attach) override;
    void RefreshClients() override;
    bool IsSelected(int index) override;
    bool SelectRange(int first, int last, bool select, int reserved) override;
    bool Select(int index, bool select, int reserved) override;
    int RemoveSelected(int reserved) override;
    bool MoveSelected(int toIndex) override;
    void Sort(int column) override;
    iDisplayItem* GetItem(int index) override;
    void RemoveAll() override;

    // How an error reaches the user while the message-box switch is set:
    // called on the thread that logged the error, with the (cut) text; it
    // returns when the user has closed what it showed. Null restores the
    // plain message box. One presenter serves every log of the process.
    typedef void (*ErrorPresenter)(const char* text);
    static void SetErrorPresenter(ErrorPresenter presenter);

protected:
    // Shows an error to the user through the presenter (a modal CDlgError
    // without parent once the UI framework installed it).
    virtual void ShowError(const char* text);

private:
    typedef nMap<int, int, kstLogEntry, kstLogEntry&> Entries;
    void AddFormatted(int level, int room, const char* format, va_list args);
    void AddFromTable(int level, UINT id, va_list args);
    // A copy of the attached views, taken under the lock.
    nArray<iMapClient*, iMapClient*> Views();
    // Tells the views the entry count (on the log's own thread).
    void TellViews();
    void EnsureNotifyWindow();
    static LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int m_nMessageBoxes;
    int m_nLogInfo;
    CRITICAL_SECTION m_Lock;
    DWORD m_dwThread;      // the thread that made the log
    HWND m_hNotifyWindow;  // on that thread; made when a view attaches
    volatile LONG m_lNotifyPending;
};

// The application log (the first log made; null before it and after it).
extern nLogger* g_Logger;

// An information entry in the application log, formatted once (room for
// 511 characters) and stored as it is; nothing without a log or a format.
void Log(const char* format, ...) MVX_LOG_PRINTF(1, 2);
