// The folders of src/ depend on each other one way: a lower folder includes nothing from the folders
// above it (README, "Layout"). A stray include would tie the layers back together without any other
// error, so the sources are read here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() {
    return (fs::path(__FILE__).parent_path() / "../../src").lexically_normal();
}

// The files of `folder` that include a header of `above`.
std::vector<std::string> IncludersOf(const std::string& folder, const std::string& above) {
    std::vector<std::string> found;
    const std::string include = "#include \"" + above + "/";
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(include, 0) == 0) {
                found.push_back(fs::relative(entry.path(), SourceRoot()).string() + ": " + line);
                break;
            }
    }
    return found;
}

TEST(FolderLayering, LowerFoldersIncludeNothingFromTheFoldersAboveThem) {
    ASSERT_TRUE(fs::is_directory(SourceRoot() / "economy")) << SourceRoot();
    const struct {
        const char* folder;
        std::vector<const char*> above;
    } rules[] = {
        {"vehicles", {"match", "ui", "content", "app"}},
        {"economy", {"match", "vehicles", "ui", "content", "app"}},
        {"foundation", {"economy", "match", "vehicles", "ui", "content", "app"}},
        {"platform", {"economy", "match", "vehicles", "ui", "content", "services", "presentation", "app"}},
    };
    for (const auto& rule : rules)
        for (const char* above : rule.above)
            EXPECT_EQ(IncludersOf(rule.folder, above), std::vector<std::string>{})
                << rule.folder << " includes " << above;
}

}  // namespace
