// dlgArchiveProgress: the program's one progress window (status line, bar,
// Stop). The main window creates it hidden and it lives until the program
// ends; image creation, burning and the conversion engine's DVD jobs show it
// while they run and poll its Stop button.
//
//   dlgArchiveProgress* progress = new dlgArchiveProgress;
//   progress->Create(IDD_ARCHIVE_PROGRESS, nullptr);     // g_pArchiveProgress = progress
//   progress->ShowWindow(SW_SHOW);                       // a job starts: Stop is cleared
//   progress->SetProgress(42.7);                         // bar at 42
//   if (progress->IsCancelled()) ...
//
// Every call may come from a worker thread: the bar's position and range are
// posted to the control, the status text is sent, so nothing here waits on a
// lock.
#pragma once

#include <atomic>

#include "AfxWin.h"

class dlgArchiveProgress : public CDialog {
public:
    dlgArchiveProgress();

    // The bar's position, the value truncated toward zero.
    void SetProgress(double position);
    // Logs the text as it stands (never as a format) and shows it.
    void SetStatusText(const char* text);
    void SetRange(int upper);
    int IsCancelled() const { return m_Cancelled.load(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND Bar() const;
    std::atomic<int> m_Cancelled{0};
};

// The progress window once the main window made it; null before.
extern dlgArchiveProgress* g_pArchiveProgress;
