#pragma once
// TextValueExtractor: fills "%%Type%member%%" and "%%Type%member%object%%" placeholders of the label on
// its object with the current values from the TextValueRegistry, and refreshes them every few frames.
#include <set>
#include <string>

#include "platform/engine.h"

namespace td {

class TextHolder;

class TextValueExtractor : public Component {
  public:
    int32_t parseFrequency = 20;  // frames between refreshes
    std::string unparsed;         // the label's text with its placeholders
    int32_t parseLeft = 0;
    bool parseNow = true;

    // Replaces every placeholder whose value is known; unknown ones and text after an unpaired "%%"
    // stay as they are. The names of unknown placeholders are added to `unknown` when given.
    static std::string Expand(const std::string& text, std::set<std::string>* unknown = nullptr);

    // The label on this object, taken when the component is created; null once it is gone.
    TextHolder* label() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

  private:
    void Parse();

    Ref<Component> label_;
    std::set<std::string> reported_;
};

}  // namespace td
