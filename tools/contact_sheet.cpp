// Tiles PNG pictures into one PNG, left to right and top to bottom, each scaled into a cell of the given
// width (keeping its shape) on a light background: the contact sheet of the game's screens, or a quick look
// at a set of rendered pictures.
//
//   contact_sheet OUT.png COLUMNS CELL_WIDTH PICTURE.png...
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: contact_sheet OUT.png COLUMNS CELL_WIDTH PICTURE.png...\n");
        return 2;
    }
    const int columns = std::max(1, std::atoi(argv[2]));
    const int cellW = std::max(8, std::atoi(argv[3]));
    const int gap = std::max(4, cellW / 40);
    std::vector<cairo_surface_t*> pictures;
    double aspect = 0;  // the tallest height/width of all, so every cell is the same size
    for (int i = 4; i < argc; ++i) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "contact_sheet: cannot read %s\n", argv[i]);
            return 1;
        }
        pictures.push_back(s);
        aspect = std::max(aspect, static_cast<double>(cairo_image_surface_get_height(s)) /
                                      cairo_image_surface_get_width(s));
    }
    const int cellH = static_cast<int>(cellW * aspect + 0.5);
    const int count = static_cast<int>(pictures.size());
    const int rows = (count + columns - 1) / columns;
    const int cols = std::min(columns, count);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gap + cols * (cellW + gap),
                                                        gap + rows * (cellH + gap));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.9);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        const double w = cairo_image_surface_get_width(pictures[i]);
        const double h = cairo_image_surface_get_height(pictures[i]);
        const double scale = std::min(cellW / w, cellH / h);
        const double x = gap + (i % columns) * (cellW + gap) + (cellW - w * scale) / 2;
        const double y = gap + (i / columns) * (cellH + gap) + (cellH - h * scale) / 2;
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w * scale, h * scale);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.72);  // shows the extent of transparent pictures
        cairo_fill(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pictures[i], 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(pictures[i]);
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(sheet, argv[1]);
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
