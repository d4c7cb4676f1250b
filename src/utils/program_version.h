// The program's version, as project() in the top CMakeLists.txt gives it, for
// --version and for what the program stamps on the items it keeps. Any thread.
#pragma once

#include <QString>

namespace orvato {

QString programVersion();

} // namespace orvato
