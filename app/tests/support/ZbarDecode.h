#pragma once
// Reading QR codes back from rendered pixels with an independent decoder (zbar), and measuring how
// a code was drawn: the side of its modules in pixels, whether every module is a sharp square of
// that side on one grid, and the light margin around it.

#include <QImage>

#include <zbar.h>

#include <optional>
#include <string>
#include <vector>

namespace viewtest {

// Every QR code that zbar finds in the image, as UTF-8 text.
inline std::vector<std::string> decodeQRCodes(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(grey.width() * grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        pixels.insert(pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());

    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()),
                      "Y800", pixels.data(), pixels.size());
    scanner.scan(frame);
    std::vector<std::string> found;
    for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol)
        found.push_back(symbol->get_data());
    return found;
}

// How a QR code lies in an image (pixels of pure black are its dark modules; the code is the only
// pure black in the image).
struct CodeGeometry {
    int module = 0;                               // pixels per module
    int modules = 0;                              // modules per side, quiet zone not counted
    int left = 0, top = 0, right = 0, bottom = 0; // light pixels between the code and each edge
    bool sharp = false; // every module a square of `module` pixels, all black or all white
};

// The geometry of the one code in `image`, read from its top-left finder pattern (a dark run of
// seven modules across the code's first row) and its top-right one; none without black pixels or
// with a finder row that is not seven whole modules.
inline std::optional<CodeGeometry> measureCode(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    int x0 = -1, y0 = -1;
    for (int y = 0; y < rgb.height() && y0 < 0; ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) == black) {
                x0 = x;
                y0 = y;
                break;
            }
        }
    }
    if (y0 < 0)
        return std::nullopt;
    int run = 0;
    while (x0 + run < rgb.width() && rgb.pixel(x0 + run, y0) == black)
        ++run;
    if (run % 7 != 0)
        return std::nullopt;
    CodeGeometry g;
    g.module = run / 7;
    int last = rgb.width() - 1;
    while (rgb.pixel(last, y0) != black)
        --last;
    if ((last - x0 + 1) % g.module != 0)
        return std::nullopt;
    g.modules = (last - x0 + 1) / g.module;
    g.left = x0;
    g.top = y0;
    g.right = rgb.width() - (x0 + g.modules * g.module);
    g.bottom = rgb.height() - (y0 + g.modules * g.module);
    if (g.right < 0 || g.bottom < 0)
        return std::nullopt;
    g.sharp = true;
    for (int row = 0; row < g.modules && g.sharp; ++row) {
        for (int column = 0; column < g.modules && g.sharp; ++column) {
            const int top = y0 + row * g.module;
            const int left = x0 + column * g.module;
            const QRgb first = rgb.pixel(left, top);
            g.sharp = first == black || first == white;
            for (int y = top; y < top + g.module && g.sharp; ++y) {
                for (int x = left; x < left + g.module && g.sharp; ++x)
                    g.sharp = rgb.pixel(x, y) == first;
            }
        }
    }
    return g;
}

} // namespace viewtest
