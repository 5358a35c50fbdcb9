// Base64 codec: the standard alphabet with "+" and "/" and "=" padding, with an
// optional maximum line length (lines ended by CR LF) for the encoder.
#pragma once

#include <climits>
#include <string>

class CBase64Codec {
public:
    CBase64Codec() : maxLineLength(INT_MAX) {}
    ~CBase64Codec() {}

    // Characters per output line, pad characters included; 0 or less means no line breaks.
    void SetMaxLineLength(int length) { maxLineLength = length; }

    // Writes the Base64 text of data and a NUL to out; returns the characters written
    // before the NUL (CR LF pairs included). outSize is the capacity of out, NUL included:
    // size it as 4 x ceil(length / 3) + 2 per line break + 1. A smaller buffer receives
    // the text cut to fit, never more than outSize bytes; outSize 0 or less writes nothing.
    int Encode(const unsigned char* data, int length, char* out, int outSize) const;
    // out is cleared, then receives the Base64 text.
    void EncodeToString(const unsigned char* data, int length, std::string& out) const;
    // Decodes text up to the first "=" (bytes outside the alphabet are skipped) into out,
    // NUL-terminated; returns the number of bytes decoded. outSize bounds the writes as
    // for Encode: 3 bytes per 4 alphabet characters (2 or 1 for a final group of 3 or 2)
    // plus the NUL always fit.
    int Decode(const char* text, int length, char* out, int outSize) const;
    // out receives exactly the decoded bytes; a length of 0 or less gives an empty out.
    void DecodeToString(const char* text, int length, std::string& out) const;

    // Characters that Encode produces for length bytes (CR LF pairs included, NUL not).
    long long EncodedLength(int length) const;

private:
    int maxLineLength;
};

// The four conversions on a temporary default codec (so never with line breaks).
int Base64EncodeBuf(const unsigned char* data, int length, char* out, int outSize);
void Base64EncodeStr(const unsigned char* data, int length, std::string& out);
int Base64DecodeBuf(const char* text, int length, char* out, int outSize);
void Base64DecodeStr(const char* text, int length, std::string& out);
