#include "module/runtime/live_objects.h"

#include <set>
#include <utility>

namespace runtime::live_objects {

namespace {

using Entry = std::pair<const TypeInfo*, const void*>;

// Never freed: a delete_ may still run while the process ends.
std::set<Entry>& Record() {
  static auto* record = new std::set<Entry>;
  return *record;
}

}  // namespace

void Add(const TypeInfo* type, const void* address) { Record().emplace(type, address); }

void Remove(const TypeInfo* type, const void* address) { Record().erase(Entry(type, address)); }

bool Contains(const TypeInfo* type, const void* address) {
  return Record().count(Entry(type, address)) != 0;
}

}  // namespace runtime::live_objects
