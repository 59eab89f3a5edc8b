#pragma once
// A shared library loaded at run time (dlopen, or LoadLibraryW on Windows), unloaded when the
// object goes.

#include <memory>
#include <string>

namespace usb::d2xx {

class SharedLibrary {
  public:
    // `name` is UTF-8. Null when the library cannot be loaded; `error` then says why, in the
    // system's words.
    static std::unique_ptr<SharedLibrary> Load(const std::string& name, std::string* error);

    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported function, or null.
    void* symbol(const char* name) const;

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace usb::d2xx
