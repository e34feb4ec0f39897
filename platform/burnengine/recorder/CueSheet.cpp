/*
 * Scans a cue sheet line by line and collects the names on its FILE lines in their order, ignoring
 * other lines. FileLineName extracts a name, and ReadCueSheetFiles puts the sheet's folder before
 * it unless it is absolute. Whether the named files exist is left to the caller.
 */
#include "CueSheet.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

// Keeps the trailing separator so a name can be appended directly; empty for a bare file name.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file name of a FILE line: quoted (blanks allowed) or the next word.
bool FileLineName(const char* line, std::string* name)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    if (strncasecmp(line, "FILE", 4) != 0 || (line[4] != ' ' && line[4] != '\t'))
        return false;
    line += 4;
    while (*line == ' ' || *line == '\t')
        ++line;
    const char* end;
    if (*line == '"') {
        ++line;
        end = strchr(line, '"');
        if (!end)
            return false;
    } else {
        // Stopping at white space also keeps the line end out of the name.
        end = line;
        while (*end && !isspace(static_cast<unsigned char>(*end)))
            ++end;
    }
    name->assign(line, end);
    return !name->empty();
}

bool IsAbsolute(const std::string& name)
{
    return (name.size() > 1 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

}  // namespace

bool ReadCueSheetFiles(const std::string& cuePath, std::vector<std::string>* files)
{
    files->clear();
    FILE* cue = fopen(cuePath.c_str(), "rb");
    if (!cue)
        return false;
    char line[1024];
    std::string name;
    while (fgets(line, sizeof line, cue))
        if (FileLineName(line, &name))
            files->push_back(IsAbsolute(name) ? name : FolderOf(cuePath) + name);
    fclose(cue);
    return !files->empty();
}
