// Windows and zones of the program that more than one test file of the
// suite drives.
#pragma once

namespace programids {

// The converter page: the convert list, its control row and panel, and the
// start zone of the control row.
constexpr int kConvertList = 1249;
constexpr int kConvertControl = 1201;
constexpr int kConvertPanel = 1286;
constexpr int kStartZone = 255;
// "UDF Image from Folder...": its folder and image fields, "Save Image".
constexpr int kUdfFolder = 1195, kUdfImage = 1417, kUdfSaveImage = 1418;

}  // namespace programids
