/*
 * Binds the effect-URL record and its three CString fields to module positions 1 to 9, covering
 * its constructor, a setter and getter per field, delete_ and registration. SetMember and
 * GetMember build the field accessors from a member pointer, so each field needs only its two
 * table lines.
 */
#include "module/function_table.h"

#include <iterator>

#include "module/infoEffectURL.h"
#include "module/runtime/call.h"
#include "module/types.h"

namespace module {

namespace {

using namespace runtime;

using Member = CString infoEffectURL::*;

constexpr char kRecordType[] = "infoEffectURL *";

PointerKind<infoEffectURL> Record(OnNull onNull = OnNull::kRefuse) {
  return MadePointer<infoEffectURL>(Type(TypeId::infoEffectURL), kRecordType, onNull);
}

// Each CString argument arrives as a CString pointer object converted to a reference, with null
// refused and "CString" in its error text.
ReferenceKind<CString> Text() { return Reference<CString>(Type(TypeId::CString), "CString"); }

template <Member member>
PyObject* SetMember(PyObject* args, const char* function) {
  // The value is copied into the field by CString assignment, and a None record returns None
  // without assigning.
  return Call(args, function, ReturnsNone{},
              [](infoEffectURL* record, const CString& value) { record->*member = value; },
              Record(OnNull::kSkipCall), Text());
}

// A new heap copy of the member, owned by the pointer object returned.
template <Member member>
PyObject* GetMember(PyObject* args, const char* function) {
  return Call(args, function, NewPointer(Type(TypeId::CString), POINTER_OWN),
              [](infoEffectURL* record) { return new CString(record->*member); }, Record());
}

}  // namespace

const ModuleFunction kInfoEffectURLFunctions[] = {
    {"new_infoEffectURL",  // 1
     [](PyObject* args, const char* name) {
       // The three CString arguments are passed by reference straight to the constructor; the new
       // record stays live until delete_infoEffectURL.
       return Call(args, name, NewObject<infoEffectURL>(Type(TypeId::infoEffectURL)),
                   [](const CString& effect, const CString& tag, const CString& url) {
                     return new infoEffectURL(effect, tag, url);
                   },
                   Text(), Text(), Text());
     }},
    {"infoEffectURL_strEffect_set", SetMember<&infoEffectURL::strEffect>},  // 2
    {"infoEffectURL_strEffect_get", GetMember<&infoEffectURL::strEffect>},  // 3
    {"infoEffectURL_strTag_set", SetMember<&infoEffectURL::strTag>},  // 4
    {"infoEffectURL_strTag_get", GetMember<&infoEffectURL::strTag>},  // 5
    {"infoEffectURL_strURL_set", SetMember<&infoEffectURL::strURL>},  // 6
    {"infoEffectURL_strURL_get", GetMember<&infoEffectURL::strURL>},  // 7
    {"delete_infoEffectURL",  // 8
     [](PyObject* args, const char* name) {
       // Afterwards every accessor here refuses the record's pointer object as null.
       return Delete<infoEffectURL>(args, name, Type(TypeId::infoEffectURL),
                                    kRecordType);
     }},
    {"infoEffectURL_swigregister",  // 9
     [](PyObject* args, const char*) {
       return Register(args, Type(TypeId::infoEffectURL));
     }},
};
static_assert(std::size(kInfoEffectURLFunctions) == kInfoEffectURLCount);

}  // namespace module
