// MD5 (RFC 1321) for the simulator's Digest check. The simulator keeps its own
// copy on purpose: it checks the client's digests independently of the
// client's code.
#pragma once

#include <string>

namespace devsim {

// 32 hexadecimal digits of MD5(bytes), in upper or lower case.
std::string Md5Hex(const std::string& bytes, bool upperCase = false);

}  // namespace devsim
