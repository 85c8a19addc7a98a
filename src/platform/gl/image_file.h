#pragma once
// PNG files in and out (RGBA8, rows top first).
#include <cstdint>
#include <string>
#include <vector>

namespace td::gl {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace td::gl
