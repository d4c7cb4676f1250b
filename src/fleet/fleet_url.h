// Where the fleet archive is: FLEET_URL checked before anything connects.
// Passwords never travel in it (files and process lists would hold them):
// libpq finds them itself in ~/.pgpass, PGPASSFILE, PGPASSWORD or a client
// certificate. Stateless; any thread.
#pragma once

#include <QString>

#include "functional_programming_utils/result.h"

namespace orvato {

inline const QString kFleetUrlKey = QStringLiteral("FLEET_URL");

// FLEET_URL of the environment when it is set (even empty: that switches a
// ".env" fleet off), else the ".env" value; empty: no fleet.
QString resolveFleetUrl(const QString &dotEnvValue);

// url as libpq will be handed it, or why it is refused: not a libpq URI or
// key=value string, or one that carries a password (user:pass@, password=,
// sslpassword=). The text of the error never repeats the url.
Result<QString> checkFleetUrl(const QString &url);

// The technician named on everything pushed: ORVATO_TECHNICIAN, else "".
QString fleetTechnician();

// The program's version, as pushed with every item.
QString fleetProgramVersion();

} // namespace orvato
