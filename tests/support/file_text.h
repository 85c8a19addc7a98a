#pragma once
// Whole files as text, for tests that write a fixture or read back what the game wrote.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace td::testing_support {

// The file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace td::testing_support
