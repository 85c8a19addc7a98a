// The stb implementations the renderer uses (font baking, PNG in and out), compiled once here.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/gl/image_file.h"

namespace td::gl {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Widening width to size_t first keeps the byte count from being worked out in int. A longer
    // buffer passes, its extra bytes unwritten.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    int channels = 0;
    // The last argument makes stb deliver four channels whatever the file holds; `channels` only
    // receives the file's own count.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    // The pixels are copied out because stb owns its buffer, freed next.
    rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace td::gl
