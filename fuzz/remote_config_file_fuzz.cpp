// Feeds arbitrary bytes to the remote configuration file parser and the value conversions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/local/file_remote_config.h"

// No result is compared here, so a finding is a crash, a hang or an escaped exception, not a wrong
// value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> values;
    std::string why;
    if (td::FileRemoteConfig::Parse(text, &values, &why)) {
        for (auto& [key, raw] : values) {
            td::RemoteValue value(raw);
            (void)value.LongValue();
            (void)value.DoubleValue();
            (void)value.BooleanValue();
        }
    }
    // Converts the raw input as one value too, so the conversions are exercised even when Parse
    // refuses the text.
    td::RemoteValue whole(text);
    (void)whole.LongValue();
    (void)whole.DoubleValue();
    (void)whole.BooleanValue();
    return 0;
}
