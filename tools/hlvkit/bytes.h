// Byte buffers for the file writers and readers of the toolkit; their little-endian values
// are the game's own (le_bytes.h), so the toolkit and the game cannot disagree on a field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "le_bytes.h"

namespace hlv {

using Bytes = std::vector<uint8_t>;

inline void Put8(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
}
inline void Put16(Bytes& b, uint32_t v)
{
    LE_Append16(b, v);
}
inline void Put24(Bytes& b, uint32_t v)
{
    LE_Append24(b, v);
}
inline void Put32(Bytes& b, uint32_t v)
{
    LE_Append32(b, v);
}
inline void Set16(Bytes& b, size_t at, uint32_t v)
{
    LE_Write16(b.data() + at, v);
}
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    LE_Write32(b.data() + at, v);
}
inline uint32_t Get16(const uint8_t* p)
{
    return LE_Read16(p);
}
inline uint32_t Get24(const uint8_t* p)
{
    return LE_Read24(p);
}
inline uint32_t Get32(const uint8_t* p)
{
    return LE_Read32(p);
}

// Whole-file helpers. WriteFileAtomic writes to a temporary name and renames it into place.
bool ReadWholeFile(const std::string& path, Bytes* out);
bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error);

}  // namespace hlv
