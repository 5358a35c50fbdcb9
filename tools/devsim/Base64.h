// Base64 (RFC 4648, standard alphabet) for Basic credentials and event pictures.
#pragma once

#include <cstddef>
#include <string>

namespace devsim {

// lineLength > 0 breaks the text with CR LF after every lineLength characters
// (a multiple of 4 keeps every line a whole number of groups).
std::string Base64Encode(const std::string& bytes, std::size_t lineLength = 0);

// Strict decoding: false for characters outside the alphabet, a length that is
// not a multiple of 4 or misplaced padding.
bool Base64Decode(const std::string& text, std::string& out);

}  // namespace devsim
