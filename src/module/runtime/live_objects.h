// The native objects that this module's constructors made and no delete_ has
// destroyed yet, by type. A pointer object can outlive its native object (a
// second delete_, a method called after it, another pointer object carrying the
// same address); through this record it reaches nothing instead of freed memory.
// Touched only with the interpreter lock held.
#pragma once

#include "module/runtime/TypeInfo.h"

namespace runtime::live_objects {

// Throws std::bad_alloc when the record cannot grow.
void Add(const TypeInfo* type, const void* address);
void Remove(const TypeInfo* type, const void* address);
bool Contains(const TypeInfo* type, const void* address);

}  // namespace runtime::live_objects
