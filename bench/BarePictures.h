// The least a receiver must do with an event's pictures, for the benchmarks to
// compare with: find the CDATA of every element whose name ends in
// "Base64Data", decode it, write it to a file of its own.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "Base64Codec.h"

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
        const int count = Base64DecodeBuf(text.data() + at, size, picture.get(), size + 1);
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

}  // namespace bench
