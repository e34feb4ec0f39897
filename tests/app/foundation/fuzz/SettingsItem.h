// A settings record of the shapes the program's items store: texts, plain
// values, a record, paths and an array of items in a collection. The
// archive targets load damaged files into it, and save it to make seeds.
#pragma once

#include "iArchive.h"
#include "nArray.h"
#include "nFilePath.h"

#include <windows.h>

struct FuzzSettingsEntry : iArchiveItem {
    void Serialize(iArchive* archive) override
    {
        SerializeString(archive, "name", name);
        SerializeBinary(archive, "size", size);
        path.Serialize(archive);
    }
    CString name;
    long long size = 0;
    nFilePath path;
};

struct FuzzSettingsItem : iArchiveItem {
    void Serialize(iArchive* archive) override
    {
        SerializeString(archive, "title", title);
        SerializeBinary(archive, "bitrate", bitrate);
        SerializeBinary(archive, "rate", rate);
        SerializeBinary(archive, "window", window);
        SerializeBinary(archive, "checked", checked);
        archive->SerializeItem("output", &output);
        SerializeArray(archive, "entries", entries);
        int count = 0;
        if (iArchive* nested = archive->OpenCollection("nested", count)) {
            CString text;
            for (int i = 0; i < count && i < 64; ++i)
                SerializeString(nested, ArchiveIndexName("Text_", i), text);
            nested->Release();
        }
    }
    // A record with every kind filled, for seeds.
    void Fill()
    {
        title = "Urlaub 2004 \xE4\xF6\xFC";
        bitrate = 6000;
        rate = 25.0;
        window = RECT{10, 20, 640, 480};
        checked = true;
        output = nFilePath("C:\\Videos\\out.mpg");
        entries.SetSize(3);
        for (int i = 0; i < 3; ++i) {
            entries[i].name.Format("clip %d", i);
            entries[i].size = 1000000LL * (i + 1);
            entries[i].path = nFilePath("D:\\clips\\a.m2v");
        }
    }
    CString title;
    int bitrate = 0;
    double rate = 0;
    RECT window = {0, 0, 0, 0};
    bool checked = false;
    nFilePath output;
    nArray<FuzzSettingsEntry, const FuzzSettingsEntry&> entries;
};
