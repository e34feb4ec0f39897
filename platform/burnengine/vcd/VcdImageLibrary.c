/* The exports of the VCD image library: a handle per image job, the
 * settings in call order, then Create. Every export takes the handle first
 * (but InitVideoCD, which makes it) and ignores a null one. */
#include <stdlib.h>
#include <string.h>

#include "VcdImageHandle.h"

/* Replaces one text setting of the job: the old string is freed and the caller's text duplicated,
   so the caller's buffer need not outlive the call. A null text clears the setting. */
static char* CopyText(char* old, const char* text)
{
    free(old);
    return text ? _strdup(text) : NULL;
}

void* WINAPI InitVideoCD(void)
{
    /* The zeroed job has no tracks, names or log, and its cdSize of 0 means a 74 minute disc. */
    VcdImageJob* job = (VcdImageJob*)calloc(1, sizeof(VcdImageJob));
    if (job) {
        /* Only these two defaults differ from zero: VCD 2.0, and a menu that VcdImageWrite still
           skips until a menu file is set. */
        job->type = 1;
        job->enableMenu = 1;
    }
    return job;
}

void WINAPI AddTracks(VcdImageJob* job, const char* path)
{
    if (!job || !path)
        return;
    /* With 99 slots, the last track goes to index 98; a further one is logged as an error and
       dropped, and the job stays usable. */
    if (job->trackCount >= VCD_MAX_TRACKS) {
        VcdImageLog(job, VCD_MSG_ERROR, "too many tracks, %s left out", path);
        return;
    }
    job->tracks[job->trackCount++] = _strdup(path);
}

void WINAPI SetCuefile(VcdImageJob* job, const char* path)
{
    if (job)
        job->cueFile = CopyText(job->cueFile, path);
}

void WINAPI SetBinfile(VcdImageJob* job, const char* path)
{
    if (job)
        job->binFile = CopyText(job->binFile, path);
}

void WINAPI SetVolumeName(VcdImageJob* job, const char* name)
{
    if (job)
        job->volumeName = CopyText(job->volumeName, name);
}

void WINAPI SetType(VcdImageJob* job, int type)
{
    if (job)
        job->type = type;
}

void WINAPI SetCDSize(VcdImageJob* job, int size)
{
    if (job)
        job->cdSize = size;
}

void WINAPI SetMenufile(VcdImageJob* job, const char* path)
{
    if (job)
        job->menuFile = CopyText(job->menuFile, path);
}

void WINAPI SetEnableMenu(VcdImageJob* job, int enable)
{
    if (job)
        job->enableMenu = enable;
}

void WINAPI SetLog(VcdImageJob* job, VcdLogFn log)
{
    if (job)
        job->log = log;
}

void WINAPI Create(VcdImageJob* job, VcdProgressFn progress)
{
    /* The result is dropped here, so the caller learns of a failure only through the log it set
       beforehand. */
    if (job)
        VcdImageWrite(job, progress);
}

void WINAPI ReleaseVideoCD(VcdImageJob* job)
{
    int i;
    if (!job)
        return;
    /* Only the first trackCount slots were ever filled; names never set are null, which free
       ignores. */
    for (i = 0; i < job->trackCount; ++i)
        free(job->tracks[i]);
    free(job->cueFile);
    free(job->binFile);
    free(job->volumeName);
    free(job->menuFile);
    free(job);
}
