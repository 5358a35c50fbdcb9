// Reading a document from a file and writing it back, as raw bytes.
#include "XmlDocument.h"
#include "XmlScanner.h"
#include "XmlText.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace xml_detail;

namespace
{
// The largest text the document can hold (offsets are ints).
const long long kMaxTextSize = INT_MAX - 1;

bool Fail(std::string* result, int error)
{
    if (result != nullptr)
        *result = std::strerror(error);
    return false;
}

void SizeText(std::string* result, size_t size)
{
    if (result != nullptr)
        *result = FormatText("%s%d bytes", "", static_cast<int>(size));
}

// Documents are saved as the user's other files are: a new file under the
// umask, an existing one keeping its owner, group and mode; devices and FIFOs
// are written where they are, and so is a writable file in a closed folder.
kalvor::FileReplacementRules DocumentRules()
{
    kalvor::FileReplacementRules rules;
    rules.writeSpecialFilesInPlace = true;
    rules.writeInPlaceWhenFolderIsClosed = true;
    return rules;
}
}  // namespace

bool xml_detail::ReadTextFile(const char* path, std::string& text, std::string* result)
{
    if (path == nullptr)
        return Fail(result, EINVAL);
    // Non-blocking, so that a FIFO without writer cannot hang the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(result, errno);
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (info.st_size > kMaxTextSize)
        error = EFBIG;
    std::string read;
    // A file larger than the memory left is a failure like any other: the
    // document stays as it was.
    if (error == 0)
    {
        try
        {
            // The size is only a hint: files of /proc report 0, others grow.
            read.resize(static_cast<size_t>(info.st_size) + 1);
            size_t have = 0;
            for (;;)
            {
                if (have == read.size())
                {
                    if (static_cast<long long>(have) > kMaxTextSize)
                    {
                        error = EFBIG;
                        break;
                    }
                    read.resize(have + have / 2 + 4096);
                }
                const ssize_t n = ::read(fd, &read[have], read.size() - have);
                if (n < 0)
                {
                    if (errno == EINTR)
                        continue;
                    error = errno;
                    break;
                }
                if (n == 0)
                    break;
                have += static_cast<size_t>(n);
            }
            if (error == 0 && static_cast<long long>(have) > kMaxTextSize)
                error = EFBIG;
            read.resize(have);
        }
        catch (const std::bad_alloc&)
        {
            std::string().swap(read);
            error = ENOMEM;
        }
    }
    ::close(fd);
    if (error != 0)
        return Fail(result, error);
    text.swap(read);
    SizeText(result, text.size());
    return true;
}

bool xml_detail::WriteTextFile(const char* path, const std::string& text, std::string* result)
{
    if (path == nullptr || path[0] == '\0')
        return Fail(result, path == nullptr ? EINVAL : ENOENT);
    if (const int error = kalvor::ReplaceFileContent(path, text, DocumentRules()))
    {
        if (result != nullptr)
            *result = kalvor::SaveFailureText(error);
        return false;
    }
    SizeText(result, text.size());
    return true;
}

bool CXmlDocument::LoadFromFile(const char* path)
{
    std::string text;
    if (!ReadTextFile(path, text, &resultText))
        return false;
    docText.swap(text);
    return ParseDocument();
}

bool CXmlDocument::SaveToFile(const char* path)
{
    return WriteTextFile(path, docText, &resultText);
}
