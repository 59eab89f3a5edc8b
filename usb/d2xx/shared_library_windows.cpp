// Windows: LoadLibraryW, so that a library under any folder name loads. A bare file name is
// searched for as the system's loader does (the program's folder, the system folders, PATH).

#include <windows.h>

#include "common/win32/utf16.h"
#include "usb/d2xx/shared_library.h"

namespace usb::d2xx {

namespace {

// The system's text for an error code, as UTF-8, without its line end.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    const std::string number = "error " + std::to_string(code);
    return message.empty() ? number : common::win32::Utf8FromWide(message) + " (" + number + ")";
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& name, std::string* error) {
    HMODULE module = LoadLibraryW(common::win32::WideFromUtf8(name).c_str());
    if (module == nullptr) {
        *error = SystemMessage(GetLastError());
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
