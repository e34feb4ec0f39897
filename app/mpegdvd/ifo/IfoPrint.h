// Text dumps of the editable IFO model, one labelled value a line, for the
// DVD library's log. Each writes to the stream it is given and returns it
// (the two attribute dumps that return their text as a string excepted).
#pragma once

#include "IfoModel.h"

#include <ostream>
#include <string>

namespace qorv {
namespace ifo {

std::ostream& printVmgInfo(std::ostream& os, const VmgInfo* info);
std::ostream& printVtsInfo(std::ostream& os, const VtsInfo* info);
std::ostream& printPgcInfo(std::ostream& os, const PgcInfo& pgc);
std::ostream& printCellPlaybackInfo(std::ostream& os, const CellPlaybackInfo& cell);
std::ostream& printCellAddressInfo(std::ostream& os, const CellAddressInfo& cell);
std::ostream& printTitleInfo(std::ostream& os, const TitleInfo& title);
std::ostream& printAttrSetInfo(std::ostream& os, const AttrSetInfo& attr);
std::ostream& printVideoAttr(std::ostream& os, const AttrSetInfo& attr);
std::ostream& printSubpictureAttrInfo(std::ostream& os, const SubpictureAttrInfo& sub);
std::string printVtsAttrInfo(const VtsAttrInfo& attr);
std::string printVtsAttrInfo(const VtsInfo& info);
std::string printAudioAttrInfo(const AudioAttrInfo& audio);

}  // namespace ifo
}  // namespace qorv
