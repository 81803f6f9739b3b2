#pragma once
// Declares the stored controls of one window in order: each call takes the next
// position of the options file, an array's elements share one position.
#include <initializer_list>
#include <string>
#include <utility>

#include "core/settings.h"

namespace core {

class ControlDeclarer {
  public:
    ControlDeclarer(Settings& s, std::string section) : s_(s), section_(std::move(section)) {}
    void one(const char* name, const char* value) { s_.declare(section_, ++position_, name, -1, value); }
    void array(const char* name, std::initializer_list<const char*> values) {
        ++position_;
        int i = 0;
        for (const char* v : values) s_.declare(section_, position_, name, i++, v);
    }
    void indexed(const char* name, std::initializer_list<std::pair<int, const char*>> values) {
        ++position_;
        for (const auto& [i, v] : values) s_.declare(section_, position_, name, i, v);
    }
    // An option array with element `chosen` selected (-1: none).
    void options(const char* name, int count, int chosen) {
        ++position_;
        for (int i = 0; i < count; ++i) s_.declare(section_, position_, name, i, i == chosen ? "True" : "False");
    }

  private:
    Settings& s_;
    std::string section_;
    int position_ = 0;
};

}  // namespace core
