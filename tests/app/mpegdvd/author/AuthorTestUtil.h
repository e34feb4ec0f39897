// Helpers of the authoring tests: the fixture inputs, a scan of a file,
// and the records of a small disc.
#pragma once

#include "DvdAuthorParams.h"
#include "VobScanner.h"

#include <string>
#include <vector>

namespace authortest {

// A file of the authoring fixtures (fixtures/make_author_fixtures.sh).
std::string input(const std::string& name);

// Scans one file as the last of its set with the given chapters; false
// when it cannot be opened.
bool scanFile(qorv::VobScanner& scanner, const std::string& path, const std::vector<qorv::u32>& chapters,
              bool lastFile = true);

// The scan as text: "nav LBN SCR VOBUEND" per navigation pack, then
// "frames N" per title and "packs N".
std::string scanReport(const qorv::VobScanner& scanner);

// The disc of the main road: a menu of two buttons (title 1, title 2) over
// menu.m2v, title 1 from t1.m2v and t1.mp2 with chapters at pictures 0 and
// 75, title 2 from t2.m2v with MP2 and AC-3 and no chapters.
DvdAuthorParams twoTitleDisc(const std::string& workFolder, const std::string& dvdFolder);

// A VOB built pack by pack for the scanner and writer tests.
class VobBuilder {
public:
    // A navigation pack: pack header, 24-byte system header, PCI and DSI
    // packets (their contents zero).
    VobBuilder& nav();
    // A video pack whose payload holds picture start codes of the given
    // coding types (1 I, 2 P, 3 B; 'S' a sequence header of 25 fps and 4:3
    // first, 'G' a GOP header; a picture's type may be followed by a letter
    // giving its temporal reference, 'a' 0, 'b' 1, ...; 0 without), with a
    // PTS when pts >= 0.
    VobBuilder& video(const std::string& pictures, long long pts = -1);
    // An MPEG audio pack of stream number n.
    VobBuilder& mpegAudio(int n, long long pts = -1);
    // A private stream 1 pack with the sub-stream id.
    VobBuilder& private1(int substream, long long pts = -1);
    // A block that is not a pack.
    VobBuilder& garbage();
    // One VOBU of a GOP: a navigation pack, then one video pack per picture
    // of the coding types (the first with a sequence header when asked, a
    // GOP header and the PTS).
    VobBuilder& vobu(const std::string& types, long long pts, bool sequence = true);
    const std::vector<qorv::u8>& bytes() const { return bytes_; }
    int packs() const { return int(bytes_.size() / 2048); }
    bool save(const std::string& path) const;

private:
    qorv::u8* newPack();
    std::vector<qorv::u8> bytes_;
};

// Everything the log capture of the multiplexer tests holds, a line per
// message with its type first.
std::string logText();

}  // namespace authortest
