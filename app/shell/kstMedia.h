// kstMedia: one entry of the player's playlist: the media file it stands
// for. Shown in the playlist by its file name; activated, it plays.
#pragma once

#include "iDisplayItem.h"
#include "nFilePath.h"

class kstMedia : public iDisplayItem {
public:
    kstMedia();
    ~kstMedia() override;

    void SetPath(const char* path);
    const nFilePath& GetPath() const { return m_Path; }

    const char* GetText(int column) override;
    // A double click (or Enter) on the entry plays its file in the player.
    void Edit(int column) override;
    void Serialize(iArchive* archive) override;

private:
    nFilePath m_Path;
};
