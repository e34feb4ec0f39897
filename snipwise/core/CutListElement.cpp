/*
 * Holds one kept range of a source, given either as time codes or as plain integers, together with
 * its source and destination ids. m_owner tells the two forms apart and decides whether the
 * TimeCode objects are copied and deleted with the element.
 */
#include "snipwise/CutListElement.h"

#include "snipwise/TimeCode.h"

namespace qorv {

CutListElement::CutListElement(int sourceId, const TimeCode* start, const TimeCode* end, int destinationId)
    : m_start(new TimeCode), m_end(new TimeCode), m_startInt(0), m_endInt(0), m_startAfterCut(0), m_endAfterCut(0),
      m_sourceId(sourceId), m_destinationId(destinationId), m_owner(1)
{
    // Copied into own objects, so the caller's may go away afterwards.
    m_start->copy(start);
    m_end->copy(end);
}

CutListElement::CutListElement(int sourceId, int start, int end, int destinationId)
    : m_start(nullptr), m_end(nullptr), m_startInt(start), m_endInt(end), m_startAfterCut(0), m_endAfterCut(0),
      m_sourceId(sourceId), m_destinationId(destinationId), m_owner(0)
{}

// The members start empty because assign() overwrites the pointers without freeing them.
CutListElement::CutListElement(const CutListElement& other) : m_start(nullptr), m_end(nullptr), m_owner(0)
{
    assign(other);
}

CutListElement& CutListElement::operator=(const CutListElement& other)
{
    if (this != &other) {
        // Must come before assign(), or the old time codes would leak.
        release();
        assign(other);
    }
    return *this;
}

CutListElement::~CutListElement()
{
    release();
}

void CutListElement::release()
{
    if (m_owner) {
        delete m_start;
        delete m_end;
    }
    m_start = m_end = nullptr;
    // Cleared with the pointers, so a second release() does nothing.
    m_owner = 0;
}

void CutListElement::assign(const CutListElement& other)
{
    m_startInt = other.m_startInt;
    m_endInt = other.m_endInt;
    m_startAfterCut = other.m_startAfterCut;
    m_endAfterCut = other.m_endAfterCut;
    m_sourceId = other.m_sourceId;
    m_destinationId = other.m_destinationId;
    m_owner = other.m_owner;
    if (other.m_owner) {
        // Each owner needs its own copies, or both destructors would delete the same objects.
        m_start = new TimeCode(*other.m_start);
        m_end = new TimeCode(*other.m_end);
    } else {
        m_start = other.m_start;
        m_end = other.m_end;
    }
}

}  // namespace qorv
