// What a program prints when a test starts it with a command line:
//
//   std::string listing = mvxtest::commandOutput("reg.exe query \"HKCU\\Software\" /v Lang");
#pragma once

#include <string>

namespace mvxtest {

// Its output and error text together, once it has ended (30 s at most);
// empty when it does not start.
std::string commandOutput(const std::string& command);

}  // namespace mvxtest
