#pragma once
// Anything that shows a line of text (a UI label) and lets game code read and replace it.
#include <string>

namespace td {

class TextHolder {
  public:
    virtual ~TextHolder() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

}  // namespace td
