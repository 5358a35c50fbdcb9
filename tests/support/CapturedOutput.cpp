/*
 * Redirects one descriptor into an unlinked file of the scratch home while the object lives, then
 * hands back what was written. The constructor keeps a duplicate of the descriptor and points the
 * descriptor at the file. Restore, run by Text or the destructor, flushes and puts the duplicate
 * back. Text then reads the file from its start.
 */
#include "CapturedOutput.h"

#include "ScratchHome.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace kalvor_test {

namespace {
// What stdio or the streams still buffer goes where it was written for.
void FlushBuffered()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}
}  // namespace

CapturedOutput::CapturedOutput(int descriptor) : descriptor_(descriptor)
{
    std::string path = ScratchHomeFolder() + "/tmp/captured-XXXXXX";
    file_ = mkostemp(&path[0], O_CLOEXEC);
    if (file_ < 0) return;
    unlink(path.c_str());  // read through the descriptor; nothing stays behind
    FlushBuffered();
    // On failure here saved_ stays -1, so Restore does nothing and Text reads an empty file.
    saved_ = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || dup2(file_, descriptor_) < 0) {
        if (saved_ >= 0) close(saved_);
        saved_ = -1;
    }
}

CapturedOutput::~CapturedOutput()
{
    Restore();
    if (file_ >= 0) close(file_);
}

void CapturedOutput::Restore()
{
    if (saved_ < 0) return;
    FlushBuffered();
    dup2(saved_, descriptor_);
    close(saved_);
    saved_ = -1;
}

std::string CapturedOutput::Text()
{
    Restore();
    std::string text;
    if (file_ < 0) return text;
    char block[4096];
    off_t at = 0;
    ssize_t n;
    // Reads with pread from offset 0 because the file's shared offset already stands after the
    // captured writes, where a plain read would find nothing.
    while ((n = pread(file_, block, sizeof block, at)) > 0) {
        text.append(block, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

}  // namespace kalvor_test
