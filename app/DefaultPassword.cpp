#include "DefaultPassword.h"

#include <string>

#include "ConnectionSettings.h"
#include "common/Base64Codec.h"
#include "common/IniFile.h"
#include "platform/TextEncoding.h"

CString DefaultDevicePassword() {
    // The program's own settings file (beside the executable, or in the current
    // folder when one of that name is there): the per-user file falls back to it.
    const std::wstring password =
        GetModuleIniFile().GetString(kPasswordSetting.key, kPasswordSetting.programDefault, kConfigSection);
    return CString(kalvor::WideToAnsiText(password));
}

CString DefaultPasswordBase64() {
    const CString password = DefaultDevicePassword();
    std::string base64;
    if (!password.IsEmpty())
        Base64EncodeStr(reinterpret_cast<const unsigned char*>(password.GetString()), password.GetLength(), base64);
    return CString(std::move(base64));
}
