// Short texts copied out of the document's text without a call; used by the
// inline readers of XmlDocument.h.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace xml_detail
{
// The bytes of a text as an iterator of the library's own kind rather than
// a plain pointer: a string made from such a range copies a short text into
// its own buffer in a loop that stays inline, where a copy from a pointer
// with a length known only at run time costs two calls. Readers hand out
// many short texts (names and values).
struct ByteIterator
{
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* at = nullptr;

    reference operator*() const { return *at; }
    reference operator[](difference_type n) const { return at[n]; }
    ByteIterator& operator++()
    {
        ++at;
        return *this;
    }
    ByteIterator operator++(int) { return ByteIterator{at++}; }
    ByteIterator& operator--()
    {
        --at;
        return *this;
    }
    ByteIterator operator--(int) { return ByteIterator{at--}; }
    ByteIterator& operator+=(difference_type n)
    {
        at += n;
        return *this;
    }
    ByteIterator& operator-=(difference_type n)
    {
        at -= n;
        return *this;
    }
    ByteIterator operator+(difference_type n) const { return ByteIterator{at + n}; }
    ByteIterator operator-(difference_type n) const { return ByteIterator{at - n}; }
    difference_type operator-(const ByteIterator& other) const { return at - other.at; }
    bool operator==(const ByteIterator& other) const { return at == other.at; }
    bool operator!=(const ByteIterator& other) const { return at != other.at; }
    bool operator<(const ByteIterator& other) const { return at < other.at; }
    bool operator>(const ByteIterator& other) const { return at > other.at; }
    bool operator<=(const ByteIterator& other) const { return at <= other.at; }
    bool operator>=(const ByteIterator& other) const { return at >= other.at; }
};

// The n bytes at `text` as a string.
inline std::string CopyText(const char* text, size_t n)
{
    if (n < 16)  // what a string holds without allocating
        return std::string(ByteIterator{text}, ByteIterator{text + n});
    return std::string(text, n);
}
}  // namespace xml_detail
