#!/usr/bin/env bash
# Presets the log switches of the log tests with Wine's reg tool, each set
# under a program root of its own (the tests point the program at it).
set -eu
emu=$2
add() { "$emu" reg add "HKCU\\Software\\Tervalis\\$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null; }
add MvxTest-LogInfoOff LogInfo 0
add MvxTest-LogInfoOff LogErrorMessageBoxes 0
add MvxTest-LogQuiet LogErrorMessageBoxes 0
add MvxTest-LogQuiet LogInfo 1
