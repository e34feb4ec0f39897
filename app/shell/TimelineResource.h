// Resource ids of the timeline, its render dialog and the cutter's commands
// (Timeline.rc); ids the shell already names (ShellResource.h) are used
// from there.
#pragma once

#define IDD_TIMELINE_RENDER 331

#define ID_TIMELINE_START 416
#define ID_TIMELINE_STOP 417
#define ID_TIMELINE_ADD 418
#define ID_TIMELINE_PLAY 3106
#define ID_TIMELINE_RENDER 3107
#define ID_TIMELINE_ADD_SELECTION 3110
#define ID_TIMELINE_FILE_OPEN 57601
#define ID_TIMELINE_FILE_SAVE 57603

// Controls of the render dialog; each is a command of the timeline.
#define IDC_RENDER_OPTIONS 3107
#define IDC_RENDER_COMPRESSION 1179
#define IDC_RENDER_FORMAT 1180
#define IDC_RENDER_TARGET 1181
#define IDC_RENDER_BROWSE 1182
#define IDC_RENDER_PROGRESS 1185
#define IDC_RENDER_START 1186
#define IDC_RENDER_STOP 1187
#define IDC_RENDER_LOSSLESS 1191
#define IDC_RENDER_STATUS 10009

#define IDS_TIMELINE_MIXED_FORMATS 5032
#define IDS_TIMELINE_OTHER_VERSION 106
