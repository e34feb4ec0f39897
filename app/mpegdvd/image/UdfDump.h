// Readable text forms of the UDF descriptors and the ISO 9660 directory
// record, written into the debug log by the image writer.
#pragma once

#include "IsoStructures.h"
#include "UdfStructures.h"

#include <ostream>

namespace qorv {
namespace udf {
std::ostream& operator<<(std::ostream& os, const Tag& v);
std::ostream& operator<<(std::ostream& os, const LbAddr& v);
std::ostream& operator<<(std::ostream& os, const ShortAd& v);
std::ostream& operator<<(std::ostream& os, const LongAd& v);
std::ostream& operator<<(std::ostream& os, const ExtAd& v);
std::ostream& operator<<(std::ostream& os, const ExtentAd& v);
std::ostream& operator<<(std::ostream& os, const Timestamp& v);
std::ostream& operator<<(std::ostream& os, const Charspec& v);
std::ostream& operator<<(std::ostream& os, const EntityId& v);
std::ostream& operator<<(std::ostream& os, const Dstring& v);
std::ostream& operator<<(std::ostream& os, const IcbTag& v);
std::ostream& operator<<(std::ostream& os, const PartitionDescriptor& v);
std::ostream& operator<<(std::ostream& os, const PrimaryVolumeDescriptor& v);
std::ostream& operator<<(std::ostream& os, const FileEntry& v);
}  // namespace udf
namespace iso {
std::ostream& operator<<(std::ostream& os, const DirectoryRecord& v);
}  // namespace iso
}  // namespace qorv
