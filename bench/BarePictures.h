// The least a receiver must do with an event's pictures, for the benchmarks to
// compare with: find the CDATA of every element whose name ends in
// "Base64Data", decode it with OpenSSL's block decoder (the fastest decoder a
// bare receiver would pick off the shelf), write it to a file of its own.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace bench {

// Returns the number of pictures written; files are named <folder>/<n>.jpg
// with n counting on from saved.
inline int SaveBarePictures(const char* xml, size_t length, const std::string& folder, unsigned long& saved)
{
    const std::string_view text(xml, length);
    const std::string_view open = "Base64Data type=\"string\"><![CDATA[";
    int written = 0;
    for (size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
        at += open.size();
        const size_t end = text.find("]]>", at);
        if (end == std::string_view::npos) break;
        const int size = static_cast<int>(end - at);
        std::unique_ptr<char[]> picture(new char[end - at + 1]);
        const unsigned char* from = reinterpret_cast<const unsigned char*>(text.data() + at);
        int count = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(picture.get()), from, size);
        if (count < 0) break;
        count -= size > 0 && from[size - 1] == '=' ? (size > 1 && from[size - 2] == '=' ? 2 : 1) : 0;
        const std::string path = folder + "/" + std::to_string(++saved) + ".jpg";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(picture.get(), 1, static_cast<size_t>(count), file);
            std::fclose(file);
            ++written;
        }
        at = end;
    }
    return written;
}

// True when every file of folder holds exactly bytes; count says how many there are.
inline bool FolderHoldsOnly(const std::string& folder, const std::string& bytes, int& count)
{
    count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool same = true;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream file(folder + "/" + entry->d_name, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        same = same && held == bytes;
        ++count;
    }
    closedir(dir);
    return same;
}

}  // namespace bench
