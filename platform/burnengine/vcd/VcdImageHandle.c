/* Writes a VCD 2.0 or SVCD cue/bin image through libvcd: every track a
 * sequence played by its own play list; with the menu enabled and a menu
 * file, the menu still is a segment play item shown by a selection list
 * whose numbers play the tracks, and each track returns to it when it ends.
 *
 * libvcd reports through a process-wide log handler and aborts the process
 * on its assertions; the handler here forwards every message to the job's
 * caller and turns an error or an assertion into the end of Create (a jump
 * back to VcdImageWrite, whose frames are all C), so a bad input never
 * ends the caller's process. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cdio/ds.h>
#include <libvcd/logging.h>

#include "image_sink.h"
#include "mpeg_stream.h"
#include "pbc.h"
#include "stream_stdio.h"
#include "vcd.h"

#include "VcdImageHandle.h"

static VcdImageJob* g_Job;
/* GCC's own jump buffer: the run-time library's longjmp would walk the
 * system's exception chain, which libvcd's frames never registered on. */
static void* g_Fatal[5];
static int g_FatalArmed;

void VcdImageLog(VcdImageJob* job, int type, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (job && job->log)
        job->log(type, text);
}

/* The system's error of the first write of the image that failed (0: none).
 * The library's stdio streams report a failed fwrite or fclose as an error
 * and go on, their state whole: the writing goes on to its end, which closes
 * the files, and the job then fails saying which file and why. */
static DWORD g_WriteError;

/* Why a write of the image came up short. The run-time library sets no
 * error of its own for a short write and leaves an older one standing, so
 * the disk says it: one without room for the streams' buffer is full. */
static DWORD WriteErrorOf(const char* file)
{
    char folder[MAX_PATH];
    char* name = NULL;
    ULARGE_INTEGER available, total, free;
    if (!file || !GetFullPathNameA(file, sizeof(folder), folder, &name) || !name)
        return ERROR_WRITE_FAULT;
    *name = 0;
    if (GetDiskFreeSpaceExA(folder, &available, &total, &free) && available.QuadPart < 128 * 1024)
        return ERROR_DISK_FULL;
    return ERROR_WRITE_FAULT;
}

static int IsWriteError(const char* message)
{
    return strncmp(message, "fwrite ()", 9) == 0 || strncmp(message, "fclose ()", 9) == 0;
}

static void LibraryLog(vcd_log_level_t level, const char message[])
{
    int type = level == VCD_LOG_DEBUG                           ? VCD_MSG_DEBUG
               : level == VCD_LOG_INFO || level == VCD_LOG_WARN ? VCD_MSG_INFO
               : level == VCD_LOG_ERROR                         ? VCD_MSG_FATAL
                                                                : VCD_MSG_ASSERT;
    if (!message)
        message = "";
    if (type == VCD_MSG_FATAL && IsWriteError(message)) {
        if (g_WriteError == 0) {
            g_WriteError = WriteErrorOf(g_Job ? g_Job->binFile : NULL);
            VcdImageLog(g_Job, VCD_MSG_DEBUG, "%s", message);
        }
        return;
    }
    VcdImageLog(g_Job, type, "%s", message);
    if (type >= VCD_MSG_FATAL && g_FatalArmed)
        __builtin_longjmp(g_Fatal, 1);
}

/* A track without motion video trips a plain assertion of libcdio's lists
 * (no log, an abort) while the image's track records are written: such a
 * track ends the job before. */
static int HasVideo(VcdMpegSource_t* source)
{
    const struct vcd_mpeg_stream_info* info = vcd_mpeg_source_get_info(source);
    return info && (info->shdr[0].seen || info->shdr[1].seen || info->shdr[2].seen);
}

static void Fatal(VcdImageJob* job, const char* format, const char* name)
{
    VcdImageLog(job, VCD_MSG_FATAL, format, name);
    __builtin_longjmp(g_Fatal, 1);
}

static int g_Stopped;

static int LibraryProgress(const progress_info_t* info, void* user)
{
    VcdProgressFn progress = (VcdProgressFn)user;
    /* A non-zero answer (the caller's stop) ends the writing. */
    if (progress && info && progress((int)info->sectors_written, (int)info->total_sectors) != 0)
        g_Stopped = 1;
    return g_Stopped;
}

static int Readable(const char* path)
{
    FILE* file = path ? fopen(path, "rb") : NULL;
    if (!file)
        return 0;
    fclose(file);
    return 1;
}

static char* Id(const char* prefix, int n)
{
    char text[32];
    snprintf(text, sizeof(text), "%s-%02d", prefix, n);
    return _strdup(text);
}

/* Sectors of a 74, 80 and 90 minute disc. */
static long Capacity(int cdSize)
{
    return cdSize == 2 ? 405000L : cdSize == 1 ? 360000L : 333000L;
}

