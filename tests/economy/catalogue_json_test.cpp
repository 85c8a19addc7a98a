// Reading catalogue values: a value of the wrong kind or out of range gives the default, never a wild
// conversion.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "economy/catalogue_json.h"

namespace td {
namespace {

TEST(CatalogueJson, ValuesThatDoNotFitGiveTheDefault) {
    const nlohmann::json o = nlohmann::json::parse(
        R"({"whole": 12, "fraction": 2.0, "huge": -1e30, "text": "7", "big": 1e300, "flag": true})");
    EXPECT_EQ(catalogue::Get<int>(o, "whole", 5), 12);
    EXPECT_EQ(catalogue::Get<int>(o, "fraction", 5), 2);
    EXPECT_EQ(catalogue::Get<int>(o, "huge", 5), 5);
    EXPECT_EQ(catalogue::Get<int>(o, "text", 5), 5);
    EXPECT_EQ(catalogue::Get<int>(o, "missing", 5), 5);
    EXPECT_FLOAT_EQ(catalogue::Get<float>(o, "big", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(catalogue::Get<float>(o, "huge", 1.5f), -1e30f);
    EXPECT_TRUE(catalogue::Get<bool>(o, "flag", false));
    EXPECT_EQ(catalogue::Get<std::string>(o, "whole", "none"), "none");
    EXPECT_EQ(catalogue::Get<int>(nlohmann::json::array({1}), "whole", 5), 5);
}

}  // namespace
}  // namespace td
