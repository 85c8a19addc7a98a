#pragma once
// Damaged files are kept for inspection instead of being overwritten: moved aside under a name that
// carries the moment (UTC) they were found.
#include <string>

namespace td {

// "<path>.broken-<yyyymmddThhmmssZ>", with "-2", "-3"... when that name is taken.
std::string BrokenFileName(const std::string& path);
// Renames the file; returns the new name, or the empty text when it could not be moved.
std::string MoveAsideBroken(const std::string& path);

}  // namespace td
