/*
 * Exposes the service session class to the interpreter as entries 10 to 38 of the module's
 * function table, covering construction, deletion, login, server and link queries, preset
 * categories and the class's public members. Each body hands runtime::Call the native operation as
 * a lambda over the converted arguments, with the session converted first by Session(). The three
 * HINTERNET members and the argument-free link getters are served by the templates above the
 * table, so those entries name a template instead of writing a body. MakeTable appends this array
 * right after the infoEffectURL one, so an entry's place in it is its position.
 */
#include "module/function_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "module/runtime/call.h"
#include "module/types.h"
#include "service/OBLoginData.h"

namespace module {

namespace {

using namespace runtime;
using service::OBLoginData;

using HandleMember = HINTERNET OBLoginData::*;
using LinkGetter = std::wstring (OBLoginData::*)();
using UrlBuffer = std::array<char, kMaxPath>;

// The C type named in this class's error texts, shared by Session() and by delete_, so every
// refusal names the type the same way.
constexpr char kSessionType[] = "OBLoginData *";

// Refuses a null or deleted session with ValueError by default; the member setters pass
// OnNull::kSkipCall, so a None session makes them return None without assigning.
PointerKind<OBLoginData> Session(OnNull onNull = OnNull::kRefuse) {
  return MadePointer<OBLoginData>(Type(TypeId::OBLoginData), kSessionType, onNull);
}

template <HandleMember member>
PyObject* SetHandle(PyObject* args, const char* function) {
  // The handle arrives by reference from a HINTERNET pointer object, with a null handle object
  // refused, and is copied into the member.
  return Call(args, function, ReturnsNone{},
              [](OBLoginData* self, HINTERNET handle) { self->*member = handle; },
              Session(OnNull::kSkipCall), Reference<HINTERNET>(Type(TypeId::HINTERNET), "HINTERNET"));
}

// A new heap cell holding the handle, owned by the pointer object returned.
template <HandleMember member>
PyObject* GetHandle(PyObject* args, const char* function) {
  // Copying into a new cell rather than handing out the member's address lets the returned object
  // outlive the session it came from.
  return Call(args, function, NewPointer(Type(TypeId::HINTERNET), POINTER_OWN),
              [](OBLoginData* self) { return new HINTERNET(self->*member); }, Session());
}

// A link to a service page.
template <LinkGetter getter>
PyObject* GetLink(PyObject* args, const char* function) {
  // The getter is called through the member pointer, and the std::wstring it returns becomes a
  // unicode object.
  return Call(args, function, ReturnsUnicode{}, [](OBLoginData* self) { return (self->*getter)(); },
              Session());
}

}  // namespace

const ModuleFunction kOBLoginDataFunctions[] = {
    {"new_OBLoginData",  // 10
     [](PyObject* args, const char* name) {
       // The three texts are pointers into the argument unicode objects' own buffers, valid only
       // during this call; the new session stays live until delete_OBLoginData.
       return Call(args, name, NewObject<OBLoginData>(Type(TypeId::OBLoginData)),
                   [](const wchar_t* version, const wchar_t* versionType, const wchar_t* uuid) {
                     return new OBLoginData(version, versionType, uuid);
                   },
                   Unicode(), Unicode(), Unicode());
     }},
    {"delete_OBLoginData",  // 11
     [](PyObject* args, const char* name) {
       // After this, any entry given the same Python object refuses it as null instead of reaching
       // the freed session.
       return Delete<OBLoginData>(args, name, Type(TypeId::OBLoginData), kSessionType);
     }},
    {"OBLoginData_LoginOrbishare",  // 12
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsUnsigned{},
                   [](OBLoginData* self, const wchar_t* account, const wchar_t* password) {
                     return self->LoginOrbishare(account, password);
                   },
                   Session(), Unicode(), Unicode());
     }},
    {"OBLoginData_LogoutOrbishare",  // 13
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsNone{},
                   [](OBLoginData* self) { self->LogoutOrbishare(); }, Session());
     }},
    {"OBLoginData_InitOBServerURL",  // 14
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsNone{},
                   [](OBLoginData* self) { self->InitOBServerURL(); }, Session());
     }},
    {"OBLoginData_SetOBURLAsReg",  // 15
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsNone{},
                   [](OBLoginData* self, const wchar_t* serverHost) { self->SetOBURLAsReg(serverHost); },
                   Session(), Unicode());
     }},
    {"OBLoginData_GetUserName",  // 16
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsUnicode{},
                   [](OBLoginData* self) { return self->GetUserName(); }, Session());
     }},
    {"OBLoginData_GetServerUrl",  // 17
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsUnicode{},
                   [](OBLoginData* self) { return self->GetServerUrl(); }, Session());
     }},
    {"OBLoginData_GetLoginTokenID",  // 18
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsUnicode{},
                   [](OBLoginData* self) { return self->GetLoginTokenID(); }, Session());
     }},
    {"OBLoginData_GetSignUpURL", GetLink<&OBLoginData::GetSignUpURL>},  // 19
    {"OBLoginData_GetForgetPasswordURL", GetLink<&OBLoginData::GetForgetPasswordURL>},  // 20
    {"OBLoginData_GetLensCorrectionURL", GetLink<&OBLoginData::GetLensCorrectionURL>},  // 21
    {"OBLoginData_GetPresetCategory",  // 22
     [](PyObject* args, const char* name) {
       // The explicit reference return type matters: a lambda's deduced return type drops the
       // reference, so without it the whole category map would be copied before ReturnsUnicodeDict
       // turns it into a dict of wide texts.
       return Call(args, name, ReturnsUnicodeDict{},
                   [](OBLoginData* self, const wchar_t* language) -> const OBLoginData::Categories& {
                     return self->GetPresetCategory(language);
                   },
                   Session(), Unicode());
     }},
    // The name is written into the string object passed in, which must exist.
    {"OBLoginData_GetCategroyName",  // 23
     [](PyObject* args, const char* name) {
       // The caller passes a CString pointer object, which Call converts to a reference, refusing
       // null with the "CString &" text; the operation's int goes back unchanged.
       return Call(args, name, ReturnsInt{},
                   [](OBLoginData* self, int id, CString& name) { return self->GetCategroyName(id, name); },
                   Session(), Integer("int"), Reference<CString>(Type(TypeId::CString), "CString &"));
     }},
    {"OBLoginData_GetCategoryCount",  // 24
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsInt{},
                   [](OBLoginData* self) { return self->GetCategoryCount(); }, Session());
     }},
    {"OBLoginData_SetRelateVideo",  // 25
     [](PyObject* args, const char* name) {
       // An empty optional from SetRelateVideo becomes None, and a filled one becomes a unicode
       // object.
       return Call(args, name, ReturnsUnicodeOrNone{},
                   [](OBLoginData* self, const wchar_t* videoURL, const wchar_t* website, const wchar_t* videoInfo) {
                     return self->SetRelateVideo(videoURL, website, videoInfo);
                   },
                   Session(), Unicode(), Unicode(), Unicode());
     }},
    {"OBLoginData_GetPresetDownloadURL", GetLink<&OBLoginData::GetPresetDownloadURL>},  // 26
    {"OBLoginData_GetEffectByGUID",  // 27
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsUnicodeOrNone{},
                   [](OBLoginData* self, const wchar_t* guid) { return self->GetEffectByGUID(guid); }, Session(),
                   Unicode());
     }},
    {"OBLoginData_m_hInternet_set", SetHandle<&OBLoginData::m_hInternet>},  // 28
    {"OBLoginData_m_hInternet_get", GetHandle<&OBLoginData::m_hInternet>},  // 29
    {"OBLoginData_m_hConnect_set", SetHandle<&OBLoginData::m_hConnect>},  // 30
    {"OBLoginData_m_hConnect_get", GetHandle<&OBLoginData::m_hConnect>},  // 31
    {"OBLoginData_m_hRequest_set", SetHandle<&OBLoginData::m_hRequest>},  // 32
    {"OBLoginData_m_hRequest_get", GetHandle<&OBLoginData::m_hRequest>},  // 33
    {"OBLoginData_m_bServerReachable_set",  // 34
     [](PyObject* args, const char* name) {
       // The argument is converted as an int, with BOOL named only in its error text; a None
       // session skips the assignment.
       return Call(args, name, ReturnsNone{},
                   [](OBLoginData* self, int reachable) { self->m_bServerReachable = reachable; },
                   Session(OnNull::kSkipCall), Integer("BOOL"));
     }},
    {"OBLoginData_m_bServerReachable_get",  // 35
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsInt{},
                   [](OBLoginData* self) { return self->m_bServerReachable; }, Session());
     }},
    {"OBLoginData_m_szChkServerUrl_set",  // 36
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsNone{},
                   [](OBLoginData* self, const UrlBuffer& url) {
                     // std::copy writes every element of the converted array into the member from
                     // its first byte, replacing all of it rather than stopping at a terminator.
                     std::copy(url.begin(), url.end(), self->m_szChkServerUrl);
                   },
                   Session(), NarrowArray<kMaxPath>("char [_MAX_PATH]"));
     }},
    // All kMaxPath bytes: the array need not hold a terminator.
    {"OBLoginData_m_szChkServerUrl_get",  // 37
     [](PyObject* args, const char* name) {
       // For example, a 20-byte URL followed by zeros still comes back as a str of kMaxPath bytes
       // with those zeros in it.
       return Call(args, name, ReturnsStr{},
                   [](OBLoginData* self) { return std::string_view(self->m_szChkServerUrl, kMaxPath); },
                   Session());
     }},
    {"OBLoginData_swigregister",  // 38
     [](PyObject* args, const char*) {
       // Register takes no error-text name, so the body leaves its second parameter unnamed.
       return Register(args, Type(TypeId::OBLoginData));
     }},
};
// MakeTable makes one entry point for each index below kOBLoginDataCount, each reading this array
// at that index, so a count larger than the array would read past its end; this turns any mismatch
// into a build error.
static_assert(std::size(kOBLoginDataFunctions) == kOBLoginDataCount);

}  // namespace module
