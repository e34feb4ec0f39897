// The system's message for an error code, as the program and the libraries
// quote it in their own messages ("Disk full.", "There is not enough space on
// the disk.").
#pragma once

#include <string>

// The message in the user's language, trailing white space removed; empty
// when the system has none for the code.
std::string SystemErrorText(unsigned long code);
