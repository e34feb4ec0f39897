// Helpers of the IFO tests and of their Wine-side producer.
#pragma once

#include "IfoModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ifotest {

using Bytes = std::vector<std::uint8_t>;

// A file of the dvdauthor fixture's VIDEO_TS folder.
std::string dvdFile(const std::string& name);
// A file made by fixtures/make_ifo_fixtures.sh.
std::string ifoFixture(const std::string& name);

// Loads an IFO image into its model and writes the model back, as the
// callers do, into a zero-filled buffer of 1,000,000 bytes; the written
// image (empty when the image was not recognised or does not fit).
Bytes rewriteVmg(const Bytes& image);
Bytes rewriteVts(const Bytes& image);

// Writes a model into a fresh zero-filled buffer of capacity bytes; the
// image (size from the cursor).
Bytes writeModel(const qorv::ifo::VmgInfo& info, std::uint32_t capacity = 300000);
Bytes writeModel(const qorv::ifo::VtsInfo& info, std::uint32_t capacity = 300000);

// Rewrites VIDEO_TS.IFO and VTS_01_0.IFO of the fixture into folder (a
// Windows path with a trailing separator) as IFO and BUP; false with a
// reason on failure.
bool writeRewrittenFolder(const std::string& folder, std::string& error);

}  // namespace ifotest
