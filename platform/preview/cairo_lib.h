/*
 * cairo_lib.h - the picture library (cairo), loaded when a picture is first
 * asked for, so that a conversion without one starts without the library
 * and the dozens it brings along.
 *
 * Include this instead of cairo's headers: the cairo functions the preview
 * calls are then taken from the loaded library.  Call cairo_lib::load
 * before the first of them.
 */
#ifndef MERAVI_PLATFORM_PREVIEW_CAIRO_LIB_H
#define MERAVI_PLATFORM_PREVIEW_CAIRO_LIB_H

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <string>

namespace platform {
namespace cairo_lib {

// The one list behind the function table: it is expanded with different X macros to declare the
// pointers below and, in the loader, to look each name up in the library. Adding a function takes
// two edits, a row here and a matching define at the end. A single name that cannot be found makes
// load fail as a whole.
#define MERAVI_CAIRO_FUNCTIONS(X) \
    X(cairo_close_path) \
    X(cairo_create) \
    X(cairo_destroy) \
    X(cairo_fill) \
    X(cairo_image_surface_create) \
    X(cairo_image_surface_get_data) \
    X(cairo_image_surface_get_height) \
    X(cairo_image_surface_get_stride) \
    X(cairo_image_surface_get_width) \
    X(cairo_line_to) \
    X(cairo_move_to) \
    X(cairo_new_path) \
    X(cairo_paint) \
    X(cairo_pdf_surface_create) \
    X(cairo_rectangle) \
    X(cairo_set_fill_rule) \
    X(cairo_set_line_cap) \
    X(cairo_set_line_join) \
    X(cairo_set_line_width) \
    X(cairo_set_source_rgb) \
    X(cairo_set_tolerance) \
    X(cairo_status) \
    X(cairo_status_to_string) \
    X(cairo_stroke) \
    X(cairo_surface_destroy) \
    X(cairo_surface_finish) \
    X(cairo_surface_flush) \
    X(cairo_surface_mark_dirty) \
    X(cairo_surface_status) \
    X(cairo_surface_write_to_png) \
    X(cairo_svg_surface_create)

// One pointer per listed function, null until load fills the shared instance. After a failed load
// some pointers may be set and others null, so the result of load decides whether the table may be
// used, not a look at the members.
struct Functions {
// For cairo_fill this gives "decltype(&::cairo_fill) cairo_fill = nullptr;". The type comes from
// cairo's own header, so calls keep their argument checks, and since decltype does not evaluate
// its operand, no link-time reference to the library arises.
#define MERAVI_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
    // Has to be expanded before the defines below: with them active, each name would turn into a
    // call expression and could not declare a member.
    MERAVI_CAIRO_FUNCTIONS(MERAVI_CAIRO_POINTER)
#undef MERAVI_CAIRO_POINTER
};

// Loads the library once; false, with the reason, when it cannot be had.
bool load(std::string &error);
// The loaded functions (load succeeded before).
const Functions &functions();

} // namespace cairo_lib
} // namespace platform

#ifndef MERAVI_CAIRO_LIB_LOADER
// A call cairo_close_path(cr) becomes (functions().cairo_close_path)(cr). The name inside is not
// replaced again, because a macro is not expanded within its own expansion. The loader leaves
// these out, as it needs the plain names for its lookups.
#define cairo_close_path (::platform::cairo_lib::functions().cairo_close_path)
#define cairo_create (::platform::cairo_lib::functions().cairo_create)
#define cairo_destroy (::platform::cairo_lib::functions().cairo_destroy)
#define cairo_fill (::platform::cairo_lib::functions().cairo_fill)
#define cairo_image_surface_create (::platform::cairo_lib::functions().cairo_image_surface_create)
#define cairo_image_surface_get_data (::platform::cairo_lib::functions().cairo_image_surface_get_data)
#define cairo_image_surface_get_height (::platform::cairo_lib::functions().cairo_image_surface_get_height)
#define cairo_image_surface_get_stride (::platform::cairo_lib::functions().cairo_image_surface_get_stride)
#define cairo_image_surface_get_width (::platform::cairo_lib::functions().cairo_image_surface_get_width)
#define cairo_line_to (::platform::cairo_lib::functions().cairo_line_to)
#define cairo_move_to (::platform::cairo_lib::functions().cairo_move_to)
#define cairo_new_path (::platform::cairo_lib::functions().cairo_new_path)
#define cairo_paint (::platform::cairo_lib::functions().cairo_paint)
// Looked up even when only a PNG is wanted, so a library built without PDF support fails load for
// every format.
#define cairo_pdf_surface_create (::platform::cairo_lib::functions().cairo_pdf_surface_create)
#define cairo_rectangle (::platform::cairo_lib::functions().cairo_rectangle)
#define cairo_set_fill_rule (::platform::cairo_lib::functions().cairo_set_fill_rule)
#define cairo_set_line_cap (::platform::cairo_lib::functions().cairo_set_line_cap)
#define cairo_set_line_join (::platform::cairo_lib::functions().cairo_set_line_join)
#define cairo_set_line_width (::platform::cairo_lib::functions().cairo_set_line_width)
#define cairo_set_source_rgb (::platform::cairo_lib::functions().cairo_set_source_rgb)
#define cairo_set_tolerance (::platform::cairo_lib::functions().cairo_set_tolerance)
#define cairo_status (::platform::cairo_lib::functions().cairo_status)
#define cairo_status_to_string (::platform::cairo_lib::functions().cairo_status_to_string)
#define cairo_stroke (::platform::cairo_lib::functions().cairo_stroke)
#define cairo_surface_destroy (::platform::cairo_lib::functions().cairo_surface_destroy)
#define cairo_surface_finish (::platform::cairo_lib::functions().cairo_surface_finish)
#define cairo_surface_flush (::platform::cairo_lib::functions().cairo_surface_flush)
#define cairo_surface_mark_dirty (::platform::cairo_lib::functions().cairo_surface_mark_dirty)
#define cairo_surface_status (::platform::cairo_lib::functions().cairo_surface_status)
#define cairo_surface_write_to_png (::platform::cairo_lib::functions().cairo_surface_write_to_png)
// A function listed above but without a define here still compiles, but its calls go to cairo's
// own symbol and need the library at link time.
#define cairo_svg_surface_create (::platform::cairo_lib::functions().cairo_svg_surface_create)
#endif

#endif
