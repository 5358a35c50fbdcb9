// Basic and Digest Authorization lines.
//
// Every text here is a growing string, so user names, passwords and interface
// paths of any length compose whole.
#include "ZQR_KalvorDlg.h"

#include <cstring>

#include "DeviceCredential.h"
#include "platform/Log.h"
#include "common/Md5.h"

namespace {

const char kDigestRealm[] = "Kalvor";
const char kDigestNc[] = "00000001";
const char kDigestQop[] = "auth";
// The device is not asked for a challenge: one value, built in once, serves as
// both nonce and cnonce of every Digest line.
const char kDigestNonce[] = "6d1f0c85a3b94e27c0d8f5a19e3b7c42";
static_assert(sizeof(kDigestNonce) == 33, "the nonce is 32 hexadecimal digits");

// What the password trace line shows in place of the password.
const char kPasswordMask[] = "********";

std::string Md5HexOf(const std::string& text)
{
    char hex[33] = {};
    Md5Hex(text.data(), static_cast<int>(text.size()), hex, false);
    return std::string(hex, 32);
}

// Appends name + value in double quotes: ,realm="Kalvor"
void AppendQuoted(std::string& line, const char* name, const std::string& value)
{
    line += name;
    line += '"';
    line += value;
    line += '"';
}

}  // namespace

int CZQR_KalvorDlg::Base64EncodeText(const char* text, std::string& out)
{
    const size_t length = text ? strlen(text) : 0;
    base64Codec.EncodeToString(reinterpret_cast<const unsigned char*>(text ? text : ""),
                               static_cast<int>(length), out);
    return static_cast<int>(out.size());
}

CString CZQR_KalvorDlg::GetBasicAuthHeader(CString user, CString password)
{
    std::string joined = user.GetString();
    joined += ':';
    joined += password.GetString();

    std::string encoded;
    Base64EncodeText(joined.c_str(), encoded);
    return CString("Authorization: Basic " + encoded);
}

void CZQR_KalvorDlg::GetCnonce(char* out)
{
    if (out) memcpy(out, kDigestNonce, sizeof(kDigestNonce) - 1);
}

CString CZQR_KalvorDlg::GetDigestAuthHeader(CString user)
{
    const std::string realm = kDigestRealm, nc = kDigestNc, qop = kDigestQop;
    char nonceArea[64] = {};
    GetCnonce(nonceArea);
    const std::string nonce = nonceArea, cnonce = nonceArea;
    const std::string uri = currentInterface.GetString();

    char response[33] = {};
    HttpDigest(realm, nonce, qop, cnonce, nc, uri, response);

    std::string line;
    line.reserve(200 + user.GetLength() + uri.size());
    AppendQuoted(line, "Authorization: Digest username = ", user.GetString());
    AppendQuoted(line, ",realm=", realm);
    AppendQuoted(line, ",nonce=", nonce);
    AppendQuoted(line, ",uri=", uri);
    AppendQuoted(line, ",algorithm=", "MD5");
    AppendQuoted(line, ",cnonce=", cnonce);
    line += ",nc=";
    line += nc;
    AppendQuoted(line, ",qop=", qop);
    AppendQuoted(line, ",response=", response);
    return CString(std::move(line));
}

void CZQR_KalvorDlg::HttpDigest(const std::string& realm, const std::string& nonce, const std::string& qop,
                                const std::string& cnonce, const std::string& nc, const std::string& uri,
                                char* response)
{
    const CString user = view.GetText(IDC_EDIT_USER);
    const CString password = view.GetText(IDC_EDIT_PASSWORD);

    const std::string secret = DeviceCredential(password.GetString());
    const std::string ha1 = Md5HexOf(std::string(user.GetString()) + ':' + realm + ':' + secret);
    const std::string ha2 = Md5HexOf("GET:" + uri);
    const std::string digest =
        Md5HexOf(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ':' + qop + ':' + ha2);
    if (response) memcpy(response, digest.c_str(), digest.size() + 1);

    // Trace of the computation. The password is a secret, and so is every
    // hash over it: with the fixed nonces the response alone lets anyone try
    // passwords offline. The log gets a mask for each.
    static const char kMethod[] = "CZQR_KalvorDlg::HttpDigest";
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, username:%s.", __FILE__, kMethod, __LINE__, user.GetString());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, password:%s.", __FILE__, kMethod, __LINE__, kPasswordMask);
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, nonce:%s.", __FILE__, kMethod, __LINE__, nonce.c_str());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, realm:%s.", __FILE__, kMethod, __LINE__, realm.c_str());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, uri:%s.", __FILE__, kMethod, __LINE__, uri.c_str());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, response:%s.", __FILE__, kMethod, __LINE__, kPasswordMask);
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, cnonce:%s.", __FILE__, kMethod, __LINE__, cnonce.c_str());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, nc:%s.", __FILE__, kMethod, __LINE__, nc.c_str());
    KALVOR_LOG(kalvor::LOG_TRACE, "%s,%s:%d, qop:%s.", __FILE__, kMethod, __LINE__, qop.c_str());
}
