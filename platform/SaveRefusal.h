// Why the calling thread's last save was refused, where the error code alone
// does not tell it (a link, a file or a FIFO of another user, a folder link):
// the code stays the answer, the text names what stood in the way.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace kalvor {

// Empty when the last save failed for the system's reason only, or did not fail.
inline std::string& SaveRefusalReason()
{
    static thread_local std::string reason;
    return reason;
}

inline int RefuseSave(int error, std::string reason)
{
    SaveRefusalReason() = std::move(reason);
    return error;
}

// The system's text for error, followed by what stood in the way when the
// last save of this thread named it: "Operation not permitted (the link
// /s/doc.xml belongs to another user)".
inline std::string SaveFailureText(int error)
{
    const std::string& reason = SaveRefusalReason();
    return reason.empty() ? std::string(std::strerror(error)) : std::string(std::strerror(error)) + " (" + reason + ")";
}

}  // namespace kalvor
