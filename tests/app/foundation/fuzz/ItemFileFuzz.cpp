// Damage target: item files (profiles, projects, playlists) loaded under
// their version tag the way the program opens them. Seeds are item files
// saved here under each tag.
#include "SettingsItem.h"
#include "support/GuardedBuffer.h"
#include "support/fuzz/FuzzTarget.h"

#include "ArchiveItemFile.h"
#include "afx.h"

namespace {

const char* const kTags[] = {ITEMFILE_PROFILE_TAG, ITEMFILE_CONVERT_TAG, ITEMFILE_TIMELINE_TAG, ITEMFILE_PLAYLIST_TAG};

void MakeItemSeeds(mvxfuzz::SeedList& seeds)
{
    const mvxfuzz::ScratchFile file("seed.pro.qzpf");
    for (const char* tag : kTags) {
        FuzzSettingsItem item;
        item.Fill();
        if (ArchiveItemPath(&item, false, file.path(), tag))
            seeds.push_back(mvxtest::readWholeFile(file.path()));
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeItemSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("item.pro.qzpf");
    if (!file.write(data, size))
        return 0;
    for (const char* tag : kTags) {
        FuzzSettingsItem item;
        try {
            ArchiveItemPath(&item, true, file.path(), tag);
        } catch (CArchiveException* e) {
            // Not a file of this kind: told to the user, nothing loaded.
            e->Delete();
        }
    }
    return 0;
}
