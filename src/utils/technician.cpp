/*
 * Looks the technician's name up afresh on each call, environment before settings file; saving
 * touches only the file.
 */
#include "utils/technician.h"

#include <QSettings>

namespace orvato {

namespace {

const QString kKey = QStringLiteral("technician/name");
// Where earlier versions remembered the last report's author.
const QString kReportKey = QStringLiteral("report/technician");

QSettings settingsFile() { return QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")); }

} // namespace

// A variable holding only blanks counts as unset.
bool technicianFromEnvironment() { return !qEnvironmentVariable("ORVATO_TECHNICIAN").trimmed().isEmpty(); }

QString technicianName() {
    if (technicianFromEnvironment()) return qEnvironmentVariable("ORVATO_TECHNICIAN").trimmed();
    const QSettings file = settingsFile();
    // The older key answers only while kKey is absent, so a name saved as empty stays empty.
    return file.value(kKey, file.value(kReportKey)).toString().trimmed();
}

void saveTechnicianName(const QString &name) {
    QSettings file = settingsFile();
    file.setValue(kKey, name.trimmed());
    file.remove(kReportKey);
}

} // namespace orvato
