// WebKitGTK opened at run time, so that a system without it still starts and
// makes the fatal report, as the Windows program does without its browser
// control.
#include "webkit_api_gtk.h"

#include <dlfcn.h>

namespace qz {
namespace {

constexpr char kWebKitLibrary[] = "libwebkitgtk-6.0.so.4";

template <typename F>
bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const WebKitApi* load()
{
    // JavaScriptCore's and libsoup's functions come through WebKit's handle,
    // which also searches the libraries it needs.
    void* library = dlopen(kWebKitLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        return nullptr;
    static WebKitApi api;
    bool ok = true;
#define QZ_WEBKIT_BIND(name) ok = ok && bind(library, #name, api.name);
    QZ_WEBKIT_FUNCTIONS(QZ_WEBKIT_BIND)
#undef QZ_WEBKIT_BIND
    return ok ? &api : nullptr;
}

}  // namespace

const WebKitApi* webkit_api()
{
    static const WebKitApi* api = load();
    return api;
}

}  // namespace qz
