// Windows: LoadLibraryW, so that a library under any folder name loads. A bare file name is
// searched for as the system's loader does (the program's folder, the system folders, PATH).

#include <windows.h>

#include "common/win32/utf16.h"
#include "usb/d2xx/shared_library.h"

namespace usb::d2xx {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& name, std::string* error) {
    HMODULE module = LoadLibraryW(common::win32::WideFromUtf8(name).c_str());
    if (module == nullptr) {
        *error = common::win32::SystemMessage(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

SharedLibrary::~SharedLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace usb::d2xx
