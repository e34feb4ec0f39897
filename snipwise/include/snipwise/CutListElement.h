// qorv::CutListElement: one interval of the cut list: source, start and
// end, destination, and the start and end after cutting.
#ifndef SNIPWISE_CUTLISTELEMENT_H
#define SNIPWISE_CUTLISTELEMENT_H

#include "snipwise/SnipwiseApi.h"

namespace qorv {

class TimeCode;

class SNIPWISE_API CutListElement {
public:
    // Owns copies of start and end (TimeCode::copy: the tags are not kept).
    CutListElement(int sourceId, const TimeCode* start, const TimeCode* end, int destinationId);
    // Plain integers, no time codes.
    CutListElement(int sourceId, int start, int end, int destinationId);
    // Each copy owns its own time codes.
    CutListElement(const CutListElement& other);
    CutListElement& operator=(const CutListElement& other);
    virtual ~CutListElement();

    TimeCode* getStart() const { return m_start; }
    TimeCode* getEnd() const { return m_end; }
    int getStartInt() const { return m_startInt; }
    int getEndInt() const { return m_endInt; }
    int getStartAfterCut() const { return m_startAfterCut; }
    int getEndAfterCut() const { return m_endAfterCut; }
    void setTimesAfterCut(int startMs, int endMs)
    {
        m_startAfterCut = startMs;
        m_endAfterCut = endMs;
    }
    int getSourceId() const { return m_sourceId; }
    int getDestinationId() const { return m_destinationId; }
    bool ownsTimeCodes() const { return m_owner != 0; }

private:
    void release();
    void assign(const CutListElement& other);

    TimeCode* m_start;
    TimeCode* m_end;
    int m_startInt;
    int m_endInt;
    int m_startAfterCut;
    int m_endAfterCut;
    int m_sourceId;
    int m_destinationId;
    int m_owner;
};

}  // namespace qorv

#endif
