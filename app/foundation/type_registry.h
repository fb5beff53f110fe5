// A table of entry points keyed by file-type code, filled by the folders that own the formats at start-up
// (their Register_<folder> functions) and read by the layers that dispatch on a type. Registration order
// does not matter; a second entry for one code is refused with an Error, so that one folder cannot
// silently replace another's entry. Tests add entries for the life of a scope through Scoped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"

namespace velunor {

template <class Entry>
class TypeRegistry {
 public:
  // what names the entries in the refusal ("item lister").
  explicit TypeRegistry(std::string what) : what_(std::move(what)) {}

  void Add(int32_t code, Entry entry) {
    if (!entries_.emplace(code, std::move(entry)).second)
      throw Error(err::kInvalidCall, "a " + what_ + " for file type " + std::to_string(code) + " is registered already",
                  "Register");
  }
  // The entry of a code; nullptr when none is registered.
  const Entry* Find(int32_t code) const {
    auto it = entries_.find(code);
    return it == entries_.end() ? nullptr : &it->second;
  }
  void Remove(int32_t code) { entries_.erase(code); }
  // The registered codes, ascending.
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const auto& [code, entry] : entries_) out.push_back(code);
    return out;
  }

  // Adds an entry and removes it again when the object goes.
  class Scoped {
   public:
    Scoped(TypeRegistry& registry, int32_t code, Entry entry) : registry_(&registry), code_(code) {
      registry.Add(code, std::move(entry));
    }
    ~Scoped() {
      if (registry_) registry_->Remove(code_);
    }
    Scoped(Scoped&& other) noexcept : registry_(std::exchange(other.registry_, nullptr)), code_(other.code_) {}
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped& operator=(Scoped&&) = delete;

   private:
    TypeRegistry* registry_;
    int32_t code_;
  };

 private:
  std::string what_;
  std::map<int32_t, Entry> entries_;
};

}  // namespace velunor
