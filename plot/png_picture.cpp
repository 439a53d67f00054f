#include "plot/png_picture.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "system/runtime_error.h"

namespace trainers::plot {
namespace {

struct HandleFree {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Appends what cairo writes of the PNG to the string `closure` points to.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The error for a cairo status other than success.
system::RuntimeError cairo_error(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) {
    return system::out_of_memory(system::where::picture_render);
  }
  return system::internal_error(std::string("rendering the PNG: ") +
                                cairo_status_to_string(status));
}

}  // namespace

std::string png_of_picture(std::string_view svg, double svg_width, int png_width) {
  GError* error = nullptr;
  const std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    const std::string what = error ? error->message : "no picture";
    g_clear_error(&error);
    throw system::internal_error("reading the picture to render it: " + what);
  }
  gdouble width = 0;
  gdouble height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0) {
    width = svg_width;
    height = svg_width;
  }
  const double scale = png_width / width;
  const int png_height = std::max(1, static_cast<int>(std::lround(height * scale)));
  const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, png_width, png_height));
  if (const cairo_status_t status = cairo_surface_status(surface.get());
      status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(status);
  }
  const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
  // The picture paints its own white ground; this keeps any gap white too.
  cairo_set_source_rgb(context.get(), 1, 1, 1);
  cairo_paint(context.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(png_width),
                               static_cast<double>(png_height)};
  if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
    const std::string what = error ? error->message : "unknown";
    g_clear_error(&error);
    throw system::internal_error("rendering the PNG: " + what);
  }
  if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(status);
  }
  std::string png;
  if (const cairo_status_t status =
          cairo_surface_write_to_png_stream(surface.get(), append_png, &png);
      status != CAIRO_STATUS_SUCCESS) {
    throw cairo_error(status);
  }
  return png;
}

}  // namespace trainers::plot
