// A CAMThread whose thread procedure is a member function of its owner:
// the parsing thread of the filter and the delivery thread of each pin.
#pragma once

#include <AMThread.h>

template <class Owner, DWORD (Owner::*Loop)()> class DemuxWorkerThread : public CAMThread {
public:
    explicit DemuxWorkerThread(Owner* owner) : m_owner(owner) {}

protected:
    DWORD ThreadProc() override { return (m_owner->*Loop)(); }

private:
    Owner* m_owner;
};
