#include "CatalogueRequestFiles.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FolderSearch.h"

RequestFileName ParseRequestFileName(const CString& name) {
    RequestFileName result;
    const int ampersand = name.Find('&');
    const int underscore = name.Find('_');
    if (ampersand == 0 || underscore == 0)
        return result;   // a name that begins with "&" or "_" names no interface
    if (ampersand < 0 && underscore < 0) {
        result.interfaceName = name;
    } else if (ampersand < 0) {
        result.interfaceName = name.Left(underscore);
        result.appendChannel = 1;
    } else if (underscore < 0) {
        result.interfaceName = name.Left(ampersand);
        result.correspondingInterface = name.Mid(ampersand + 1);
    } else {
        result.interfaceName = name.Left(ampersand);
        if (underscore > ampersand)
            result.correspondingInterface = name.Mid(ampersand + 1, underscore - ampersand - 1);
        result.appendChannel = 1;
    }
    return result;
}

CString ReadRequestFileBody(const CString& path) {
    if (!kalvor::IsRegularFile(path.str()))
        return CString();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.GetString(), "rb"), &std::fclose);
    if (!file)
        return CString();
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return CString();
    const long size = std::ftell(file.get());
    // A CString holds at most INT_MAX bytes; a file that does not fit gives no body.
    if (size <= 0 || size >= INT_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return CString();
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file.get()));
    // The body is the text up to the first zero byte.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return CString(std::move(bytes));
}
