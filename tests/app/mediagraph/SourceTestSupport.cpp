/*
 * Gives the source-section tests two things: readers that turn filters, pins and recorded log
 * lines into plain values to compare, and a scope in which four splitter class ids are registered.
 * A SplitterClasses object must outlive the code that creates those filters, since its destructor
 * deletes the registrations.
 */
#include "SourceTestSupport.h"

#include <algorithm>

#include "SourceSelection.h"

CLSID ClassOf(IBaseFilter* filter)
{
    CLSID clsid = GUID_NULL;
    if (filter)
        filter->GetClassID(&clsid);
    return clsid;
}

CLSID OwnerClassOf(DirectShow::iPin& pin)
{
    DirectShow::iBaseFilter owner = pin.GetFilter();
    return ClassOf(owner);
}

GUID FirstMajorType(DirectShow::iPin& pin)
{
    nArray<DirectShow::nMediaType> types;
    pin.GetMediaTypes(types);
    // An empty list gives GUID_NULL instead of reading element 0.
    return types.GetSize() ? types[0].majortype : GUID_NULL;
}

std::string OwnerName(DirectShow::iPin& pin)
{
    DirectShow::iBaseFilter owner = pin.GetFilter();
    return static_cast<const char*>(owner.GetName());
}

SplitterClasses::SplitterClasses(const std::vector<CLSID>& offered)
{
    namespace S = DirectShow::SourceClass;
    for (const CLSID& clsid : {S::Mpeg2Demultiplexer, S::Mpeg2Splitter, S::OutsideSplitter, S::MpgSplitter}) {
        bool offer = std::find(offered.begin(), offered.end(), clsid) != offered.end();
        standin::SplitterConfig config;
        config.outputs = {{standin::VideoType()}, {standin::AudioType()}};
        // An id missing from offered is registered too, with a creator that fails with
        // REGDB_E_CLASSNOTREG. Offering one id thus gives one working creator and three that
        // refuse.
        m_registrations.push_back(new kit::ClassRegistration(clsid, offer ? standin::SplitterCreator(clsid, config)
                                                                          : standin::RefusingCreator()));
    }
}

SplitterClasses::~SplitterClasses()
{
    for (kit::ClassRegistration* registration : m_registrations)
        delete registration;
}

std::vector<std::string> Texts(const RecordingLog& log)
{
    std::vector<std::string> texts;
    for (const LoggedLine& line : log.lines)
        texts.push_back(line.text);
    return texts;
}

std::vector<std::string> AddedFilters(const RecordingLog& log)
{
    std::vector<std::string> names;
    const std::string prefix = "Adding filter: ";
    for (const LoggedLine& line : log.Starting(prefix))
        names.push_back(line.text.substr(prefix.size()));
    return names;
}

bool HasLine(const RecordingLog& log, const std::string& text)
{
    for (const LoggedLine& line : log.lines)
        if (line.text == text)
            return true;
    return false;
}
