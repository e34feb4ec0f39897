/*
 * Both drivers store the input bytes in a scratch file, because the library works on paths.
 * DriveCut stops at the first setup step that fails. Results of the cutting calls are ignored,
 * since damaged input may fail there too.
 */
#include "CutFuzz.h"

#include "support/fuzz/FuzzTarget.h"

#include "snipwise/MpegEditor.h"
#include "snipwise/Remultiplexer.h"
#include "snipwise/TimeCode.h"

#include <string>

namespace {

// Answers true without asking, so an unattended run does not wait.
bool goOn(const char*, const char*)
{
    return true;
}

}  // namespace

void DriveCut(const std::uint8_t* data, std::size_t size, const char* extension)
{
    const mvxfuzz::ScratchFile source((std::string("source.") + extension).c_str());
    const mvxfuzz::ScratchFile destination("cut.mpg");
    if (!source.write(data, size))
        return;
    VexaEdit editor;
    if (editor.addDestination(destination.path()) != 0 || editor.addSource(source.path()) != 0)
        return;
    if (editor.analyseSource(0) < 0)
        return;
    // The second interval, frames 2 to 20, starts before the first and overlaps it.
    const qorv::TimeCode a(0, 0, 0, 12, 0), b(0, 0, 1, 10, 0), c(0, 0, 0, 2, 0), d(0, 0, 0, 20, 0);
    editor.addInterval(0, &a, &b, 0);
    editor.addInterval(0, &c, &d, 0);
    editor.generateDestination(nullptr, 0);
}

void DriveRemultiplex(const std::uint8_t* data, std::size_t size)
{
    const mvxfuzz::ScratchFile source("remux.mpg");
    const mvxfuzz::ScratchFile output("remuxed.mpg");
    if (!source.write(data, size))
        return;
    qorv::setCompatibilityQuestion(&goOn);
    qorv::remultiplexFile(nullptr, source.path(), output.path(), nullptr, qorv::REMUX_VCD);
}
