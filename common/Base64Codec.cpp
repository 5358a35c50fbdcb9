#include "Base64Codec.h"

// Placeholder until the codec lands.
int CBase64Codec::Encode(const unsigned char*, int, char* out, int) { if (out) *out = 0; return 0; }
void CBase64Codec::EncodeToString(const unsigned char*, int, std::string& out) { out.clear(); }
int CBase64Codec::Decode(const char*, int, char* out, int) { if (out) *out = 0; return 0; }
void CBase64Codec::DecodeToString(const char*, int, std::string& out) { out.clear(); }
