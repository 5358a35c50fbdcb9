// The common case of Base64 decoding, shared by the decoders: runs of whole
// blocks of sixteen alphabet characters, sixteen characters a step where the
// processor has the instructions for it.
#pragma once

#include <cstddef>

// Decodes blocks of sixteen characters of the standard alphabet (no "=", no
// line break, nothing outside the alphabet) from the start of text into out,
// twelve bytes each, while sixteen characters and twelve bytes of room are
// left; stops before the first block holding anything else. Returns the
// number of characters used (the bytes written are three quarters of it):
// always 0 where the processor lacks the instructions, so callers keep their
// own plain path for everything.
size_t DecodeBase64Blocks(const unsigned char* text, size_t length, unsigned char* out, size_t room);

// false makes DecodeBase64Blocks use nothing wider than the plain path (so the
// tests reach that path on every processor).
void SetBase64VectorDecodingForTesting(bool enabled);
