// DVD navigation as a player that paces itself by it reads it, on top of
// the player-paced reading of a program stream (PlayerClock.h): the
// navigation packs of a VOB set with the times they give, beside what the
// VOBU's pictures really present (their PTS and temporal references), and
// the title set's cell playback times and time maps beside those VOBUs. A
// player presents a VOBU from its start to its end time, jumps to a cell
// by its playback time and to a time by the time map: any of them off is a
// gap, a repeat or a wrong target.
#ifndef MVX_TESTSUPPORT_PLAYERNAVIGATION_H
#define MVX_TESTSUPPORT_PLAYERNAVIGATION_H

#include "PlayerClock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One VOBU: what its navigation pack says and what its pictures present.
struct NavVobu {
    long long sector = 0;  // of its navigation pack in the bytes read
    long long pciLbn = 0, dsiLbn = 0;
    long long start = 0, end = 0;        // VOBU_S_PTM, VOBU_E_PTM (90 kHz)
    long long elapsed = 0;               // C_ELTM in 90 kHz ticks
    int vob = 0, cell = 0;               // VOB_IDN, C_IDN
    long long vobStart = 0, vobEnd = 0;  // VOB_V_S_PTM, VOB_V_E_PTM
    int pictures = 0;                    // picture headers in the VOBU
    // When its first picture is shown and its last one ends; -1 when its
    // pictures carry no time stamp.
    long long shownFrom = -1, shownTo = -1;
    double ticksPerPicture = 0;  // of the latest sequence header
};

// Every VOBU of a VOB set (title or menu VOBs) read into r.
std::vector<NavVobu> ReadNavigation(const std::vector<uint8_t>& bytes, const ClockReading& r);

// Findings of the VOBU times: a navigation pack that does not name its
// sector, a VOBU whose start and end time are not when its pictures are
// shown, a VOBU that does not start where the one before it in its VOB
// ends, a cell elapsed time that is not the time since the cell's first
// VOBU, and VOB start and end times that are not those of its VOBUs.
std::vector<std::string> CheckNavigation(const std::vector<NavVobu>& vobus, size_t limit = 20);

// Findings of the title set's times (VTS_01_0.IFO beside the VOBUs of its
// title VOBs): a cell whose playback time is not the time of its VOBUs, or
// whose first and last VOBU sectors are not VOBUs; a program chain whose
// time is not the sum of its cells; a time map whose entry n does not name
// the VOBU presenting n time units into its chain, or that does not have
// an entry for every time unit inside the chain.
std::vector<std::string> CheckTitleSetTimes(const std::vector<uint8_t>& vtsIfo, const std::vector<NavVobu>& vobus,
                                            size_t limit = 20);

}  // namespace testsupport

#endif
