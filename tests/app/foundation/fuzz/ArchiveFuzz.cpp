// Damage target: settings files (the XML archive) loaded into a settings
// record the way the program loads its settings. Seeds are saved here by
// the same record.
#include "SettingsItem.h"
#include "support/GuardedBuffer.h"
#include "support/fuzz/FuzzTarget.h"

#include "nArchive.h"

namespace {

void MakeSettingsSeeds(mvxfuzz::SeedList& seeds)
{
    const mvxfuzz::ScratchFile file("seed.xml");
    FuzzSettingsItem item;
    item.Fill();
    nArchive* archive = CreateArchive();
    archive->SetStoring(1);
    archive->SerializeItem("Settings", &item);
    int count = 2;
    if (iArchive* nested = archive->OpenCollection("nested", count)) {
        nested->WriteString("Text_0", "a");
        nested->WriteString("Text_1", "b");
        nested->Release();
    }
    if (archive->Save(file.path()))
        seeds.push_back(mvxtest::readWholeFile(file.path()));
    archive->Release();
}

}  // namespace

MVX_FUZZ_SEEDS(MakeSettingsSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("settings.xml");
    if (!file.write(data, size))
        return 0;
    nArchive* archive = CreateArchive();
    if (archive->Load(file.path())) {
        FuzzSettingsItem item;
        archive->SerializeItem("Settings", &item);
        item.Serialize(archive);
    }
    archive->Release();
    return 0;
}
