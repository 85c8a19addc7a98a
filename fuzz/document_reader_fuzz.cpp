// The document reader on arbitrary bytes: it never crashes, and whatever it accepts writes out and reads
// back as the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = td::Document::Parse(bytes);
    if (!parsed) return 0;
    td::Document doc("");
    for (auto& [key, value] : parsed->items()) {
        doc.SaveJson(key, value);
        (void)doc.LoadInt(key, 0);
        (void)doc.LoadString(key, "");
        (void)doc.LoadDateTime(key, td::MinimumDateTime());
    }
    const std::string text = td::Document::Serialize(doc.values());
    auto again = td::Document::Parse(text);
    if (!again || td::Document::Serialize(*again) != text) std::abort();
    return 0;
}
