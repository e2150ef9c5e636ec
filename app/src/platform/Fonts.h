#pragma once
// The process's font configuration, set before the application draws any text.
//
// Some packages install a face twice: as a TrueType or OpenType file and again as a web-font copy
// (WOFF or WOFF2), as the Material Icons package does with the window's symbol font. Qt draws a
// face from whichever of its files fontconfig lists last, and for that font it is the WOFF2 copy,
// which FreeType unpacks again on every start. `skipWebFontCopies` loads the process's fontconfig
// configuration without the web-font copies of faces that are also installed as plain files; a face
// installed only as a web font stays. It leaves the configuration as fontconfig loads it when it
// finds no such copy, or when fontconfig cannot load it.

namespace orvanta::fonts {

void skipWebFontCopies();

} // namespace orvanta::fonts
