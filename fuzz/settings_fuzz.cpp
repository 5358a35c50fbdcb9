// libFuzzer target: settings files of any content, read as the program reads
// them. The input is cut into up to three files (the settings file, its local
// override and the fallback defaults) at the first two "\n%%\n" marks; every
// section, every key of it and every value is read, narrow and wide, into full
// and into small buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "common/IniFile.h"
#include "platform/PrivateProfile.h"

using kalvor_fuzz::Check;

namespace
{
// NUL-separated names as the list reads give them.
std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size();)
    {
        const size_t end = list.find('\0', at);
        if (end == at || end == std::string::npos)
            break;
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// The list or value reads of the platform reader into a buffer of size characters.
void ReadInto(const char* section, const char* key, unsigned size, const std::string& file)
{
    std::vector<char> out(size + 1, '\x7f');
    const unsigned n = GetPrivateProfileStringA(section, key, "def", out.data(), size, file.c_str());
    Check(size == 0 ? n == 0 : n < size);
    Check(out[size] == '\x7f');   // nothing written past the buffer
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kalvor_fuzz::MakeScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = kalvor_fuzz::SplitAtMarks(input, 3);
    const std::string primary = kalvor_fuzz::ScratchFile("s.ini");
    const std::string local = kalvor_fuzz::ScratchFile("s.local.ini");
    const std::string fallback = kalvor_fuzz::ScratchFile("f.ini");
    kalvor_fuzz::WriteScratchFile(primary, parts[0].data(), parts[0].size());
    kalvor_fuzz::WriteScratchFile(local, parts[1].data(), parts[1].size());
    kalvor_fuzz::WriteScratchFile(fallback, parts[2].data(), parts[2].size());

    const CIniFile ini(Wide(primary), false, Wide(fallback));
    Check(ini.GetLocalPath() == Wide(local));
    int reads = 0;
    for (const std::string& section : Names(ini.GetString("", "", "")))
    {
        for (const std::string& key : Names(ini.GetString("", "", section)))
        {
            if (++reads > 50)
                break;
            const std::string value = ini.GetString(key, "def", section);
            Check(value.size() < CIniFile::kReadBufferSize);
            ini.GetString(Wide(key), L"def", Wide(section));
            ReadInto(section.c_str(), key.c_str(), 1 + data[0] % 6, primary);
        }
        ReadInto(section.c_str(), nullptr, 1 + data[0] % 6, primary);
    }
    ReadInto(nullptr, nullptr, 1 + data[0] % 6, primary);
    ReadInto(nullptr, nullptr, 0, primary);
    return 0;
}
