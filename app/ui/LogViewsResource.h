// Resource ids of the application log's dialogs (LogViews.rc). The
// program's resource script includes LogViews.rc; its own ids stay clear of
// these.
#pragma once

// The log window.
#define IDD_LOG 340
// The error dialog.
#define IDD_ERROR 364

// The report list of both dialogs.
#define IDC_LOG_LIST 1211
// The error dialog's message and its details button ("...>>").
#define IDC_ERROR_MESSAGE 10000
#define IDC_ERROR_DETAILS 6500
