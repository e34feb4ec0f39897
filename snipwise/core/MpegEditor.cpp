/*
 * Holds the source and destination files of an edit and measures a source's frame rate, picture
 * size and picture count. Access by number gives 0 or null outside the list. analyseSource()
 * stores rate and count in the source's own entry, but size, version and audio kind in members
 * common to all sources, which the next analysis can overwrite.
 */
#include "snipwise/MpegEditor.h"

#include "snipwise/HugeFile.h"
#include "snipwise/MpegIndexFile.h"
#include "snipwise/MpegProbe.h"
#include "snipwise/SequenceHeader.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"
#include "snipwise/VideoStream.h"
#include "DebugTrace.h"

MpegEditor::MpegEditor()
    : m_frameRate(0.0), m_sourceType(SOURCE_PROGRAM), m_limitMpeg1(0), m_mpegVersion(0), m_audioKind(1),
      m_horizontal(0), m_vertical(0), m_startDifference(0.0)
{}

MpegEditor::~MpegEditor()
{
    closeAll(m_sources);
    closeAll(m_destinations);
}

// The lists own their file objects. Pointers given out by sourceFile() or destinationFile() are
// dead after this call.
void MpegEditor::closeAll(std::vector<File>& files)
{
    for (File& f : files) {
        if (f.file)
            f.file->close();
        delete f.file;
    }
    files.clear();
}

void MpegEditor::deleteSources()
{
    closeAll(m_sources);
}
void MpegEditor::deleteDestinations()
{
    closeAll(m_destinations);
}

int MpegEditor::limitToMpeg1(int flag)
{
    m_limitMpeg1 = (unsigned char)flag;
    return m_limitMpeg1;
}

int MpegEditor::numPictures(int id) const
{
    return id >= 0 && id < numSources() ? (int)m_sources[id].pictures : 0;
}

double MpegEditor::sourceFrameRate(int id) const
{
    return id >= 0 && id < numSources() ? m_sources[id].rate : 0.0;
}

// The text belongs to the list entry and must not be used after the entry is gone.
const char* MpegEditor::sourceName(int id) const
{
    return id >= 0 && id < numSources() ? m_sources[id].path.c_str() : nullptr;
}

const char* MpegEditor::destinationName(int id) const
{
    return id >= 0 && id < numDestinations() ? m_destinations[id].path.c_str() : nullptr;
}

hugefile* MpegEditor::sourceFile(int id) const
{
    return id >= 0 && id < numSources() ? m_sources[id].file : nullptr;
}

hugefile* MpegEditor::destinationFile(int id) const
{
    return id >= 0 && id < numDestinations() ? m_destinations[id].file : nullptr;
}

// Returns the picture count and leaves the file at its start on success. A failing return leaves
// the entry's rate and count as they were.
int MpegEditor::analyseSource(int id)
{
    DbgLog((LOG_TRACE, 1, "MpegEditor: analyse Source"));
    if (id < 0 || id >= numSources())
        return -1;
    File& source = m_sources[id];
    hugefile* file = source.file;
    if (!file || !file->isOpen())
        return qorv::SW_ERR_NOT_OPEN;
    qorv::StreamState::Lock lock;
    int pictures;
    qorv::SequenceHeader header;
    if (m_sourceType == SOURCE_VIDEO_ES) {
        int version = 1;
        file->seek(0);
        // Only the version is used from this call, as both branches below set the rate again.
        qorv::getFrameRateVideo(file, m_frameRate, version);
        m_mpegVersion = version;
        file->seek(0);
        const int found = qorvGetSequenceHeader(source.path.c_str(), &header, nullptr);
        if ((found == 1 || found == 2) && header.isValid()) {
            m_frameRate = header.exactRate();
            m_horizontal = header.getHorizontal();
            m_vertical = header.getVertical();
        } else {
            m_frameRate = 30.0;
        }
        MpegIndexFile index;
        int count = 0;
        // An elementary stream is not counted here. The number comes from the index file beside
        // it, and a missing or empty index gives UnknownPictureCount.
        if (index.read(source.path.c_str()) != 0 || index.frameCount(&count) != 0)
            count = UnknownPictureCount;
        pictures = count;
    } else if (m_sourceType == SOURCE_PROGRAM) {
        const int found = qorvGetSequenceHeader(source.path.c_str(), &header, nullptr);
        if ((found == 1 || found == 2) && header.isValid()) {
            m_horizontal = header.getHorizontal();
            m_vertical = header.getVertical();
        }
        m_audioKind = qorvCheckMpegFileType(source.path.c_str(), 1048576) & 0x600;
        // The longer stretch of 5 MB is read only when the first megabyte shows neither of the
        // masked bits.
        if (!m_audioKind)
            m_audioKind = qorvCheckMpegFileType(source.path.c_str(), 5242880) & 0x600;
        file->seek(0);
        int type = 0;
        double rate = 0.0, diff = 0.0;
        pictures = qorv::countFramesSystem(file, rate, diff, type);
        m_mpegVersion = type == 1 ? 1 : 2;
        // The rate and start difference are taken over only after a good count, so a failure does
        // not overwrite those of an earlier source.
        if (pictures < 0) {
            file->seek(0);
            return pictures;
        }
        m_frameRate = rate;
        m_startDifference = diff;
    } else {
        return -1;
    }
    source.rate = m_frameRate;
    source.pictures = (unsigned)pictures;
    file->seek(0);
    return pictures;
}
