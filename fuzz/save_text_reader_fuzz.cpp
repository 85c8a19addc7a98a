// The save.txt reader on arbitrary bytes: it never crashes, and whatever it reads writes out and reads
// back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/save_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    td::SaveHandler::Sections read;
    td::SaveHandler::Parse(bytes, &read);
    // Entries read before a fault are kept, so they must write out cleanly too.
    const std::string text = td::SaveHandler::Format(read);
    td::SaveHandler::Sections again;
    if (!td::SaveHandler::Parse(text, &again)) std::abort();
    if (td::SaveHandler::Format(again) != text) std::abort();
    return 0;
}
