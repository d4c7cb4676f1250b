// The technician's name, written once: every item the program keeps (a
// session, a settings file, a report) is stamped with it, and the report
// dialog starts with it. ORVATO_TECHNICIAN names the technician when set (a
// shared workstation's login names its user); else the program's settings file
// does, where the window's field and the last report left it. Any thread.
#pragma once

#include <QString>

namespace orvato {

QString technicianName();
// True while ORVATO_TECHNICIAN is set: a name saved then is kept for later, but not used.
bool technicianFromEnvironment();
// Into the program's settings file, trimmed; empty forgets the name.
void saveTechnicianName(const QString &name);

} // namespace orvato
