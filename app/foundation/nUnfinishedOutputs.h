// The outputs that jobs are writing, listed in a journal file from before a
// job writes into one until the job has settled it (a result, or removed by
// the job's own clean-up). A run killed on its way leaves its entries
// behind, and the next start removes what they name: a file cut short or a
// VIDEO_TS folder half authored never passes for a result.
//
//   nUnfinishedOutputs::Recover(journal);  // at start-up: what was left goes
//   nUnfinishedOutputs::Begin(path);       // before the job writes it
//   nUnfinishedOutputs::End(path);         // once the job has settled it
//
// Without a journal (a program that never called Recover) the list is kept
// in memory only.
#pragma once

#include <string>
#include <vector>

class nUnfinishedOutputs {
public:
    // Removes every output the journal lists (a file, or a folder with the
    // files directly in it), then starts this run's list in it, empty; the
    // paths removed.
    static std::vector<std::string> Recover(const std::string& journal);
    // A job is about to write the file or folder (listed once, however
    // often it is begun).
    static void Begin(const std::string& output);
    static void End(const std::string& output);
    // What is listed now.
    static std::vector<std::string> Listed();
};
