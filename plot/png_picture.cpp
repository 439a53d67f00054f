#include "plot/png_picture.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "system/runtime_error.h"

namespace trainers::plot {
namespace {

// librsvg and cairo are loaded only when a PNG is asked for: linked in,
// their sixty libraries would take every run some 60 MiB of address space
// more, and a run under a tight limit would fail to load at all.
constexpr const char* LIBRARY = "librsvg-2.so.2";

// The functions of librsvg, cairo and GLib the rendering calls, found in
// the library loaded and those it depends on.
struct Rsvg {
  void* library = nullptr;
  decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size = nullptr;
  decltype(&rsvg_handle_render_document) render_document = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&cairo_paint) paint = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_status_to_string) status_to_string = nullptr;
  decltype(&cairo_surface_write_to_png_stream) write_to_png_stream = nullptr;

  // The library stays loaded until the process ends, as a linked one would:
  // its caches (fonts, patterns) live in its own globals.
};

template <typename Function>
void find(const Rsvg& rsvg, Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(rsvg.library, name));
  if (function == nullptr) {
    throw system::internal_error(std::string("rendering the PNG: ") + LIBRARY + " has no " + name);
  }
}

// Loads the library: out of memory when the loader found no room for it,
// an internal error when it is missing (the package depends on it).
void load(Rsvg& rsvg) {
  rsvg.library = ::dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (rsvg.library == nullptr) {
    const std::string why = ::dlerror();
    if (why.find("cannot allocate memory") != std::string::npos ||
        why.find("failed to map segment") != std::string::npos) {
      throw system::out_of_memory(system::where::picture_render);
    }
    throw system::internal_error("rendering the PNG needs librsvg: " + why);
  }
  find(rsvg, rsvg.new_from_data, "rsvg_handle_new_from_data");
  find(rsvg, rsvg.intrinsic_size, "rsvg_handle_get_intrinsic_size_in_pixels");
  find(rsvg, rsvg.render_document, "rsvg_handle_render_document");
  find(rsvg, rsvg.object_unref, "g_object_unref");
  find(rsvg, rsvg.error_free, "g_error_free");
  find(rsvg, rsvg.image_surface_create, "cairo_image_surface_create");
  find(rsvg, rsvg.surface_status, "cairo_surface_status");
  find(rsvg, rsvg.surface_destroy, "cairo_surface_destroy");
  find(rsvg, rsvg.create, "cairo_create");
  find(rsvg, rsvg.destroy, "cairo_destroy");
  find(rsvg, rsvg.set_source_rgb, "cairo_set_source_rgb");
  find(rsvg, rsvg.paint, "cairo_paint");
  find(rsvg, rsvg.status, "cairo_status");
  find(rsvg, rsvg.status_to_string, "cairo_status_to_string");
  find(rsvg, rsvg.write_to_png_stream, "cairo_surface_write_to_png_stream");
}

// Appends what cairo writes of the PNG to the string `closure` points to.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The error for a cairo status other than success.
system::RuntimeError cairo_error(const Rsvg& rsvg, cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) {
    return system::out_of_memory(system::where::picture_render);
  }
  return system::internal_error(std::string("rendering the PNG: ") + rsvg.status_to_string(status));
}

// What a GError says, freed.
std::string error_words(const Rsvg& rsvg, GError* error) {
  const std::string words = error != nullptr ? error->message : "unknown";
  if (error != nullptr) {
    rsvg.error_free(error);
  }
  return words;
}

}  // namespace

std::string png_of_picture(std::string_view svg, double svg_width, int png_width) {
  Rsvg rsvg;
  load(rsvg);
  GError* error = nullptr;
  const auto handle_free = [&rsvg](RsvgHandle* handle) { rsvg.object_unref(handle); };
  const std::unique_ptr<RsvgHandle, decltype(handle_free)> handle(
      rsvg.new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error),
      handle_free);
  if (!handle) {
    throw system::internal_error("reading the picture to render it: " + error_words(rsvg, error));
  }
  gdouble width = 0;
  gdouble height = 0;
  if (!rsvg.intrinsic_size(handle.get(), &width, &height) || width <= 0) {
    width = svg_width;
    height = svg_width;
  }
  const double scale = png_width / width;
  const int png_height = std::max(1, static_cast<int>(std::lround(height * scale)));
  const auto surface_free = [&rsvg](cairo_surface_t* surface) { rsvg.surface_destroy(surface); };
  const std::unique_ptr<cairo_surface_t, decltype(surface_free)> surface(
      rsvg.image_surface_create(CAIRO_FORMAT_RGB24, png_width, png_height), surface_free);
  if (const cairo_status_t status = rsvg.surface_status(surface.get());
      status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(rsvg, status);
  }
  const auto context_free = [&rsvg](cairo_t* context) { rsvg.destroy(context); };
  const std::unique_ptr<cairo_t, decltype(context_free)> context(rsvg.create(surface.get()),
                                                                 context_free);
  // The picture paints its own white ground; this keeps any gap white too.
  rsvg.set_source_rgb(context.get(), 1, 1, 1);
  rsvg.paint(context.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(png_width),
                               static_cast<double>(png_height)};
  if (!rsvg.render_document(handle.get(), context.get(), &viewport, &error)) {
    throw system::internal_error("rendering the PNG: " + error_words(rsvg, error));
  }
  if (const cairo_status_t status = rsvg.status(context.get()); status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(rsvg, status);
  }
  std::string png;
  if (const cairo_status_t status = rsvg.write_to_png_stream(surface.get(), append_png, &png);
      status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(rsvg, status);
  }
  return png;
}

}  // namespace trainers::plot
