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
bool WriteImagePng(const std::string& path, const Image& image, std::string* error);
// 8-bit unsigned mono samples at `rate` as a RIFF/WAVE file.
bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate,
              std::string* error);

}  // namespace hlv
