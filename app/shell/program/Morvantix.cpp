// The program: its one application object. The framework's WinMain runs it.
#include "kstApp.h"

kstApp theApp;
