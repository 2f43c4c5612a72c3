// Asks the X server which pointer image it shows right now (XFixes) and
// prints its size, hot spot and number of opaque pixels on one line:
//
//   32x32 hot 5,0 opaque 284
//
// With --art it prints the image as text below that line ('#' dark, '.'
// light, ' ' transparent), so a test log shows what the user would see.
// Exits 1 when the display or the extension is missing.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool art = argc > 1 && std::strcmp(argv[1], "--art") == 0;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "pointer_probe: cannot open the display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "pointer_probe: the X server has no XFixes extension\n");
        XCloseDisplay(display);
        return 1;
    }
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "pointer_probe: the X server gave no pointer image\n");
        XCloseDisplay(display);
        return 1;
    }
    // Pixels come as premultiplied ARGB, one to an unsigned long.
    const int pixels = image->width * image->height;
    int opaque = 0;
    for (int i = 0; i < pixels; ++i) {
        if ((image->pixels[i] >> 24) & 0xFF)
            ++opaque;
    }
    std::printf("%dx%d hot %d,%d opaque %d\n", image->width, image->height, image->xhot, image->yhot, opaque);
    if (art) {
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = image->pixels[y * image->width + x];
                const unsigned alpha = (p >> 24) & 0xFF;
                const unsigned green = (p >> 8) & 0xFF;
                std::putchar(alpha < 128 ? ' ' : green < 128 ? '#' : '.');
            }
            std::putchar('\n');
        }
    }
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
