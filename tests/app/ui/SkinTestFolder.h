// A scratch folder of hand-made skin files for one test, removed with the
// object: texts, flat or hand-painted BMP pictures, subfolders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class KitImage;

class SkinTestFolder {
public:
    SkinTestFolder();
    ~SkinTestFolder();
    SkinTestFolder(const SkinTestFolder&) = delete;
    SkinTestFolder& operator=(const SkinTestFolder&) = delete;

    // The folder, with no trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
    void MakeFolder(const std::string& name) const;
    void WriteText(const std::string& name, const std::string& text) const;
    // A picture of one colour (24 bits), or of one level (8-bit gray).
    void WriteFlat(const std::string& name, int width, int height, COLORREF color) const;
    void WriteGray(const std::string& name, int width, int height, BYTE level) const;
    void WriteImage(const std::string& name, const KitImage& image) const;
    std::vector<BYTE> ReadBytes(const std::string& name) const;

    // The tests' skin of the build (flat colours), as a Windows path.
    static std::string BuildSkinsFolder();

private:
    std::string m_path;
};
