#pragma once
// SaveHandler: a small store of named integers, doubles, floats and texts, kept in memory and written
// to save.txt in the data folder a little after each change. The file is two lines: "SaveVersion: 1",
// then the four sections (integers, doubles, floats, texts), each a run of "name:value;" closed by "|".
// Numbers are written in one fixed form (decimal point, shortest text that reads back exactly), so a
// file reads the same on every machine.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace td {

class SaveHandler : public SingletonComponent<SaveHandler> {
  public:
    struct Sections {
        std::map<std::string, int32_t> ints;
        std::map<std::string, double> doubles;
        std::map<std::string, float> floats;
        std::map<std::string, std::string> strings;
    };

    static inline std::map<std::string, int32_t> ints;
    static inline std::map<std::string, double> doubles;
    static inline std::map<std::string, float> floats;
    static inline std::map<std::string, std::string> strings;
    static inline bool stateChanged = false;
    // Real time of the last write; -1 asks for a write on the next frame.
    static inline float changedTime = 0.f;

    static constexpr float kWriteDelay = 2.f;

    // The program sets the data folder at start-up, before the first scene.
    static void SetDataFolder(const std::string& folder);

    void Awake() override;
    void Update() override;
    // A change still waiting for its delay is written when the game goes to the background or quits,
    // so closing the game right after a change keeps it.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // A name holding ':', ';', '|' or a line break, or a text value holding ';', '|' or a line break,
    // cannot be told apart from the file's own marks: such a value is refused with a log line.
    static void SetInt(const std::string& name, int32_t value, bool quicksave = false);
    static void SetDouble(const std::string& name, double value, bool quicksave = false);
    static void SetFloat(const std::string& name, float value, bool quicksave = false);
    static void SetString(const std::string& name, const std::string& value, bool quicksave = false);

    static int32_t GetSavedInt(const std::string& name, int32_t unsavedValue = 0);
    static double GetSavedDouble(const std::string& name, double unsavedValue = 0);
    static float GetSavedFloat(const std::string& name, float unsavedValue = 0);
    static std::string GetSavedString(const std::string& name, const std::string& unsavedValue = "");

    // Writes the file now (atomically); false, logged, when it could not.
    static bool SaveState();
    static void LoadState();
    static void EraseSave();
    static std::string SaveFileString(const std::string& savename = "");
    static void GenerateState() {}

    // The file's text for the given values, and its reader. Parse fills `out` with the entries read;
    // it returns false when the text is not a save file (wrong first line, fewer than four sections)
    // or an entry stopped the load (duplicate name, number that does not read, entry without ':');
    // the entries read before that stay in `out`.
    static std::string Format(const Sections& values);
    static bool Parse(std::string_view text, Sections* out, std::string* error = nullptr);

    static constexpr const char* kFirstLine = "SaveVersion: 1";
};

}  // namespace td
