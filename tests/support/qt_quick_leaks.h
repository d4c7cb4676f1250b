// Pictures and textures that Qt Quick's process-wide pixmap cache still holds
// at exit with the software renderer: allocated and owned inside Qt. Included
// once by the entry point of each test program that shows QML.
#pragma once

extern "C" const char *__lsan_default_suppressions() {
    return "leak:QImageData::create\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QPixmap::fromImage\n"
           "leak:libQt6Quick.so\n";
}
