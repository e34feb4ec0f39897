// Helpers of the source-section tests: the stand-ins registered under the
// splitter class ids, and a source section built with a recording log.
#pragma once

#include <string>
#include <vector>

// The toolkit (with the class library's windows) before the test kit,
// whose DirectShow headers bring the platform's windowsx.h macros.
#include "nFilterGraph.h"
#include "MediaGraphTestSupport.h"
#include "DShowHeaders.h"
#include "ClassRegistration.h"
#include "StandIns.h"

// The class id of a filter (IPersist), GUID_NULL when it has none.
CLSID ClassOf(IBaseFilter* filter);
// The class id of the filter that owns a pin.
CLSID OwnerClassOf(DirectShow::iPin& pin);
// The major type of a pin's first media type.
GUID FirstMajorType(DirectShow::iPin& pin);

// Every splitter class the MPEG-2 step may create, each either offered (a
// stand-in splitter with a video and an audio output pin) or refused.
class SplitterClasses {
public:
    explicit SplitterClasses(const std::vector<CLSID>& offered);
    ~SplitterClasses();

private:
    std::vector<kit::ClassRegistration*> m_registrations;
};

// Texts of the log lines in order.
std::vector<std::string> Texts(const RecordingLog& log);
// The names the section added filters under ("Adding filter: %s"), in order.
std::vector<std::string> AddedFilters(const RecordingLog& log);
bool HasLine(const RecordingLog& log, const std::string& text);
// The name of the filter that holds a pin (its name in the graph).
std::string OwnerName(DirectShow::iPin& pin);
