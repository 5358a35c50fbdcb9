// Base64 codec (standard alphabet, '=' padding) with an optional maximum line length.
#pragma once

#include <climits>
#include <string>

class CBase64Codec {
public:
    CBase64Codec() = default;
    ~CBase64Codec() = default;

    void SetMaxLineLength(int length) { maxLineLength = length; }

    int Encode(const unsigned char* data, int length, char* out, int outSize);
    void EncodeToString(const unsigned char* data, int length, std::string& out);
    int Decode(const char* text, int length, char* out, int outSize);
    void DecodeToString(const char* text, int length, std::string& out);

private:
    int maxLineLength = INT_MAX;
};

int Base64EncodeBuf(const unsigned char* data, int length, char* out, int outSize);
void Base64EncodeStr(const unsigned char* data, int length, std::string& out);
int Base64DecodeBuf(const char* text, int length, char* out, int outSize);
void Base64DecodeStr(const char* text, int length, std::string& out);
