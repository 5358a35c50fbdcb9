/*
 * Builds a recorder file path as a std::string: the folder part comes from RecorderFilePath or
 * RecorderFilePathIn and the file part from FilePart. It is then copied into a zeroed caller
 * buffer only when the whole path fits.
 */
#include "RecorderPaths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string FilePart(bool dataFile, int fileNumber)
{
    if (!dataFile) return "/reclog.bin";
    char name[24];
    std::snprintf(name, sizeof name, "/%08d.dat", fileNumber);
    return name;
}

bool CopyWhole(const std::string& path, char* buffer, int size)
{
    // One byte must be left for the terminator, which the earlier memset already wrote. Base
    // "rec", disk 3 and data file 42 give "rec/03/00000042.dat", which is 19 characters, so size
    // must be at least 20.
    if (path.size() >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, path.data(), path.size());
    return true;
}

}  // namespace

bool RecorderFilePath(char* buffer, int size, int disk, const char* baseFolder, bool dataFile, int fileNumber)
{
    if (!buffer || size <= 0) return false;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::string path;
    if (baseFolder) {
        char number[16];
        std::snprintf(number, sizeof number, "/%02d", disk);
        path = std::string(baseFolder) + number;
    } else {
        if (disk < 0 || disk > 25) return false;
        path = {static_cast<char>('A' + disk), ':'};
    }
    return CopyWhole(path + FilePart(dataFile, fileNumber), buffer, size);
}

bool RecorderFilePathIn(char* buffer, int size, int /*disk*/, bool dataFile, int fileNumber, const char* folder)
{
    if (!buffer || size <= 0) return false;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!folder) return false;
    return CopyWhole(folder + FilePart(dataFile, fileNumber), buffer, size);
}
