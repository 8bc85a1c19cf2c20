// Little-endian values in byte buffers: the one way every reader and writer of the data
// set, the configuration, saved games, demos and the toolkit turns 16-, 24- and 32-bit
// values into bytes and back. Plain byte access, so it neither depends on the host's byte
// order nor on the alignment of the buffer.
#pragma once
#include <cstdint>
#include <vector>

inline uint16_t LE_Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t LE_ReadS16(const uint8_t* p)
{
    return static_cast<int16_t>(LE_Read16(p));
}
inline uint32_t LE_Read24(const uint8_t* p)
{
    return LE_Read16(p) | static_cast<uint32_t>(p[2]) << 16;
}
inline uint32_t LE_Read32(const uint8_t* p)
{
    return LE_Read16(p) | static_cast<uint32_t>(LE_Read16(p + 2)) << 16;
}
inline int32_t LE_ReadS32(const uint8_t* p)
{
    return static_cast<int32_t>(LE_Read32(p));
}

inline void LE_Write16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void LE_Write24(uint8_t* p, uint32_t v)
{
    LE_Write16(p, v);
    p[2] = static_cast<uint8_t>(v >> 16);
}
inline void LE_Write32(uint8_t* p, uint32_t v)
{
    LE_Write16(p, v);
    LE_Write16(p + 2, v >> 16);
}

// Appending forms, for files built up in a growing buffer.
inline void LE_Append16(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 2);
    LE_Write16(b.data() + b.size() - 2, v);
}
inline void LE_Append24(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 3);
    LE_Write24(b.data() + b.size() - 3, v);
}
inline void LE_Append32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    LE_Write32(b.data() + b.size() - 4, v);
}
