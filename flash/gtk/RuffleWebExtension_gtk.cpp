// The player's helper inside WebKit's web process. It hands the player page the engine's
// WebAssembly build straight from its file, as window.malvestaEngineBuild before the page's
// first script runs: the page (early.js) compiles it at once, where the same 14 MB
// fetched through the player's scheme arrive in small pieces over a fifth of a second. The
// device fonts' collection comes the same way, as window.malvestaDeviceFonts. The player
// process names the two files as the helper's initialisation data (an array of strings: the
// build, then the fonts or "").

#include "flash/ruffle/RuffleScheme.h"
#include "platform/gtk/GtkOwners_gtk.h"

#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

using malvesta::gtk::TUniqueMappedFile;
using malvesta::gtk::TUniqueObject;

// The files, as the player process named them.
std::string gBuildPath;
std::string gFontsPath;

// Sets window.NAME to an ArrayBuffer of the file's bytes. Mapped only while it is copied, so
// that its pages do not stay with the process. Without the file the page fetches it as it
// would without this helper.
void HandOver(JSCContext* context, const char* name, const std::string& path) {
    if (path.empty())
        return;
    TUniqueMappedFile file(g_mapped_file_new(path.c_str(), FALSE, nullptr));
    const gsize size = file ? g_mapped_file_get_length(file.get()) : 0;
    if (size == 0)
        return;
    // Copied into memory of the script engine's own: a buffer over memory from elsewhere (the
    // mapping itself) is refused in the web process.
    TUniqueObject<JSCValue> bytes(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
    gsize length = 0;
    void* data = bytes ? jsc_value_typed_array_get_data(bytes.get(), &length) : nullptr;
    if (!data || length != size)
        return;
    std::memcpy(data, g_mapped_file_get_contents(file.get()), size);
    TUniqueObject<JSCValue> buffer(jsc_value_typed_array_get_buffer(bytes.get()));
    jsc_context_set_value(context, name, buffer.get());
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
    const char* uri = webkit_frame_get_uri(frame);
    if (!webkit_frame_is_main_frame(frame) || !uri ||
        std::strcmp(uri, malvesta::ruffle::kPageUrl) != 0)
        return;
    TUniqueObject<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    HandOver(context.get(), "malvestaEngineBuild", gBuildPath);
    HandOver(context.get(), "malvestaDeviceFonts", gFontsPath);
}

} // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_extension_initialize_with_user_data(WebKitWebExtension*, const GVariant* data) {
    if (!data || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING_ARRAY))
        return;
    gsize count = 0;
    const gchar** files = g_variant_get_strv(const_cast<GVariant*>(data), &count);
    gBuildPath = count > 0 ? files[0] : "";
    gFontsPath = count > 1 ? files[1] : "";
    g_free(files);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(OnWindowObjectCleared), nullptr);
}
