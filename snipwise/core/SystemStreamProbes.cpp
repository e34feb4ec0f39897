// The probes built on the program-stream analysis.
#include "snipwise/HugeFile.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"
#include "DebugTrace.h"

#include <new>

namespace qorv {

// If the analysis fails, its error code is returned in place of the picture count, rate and
// diffTime stay as the caller set them, and type becomes 2 only if it came in below 1.
int countFramesSystem(hugefile* file, double& rate, double& diffTime, int& type)
{
    StreamState::Lock lock;
    SystemStream stream(file);
    int result = stream.analyse();
    DbgLog((LOG_TRACE, 1, "countFrames (%d)", result));
    if (result != SW_OK) {
        DbgLog((LOG_ERROR, 1, "Error, using default values"));
        if (type < 1)
            type = 2;
        return result;
    }
    rate = stream.frameRate();
    diffTime = stream.diffTime();
    type = stream.getMpegType();
    return stream.numPictures();
}

// The two outputs are written only on success, which returns 0. A null argument gives -1, a file
// that does not open gives -2, and otherwise the analysis code is handed on.
int qorvGetNumPictures(const char* path, int* count, double* rate)
{
    if (!path || !count || !rate)
        return -1;
    hugefile file;
    if (!file.open(path, hugefile::ModeRead))
        return -2;
    StreamState::Lock lock;
    SystemStream stream(&file);
    int result = stream.analyse();
    DbgLog((LOG_TRACE, 1, "countFrames (%d)", result));
    if (result != SW_OK) {
        DbgLog((LOG_ERROR, 1, "qorvGetNumPictures: Error %d", result));
        return result;
    }
    *count = stream.numPictures();
    *rate = stream.frameRate();
    return 0;
}

}  // namespace qorv

int qorvGetVideoAudioOffset(const char* path, int* videoMs, int* audioMs, int* offset)
{
    hugefile file;
    if (!file.open(path, hugefile::ModeRead))
        return -1;
    qorv::StreamState::Lock lock;
    qorv::SystemStream* stream = new (std::nothrow) qorv::SystemStream(&file);
    if (!stream)
        return -2;
    // A failure is kept in result instead of returning at once, so that the delete below runs on
    // both paths.
    int result = stream->analyse() == qorv::SW_OK ? 0 : -3;
    if (result == 0) {
        if (videoMs)
            *videoMs = (int)stream->firstVideoPTS()->getMS();
        if (audioMs)
            *audioMs = (int)stream->firstAudioPTS()->getMS();
        // Unlike the two values above, this is in 90 kHz ticks, and negative when the video starts
        // first: video 3600 and audio 7200 give -3600.
        if (offset)
            *offset = (int)(stream->firstVideoPTS()->getLow() - stream->firstAudioPTS()->getLow());
    }
    delete stream;
    return result;
}
