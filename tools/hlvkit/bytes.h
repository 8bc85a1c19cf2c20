// Little-endian byte buffers for the file writers and readers of the toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hlv {

using Bytes = std::vector<uint8_t>;

inline void Put8(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
}
inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put24(Bytes& b, uint32_t v)
{
    Put16(b, v);
    b.push_back(uint8_t(v >> 16));
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v);
    Put16(b, v >> 16);
}
inline void Set16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    Set16(b, at, v);
    Set16(b, at + 2, v >> 16);
}
inline uint32_t Get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t Get24(const uint8_t* p)
{
    return Get16(p) | uint32_t(p[2]) << 16;
}
inline uint32_t Get32(const uint8_t* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

// Whole-file helpers. WriteFileAtomic writes to a temporary name and renames it into place.
bool ReadWholeFile(const std::string& path, Bytes* out);
bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error);

}  // namespace hlv
