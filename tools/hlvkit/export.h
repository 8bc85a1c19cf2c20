// Pictures as PNG and sounds as WAV, for hlvkit extract and for people looking at content.
#pragma once
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

// RGBA of a picture through the game palette; pixels outside the opaque mask are transparent.
std::vector<uint8_t> ImageRgba(const Image& image);
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error);
// An 8-bit indexed PNG in the game palette, so every index reads back as it was (the palette
// holds some colours twice). Transparent pixels take an index the opaque ones do not use,
// marked transparent; a picture that uses all 256 indices and transparency is written as RGBA.
bool WriteImagePng(const std::string& path, const Image& image, std::string* error);
// 8-bit unsigned mono samples at `rate` as a RIFF/WAVE file (for listening and measuring).
bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate,
              std::string* error = nullptr);

// The whole data set as the source tree that `hlvkit build` reads back (import.h), byte for
// byte. Pieces that cannot be written are listed in `skipped`; false on a write error.
bool WriteSourceTree(const DataSet& data, const std::string& outDir,
                     std::vector<std::string>* skipped, std::string* error);

}  // namespace hlv
