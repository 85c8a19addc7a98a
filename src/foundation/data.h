#pragma once
// Data: the key-value store of small typed values (integers, floats, texts) that the game remembers
// between launches. Every call is synchronous and immediate.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/date_time.h"

namespace td {

class PreferencesStore;

class Data {
  public:
    // Binds the facade to a store (the app opens preferences.db; tests may bind a fresh one).
    static void Bind(std::shared_ptr<PreferencesStore> store);
    static PreferencesStore* store();

    static void Set(const std::string& name, int32_t value);
    static void Set(const std::string& name, float value);
    static void Set(const std::string& name, const std::string& value);
    static void Set(const std::string& name, const char* value);
    // Truth values and doubles are not stored: owners convert them first.
    static void Set(const std::string& name, bool value) = delete;
    static void Set(const std::string& name, double value) = delete;

    static std::string GetString(const std::string& name, const std::string& defaultValue = "");
    static int32_t GetInt(const std::string& name, int32_t defaultValue = 0);
    static float GetFloat(const std::string& name, float defaultValue = 0.f);
    static DateTime GetDateTime(const std::string& name, DateTime defaultValue);
    static void SetDateTime(const std::string& name, DateTime value);
    static bool KeyExists(const std::string& name);
    static void DeleteKey(const std::string& name);
    static void Reset();

    // The writes made while it lives reach the store as one transaction; a durable one is on the disk
    // when it ends (the end of a match: what was banked must survive a power cut).
    class Transaction {
      public:
        explicit Transaction(bool durable);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

      private:
        PreferencesStore* store_;
        bool durable_;
    };

    // The fixed text form of a date and time ("yyyy-MM-dd HH:mm:ss", UTC) and its parser.
    static std::string FormatDateTime(DateTime value);
    static bool ParseDateTime(const std::string& text, DateTime* out);
    static DateTime MinDateTime();
};

}  // namespace td
