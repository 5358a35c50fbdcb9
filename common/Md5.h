// MD5 message digest (RFC 1321) with hexadecimal text output.
#pragma once

#include <cstdint>

struct Md5Context {
    uint32_t state[4];        // chaining values A, B, C, D
    uint32_t count[2];        // number of input bits modulo 2^64, low word first
    unsigned char buffer[64]; // input bytes not yet transformed
};

// MD5 of length bytes at data as 32 hexadecimal characters and a NUL in out
// (which must hold 33 bytes); capitals when upper is set. A negative length
// counts as 0.
void Md5Hex(const char* data, int length, char* out, bool upper);

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const unsigned char* input, unsigned int length);
// Finishes the digest, writes its 32 hexadecimal characters and a NUL to out and
// wipes the context.
void Md5FinalHex(char* out, Md5Context& context, bool upper);
void Md5Transform(Md5Context& context, const unsigned char block[64]);
// Little-endian conversions; length counts bytes and is a multiple of 4.
void Md5EncodeWords(unsigned char* out, const uint32_t* in, unsigned int length);
void Md5DecodeWords(uint32_t* out, const unsigned char* in, unsigned int length);