static void AddMenu(VcdObj_t* obj, const VcdImageJob* job)
{
    pbc_t* selection = vcd_pbc_new(PBC_SELECTION);
    int i;
    selection->id = _strdup("selection-01");
    selection->bsn = 1;
    selection->loop_count = 1;
    selection->timeout_time = -1;
    selection->item_id = _strdup("segment-0000");
    for (i = 0; i < job->trackCount; ++i) {
        _cdio_list_append(selection->select_id_list, Id("playlist", i + 1));
        /* The extended list of VCD 2.0 and SVCD has an area per entry. */
        _cdio_list_append(selection->select_area_list, vcd_pbc_area_new(0, 0, 0, 0));
    }
    vcd_obj_append_pbc_node(obj, selection);
    for (i = 0; i < job->trackCount; ++i) {
        pbc_t* list = vcd_pbc_new(PBC_PLAYLIST);
        list->id = Id("playlist", i + 1);
        list->retn_id = _strdup("selection-01");
        list->next_id = _strdup("selection-01");
        list->wait_time = 0;
        _cdio_list_append(list->item_id_list, Id("sequence", i));
        vcd_obj_append_pbc_node(obj, list);
    }
}

int VcdImageWrite(VcdImageJob* job, VcdProgressFn progress)
{
    VcdObj_t* volatile obj = NULL;
    VcdImageSink_t* volatile sink = NULL;
    vcd_log_handler_t previous;
    volatile int result = -1;
    int i, menu;
    long sectors;
    time_t now;

    if (!job->cueFile || !job->binFile) {
        VcdImageLog(job, VCD_MSG_FATAL, "no cue or bin file name");
        return -1;
    }
    for (i = 0; i < job->trackCount; ++i)
        if (!Readable(job->tracks[i])) {
            VcdImageLog(job, VCD_MSG_FATAL, "cannot open track %s", job->tracks[i]);
            return -1;
        }
    menu = job->enableMenu && job->menuFile && *job->menuFile && job->trackCount > 0;
    if (menu && !Readable(job->menuFile)) {
        VcdImageLog(job, VCD_MSG_FATAL, "cannot open menu file %s", job->menuFile);
        return -1;
    }

    g_Job = job;
    previous = vcd_log_set_handler(LibraryLog);
    if (__builtin_setjmp(g_Fatal) == 0) {
        g_FatalArmed = 1;
        obj = vcd_obj_new(job->type == 2 ? VCD_TYPE_SVCD : VCD_TYPE_VCD2);
        vcd_obj_set_param_str(obj, VCD_PARM_VOLUME_ID, job->volumeName ? job->volumeName : "");
        vcd_obj_set_param_str(obj, VCD_PARM_APPLICATION_ID, job->type == 2 ? "SUPERVCD.APP;1" : "VIDEOCD.APP;1");
        /* The play-back nodes first: the library refuses a node whose play
         * item it knows already, and resolves the references at output. */
        if (menu)
            AddMenu(obj, job);
        if (menu) {
            VcdMpegSource_t* still = vcd_mpeg_source_new(vcd_data_source_new_stdio(job->menuFile));
            vcd_obj_append_segment_play_item(obj, still, "segment-0000");
            if (!HasVideo(still))
                Fatal(job, "menu file %s holds no MPEG video", job->menuFile);
        }
        for (i = 0; i < job->trackCount; ++i) {
            char* id = Id("sequence", i);
            VcdMpegSource_t* source = vcd_mpeg_source_new(vcd_data_source_new_stdio(job->tracks[i]));
            vcd_obj_append_sequence_play_item(obj, source, id, NULL);
            free(id);
            if (!HasVideo(source))
                Fatal(job, "track %s holds no MPEG video", job->tracks[i]);
        }

        sink = vcd_image_sink_new_bincue();
        vcd_image_sink_set_arg(sink, "bin", job->binFile);
        vcd_image_sink_set_arg(sink, "cue", job->cueFile);
        vcd_image_sink_set_arg(sink, "sector", "2352");
        sectors = vcd_obj_begin_output(obj);
        if (sectors > Capacity(job->cdSize))
            VcdImageLog(job, VCD_MSG_ERROR, "image of %ld sectors is larger than the disc (%ld)", sectors,
                        Capacity(job->cdSize));
        now = time(NULL);
        g_Stopped = 0;
        g_WriteError = 0;
        if (vcd_obj_write_image(obj, sink, LibraryProgress, (void*)progress, &now) == 0) {
            if (g_WriteError == 0) {
                result = 0;
            } else {
                char reason[512] = "";
                FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, g_WriteError, 0,
                               reason, sizeof(reason), NULL);
                reason[strcspn(reason, "\r\n")] = 0;
                VcdImageLog(job, VCD_MSG_FATAL, "writing the image file %s failed: %s", job->binFile, reason);
            }
        } else {
            /* The library leaves its sink open when it ends early: closed
             * here, so that the caller can remove the files. */
            vcd_image_sink_destroy(sink);
            sink = NULL;
            if (g_Stopped)
                VcdImageLog(job, VCD_MSG_INFO, "writing the image stopped");
            else
                VcdImageLog(job, VCD_MSG_FATAL, "writing the image failed");
        }
        vcd_obj_end_output(obj);
    }
    g_FatalArmed = 0;
    /* After a jump the library's objects may be half made: they are left,
     * a leak of one failed job rather than a second failure. */
    /* Writing the image destroys the sink. */
    (void)sink;
    if (result == 0)
        vcd_obj_destroy(obj);
    vcd_log_set_handler(previous);
    g_Job = NULL;
    return result;
}
