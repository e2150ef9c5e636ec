#pragma once
// Reading QR codes back from rendered pixels with an independent decoder (zbar).

#include <QImage>

#include <zbar.h>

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

} // namespace viewtest
