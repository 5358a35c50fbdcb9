/*
 * Hashes the password with MD5 into the device's 32-digit hexadecimal credential.
 */
#include "DeviceCredential.h"

#include "common/Md5.h"

std::string DeviceCredential(const std::string& password)
{
    char hex[33] = {};
    Md5Hex(password.data(), static_cast<int>(password.size()), hex, true);
    return std::string(hex, 32);
}
