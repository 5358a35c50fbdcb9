// The device knows a password only as its stored credential: the 32
// upper-case hexadecimal digits of the password's MD5. Digest authorization
// uses that credential where it would use the password.
#pragma once

#include <string>

std::string DeviceCredential(const std::string& password);
