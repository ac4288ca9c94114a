/*
 * Binds the preset uploader class to module positions 39 to 45, covering construction and
 * deletion, a callback setter, starting and cancelling an upload, and reading the uploaded file's
 * URL. Each body passes runtime::Call a lambda over the converted arguments, with the uploader
 * converted first by Uploader().
 */
#include "module/function_table.h"

#include <iterator>

#include "module/runtime/call.h"
#include "module/types.h"
#include "upload/PyPresetUploader.h"

namespace module {

namespace {

using namespace runtime;
using upload::PyPresetUploader;

constexpr char kUploaderType[] = "PyPresetUploader *";

// A null or deleted uploader is refused with ValueError; no entry in this table passes a skipping
// mode.
PointerKind<PyPresetUploader> Uploader() {
  return MadePointer<PyPresetUploader>(Type(TypeId::PyPresetUploader), kUploaderType);
}

}  // namespace

const ModuleFunction kPyPresetUploaderFunctions[] = {
    {"new_PyPresetUploader",  // 39
     [](PyObject* args, const char* name) {
       // Unlike Unicode(), each text is a copy freed after the call, and None becomes a null
       // pointer, so the constructor may receive null for any of the five.
       return Call(args, name, NewObject<PyPresetUploader>(Type(TypeId::PyPresetUploader)),
                   [](const wchar_t* serverHost, const wchar_t* token, const wchar_t* version,
                      const wchar_t* versionType, const wchar_t* uuid) {
                     return new PyPresetUploader(serverHost, token, version, versionType, uuid);
                   },
                   WideString(), WideString(), WideString(), WideString(), WideString());
     }},
    {"delete_PyPresetUploader",  // 40
     [](PyObject* args, const char* name) {
       return Delete<PyPresetUploader>(args, name,
                                       Type(TypeId::PyPresetUploader), kUploaderType);
     }},
    {"PyPresetUploader_SetCallback",  // 41
     [](PyObject* args, const char* name) {
       // The callable is handed over as a borrowed reference, and SetCallback's int goes back
       // unchanged.
       return Call(args, name, ReturnsInt{},
                   [](PyPresetUploader* self, PyObject* callable) { return self->SetCallback(callable); },
                   Uploader(), Object());
     }},
    // The preset file, images 1 to 12, template key, title, category, tags and
    // description, in this order.
    {"PyPresetUploader_StartUpload",  // 42
     [](PyObject* args, const char* name) {
       // One kind object serves all eighteen texts, which are converted left to right and reach
       // StartUpload as const wchar_t* values, with None as null.
       const WideStringKind text = WideString();
       return Call(args, name, ReturnsInt{},
                   [](PyPresetUploader* self, auto... texts) { return self->StartUpload(texts...); },
                   Uploader(), text, text, text, text, text, text, text, text, text, text, text, text,
                   text, text, text, text, text, text);
     }},
    {"PyPresetUploader_CancelUpload",  // 43
     [](PyObject* args, const char* name) {
       return Call(args, name, ReturnsNone{},
                   [](PyPresetUploader* self) { self->CancelUpload(); }, Uploader());
     }},
    {"PyPresetUploader_GetUploadedFileUrl",  // 44
     [](PyObject* args, const char* name) {
       // GetUploadedFileUrl already returns a new PyObject*, which goes to the caller as it is.
       return Call(args, name, PassedThrough{},
                   [](PyPresetUploader* self) { return self->GetUploadedFileUrl(); }, Uploader());
     }},
    {"PyPresetUploader_swigregister",  // 45
     [](PyObject* args, const char*) {
       return Register(args, Type(TypeId::PyPresetUploader));
     }},
};
static_assert(std::size(kPyPresetUploaderFunctions) == kPyPresetUploaderCount);

}  // namespace module
