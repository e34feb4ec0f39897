// One-line text forms of the MPEG header views for diagnostic output. Each
// inserter checks its view's sync pattern first and otherwise writes only
// "nosync( <view> )"; none adds a line break. The stream's number base and
// flags are left as they were.
#pragma once

#include "EsViews.h"
#include "PesViews.h"
#include "PrsViews.h"

#include <ostream>

namespace qorv {
namespace prs {
std::ostream& operator<<(std::ostream& os, const PackHeader& h);
std::ostream& operator<<(std::ostream& os, const SystemHeader& h);
}  // namespace prs

namespace pes {
std::ostream& operator<<(std::ostream& os, const PSTDBuffer& e);
std::ostream& operator<<(std::ostream& os, const Header& h);
std::ostream& operator<<(std::ostream& os, const StreamHeader& h);
std::ostream& operator<<(std::ostream& os, const SubstreamId& id);
std::ostream& operator<<(std::ostream& os, SubstreamClass kind);
std::ostream& operator<<(std::ostream& os, const LpcmHeader& h);
std::ostream& operator<<(std::ostream& os, const Ac3Header& h);
}  // namespace pes

namespace aes {
std::ostream& operator<<(std::ostream& os, const Header& h);
}  // namespace aes

namespace ves {
std::ostream& operator<<(std::ostream& os, const SequenceHeader& h);
std::ostream& operator<<(std::ostream& os, const PictureHeader& h);
}  // namespace ves
}  // namespace qorv
