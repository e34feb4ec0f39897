// The cut editor behind the C interface's handle: sources, destinations
// and an ordered cut list of intervals; analysis of the sources; lossless
// generation of the destinations (every interval copied from a group of
// pictures to a picture boundary, with SCR, PTS and DTS rewritten so that
// the intervals of one destination play as one continuous stream, and a
// program end code per destination); splitting of the cut list into
// pieces of a target size.
//
// MpegEditor holds the files and the analysis results; VexaEdit adds the
// cut operations and is the class of the handle. One editor is used by
// one thread; a generation holds the cut library's process-wide lock.
#ifndef SNIPWISE_MPEGEDITOR_H
#define SNIPWISE_MPEGEDITOR_H

#include "snipwise/CutListElement.h"
#include "snipwise/Progress.h"
#include "snipwise/SnipwiseApi.h"

#include <string>
#include <vector>

class hugefile;

namespace qorv {
class TimeCode;
}

class SNIPWISE_API MpegEditor {
public:
    enum { MaxFiles = 255 };
    // Source types.
    enum { SOURCE_VIDEO_ES = 1, SOURCE_PROGRAM = 3 };
    // Picture count of an elementary stream without a readable index file.
    enum { UnknownPictureCount = 1000000000 };

    MpegEditor();
    ~MpegEditor();
    MpegEditor(const MpegEditor&) = delete;
    MpegEditor& operator=(const MpegEditor&) = delete;

    // The picture count, or -1 (bad id, unknown source type), -96, -97,
    // -193, -195, -196, -198, -199 from the analysis.
    int analyseSource(int id);
    void deleteSources();
    void deleteDestinations();

    double frameRate() const { return m_frameRate; }
    int sourceType() const { return m_sourceType; }
    // Stores the low byte of flag and returns it (the cut does not read it).
    int limitToMpeg1(int flag);
    int numSources() const { return (int)m_sources.size(); }
    int numDestinations() const { return (int)m_destinations.size(); }
    // 0 for an id out of range.
    int numPictures(int id) const;
    double sourceFrameRate(int id) const;
    // Null for an id out of range; valid until the files are deleted.
    const char* sourceName(int id) const;
    const char* destinationName(int id) const;
    hugefile* sourceFile(int id) const;
    hugefile* destinationFile(int id) const;
    int mpegVersion() const { return m_mpegVersion; }
    int audioKind() const { return m_audioKind; }
    int horizontalSize() const { return m_horizontal; }
    int verticalSize() const { return m_vertical; }
    double startDifference() const { return m_startDifference; }

protected:
    struct File {
        hugefile* file;
        std::string path;
        double rate;
        unsigned pictures;
    };
    static void closeAll(std::vector<File>& files);

    std::vector<File> m_sources;
    std::vector<File> m_destinations;
    double m_frameRate;
    int m_sourceType;
    unsigned char m_limitMpeg1;
    int m_mpegVersion;
    int m_audioKind;
    int m_horizontal;
    int m_vertical;
    double m_startDifference;
};

class SNIPWISE_API VexaEdit : public MpegEditor {
public:
    VexaEdit();

    // "VexaEdit: analyse Source", then MpegEditor::analyseSource.
    int analyseSource(int id);

    // Cuts every interval (split non-zero: the split list, when it holds
    // any) into its destination. 0, or the first negative code of a step
    // that failed (the other intervals are cut all the same): -1 bad source
    // or destination id, -96 the start lies beyond the source's end, -7 no
    // group of pictures after the start, -90 a destination could not be
    // written (it is removed; writeError() says why), or an analysis code.
    // The destinations are flushed, so that others can open them at once.
    virtual int generateDestination(qorv::ProgressCallback callback, int split);
    // The system's error of the last generation's first failed write; 0 when
    // none failed.
    unsigned long writeError() const { return m_writeError; }
    // Splits the cut list into pieces of about pieceSize bytes (by the first
    // source's bytes per second of audio): the number of pieces, or -1.
    virtual int cutToPieces(int pieceSize, int unused, int keepWhole);
    virtual int addDestination(const char* path);
    virtual int addSource(const char* path);
    // The new interval's index, or -1 (bad source or destination id).
    virtual int addInterval(int sourceId, const qorv::TimeCode* start, const qorv::TimeCode* end, int destinationId);
    virtual int addIntervalFrames(int sourceId, int startFrame, int endFrame, int destinationId);
    virtual void swapIntervals(int i, int j);
    virtual void removeInterval(int i);
    virtual int intervalStartMS(int i);
    // -1 when i is out of range.
    virtual int getSourceIDFromInterval(int i);
    virtual bool getIntervalTimesAfterCut(int i, int* startMs, int* endMs);
    // 0, or 1 when i is out of range.
    virtual int getInterval(int i, int* sourceId, qorv::TimeCode** start, qorv::TimeCode** end, int* destinationId);
    virtual void deleteCutList();
    virtual ~VexaEdit();

    // Milliseconds per piece: floor(seconds * pieceSize / (bytes / 1000) -
    // 1200), the 1.2 s keeping the pieces' packet overhead within the size;
    // 0 or less when no piece can be made.
    static __int64 pieceDuration(__int64 audioSeconds, int pieceSize, __int64 bytes);

    int numIntervals() const { return (int)m_cutList.size(); }
    int numSplitIntervals() const { return (int)m_splitList.size(); }
    const qorv::CutListElement* splitInterval(int i) const;

protected:
    int processCutList(qorv::ProgressCallback callback, int split);
    static void clear(std::vector<qorv::CutListElement*>& list);

    std::vector<qorv::CutListElement*> m_cutList;
    std::vector<qorv::CutListElement*> m_splitList;
    unsigned long m_writeError = 0;
};

#endif
