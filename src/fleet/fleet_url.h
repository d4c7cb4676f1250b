// Where the fleet archive is: FLEET_URL (Environment::fleetUrl) checked before anything connects.
// Passwords never travel in it (files and process lists would hold them):
// libpq finds them itself in ~/.pgpass, PGPASSFILE, PGPASSWORD or a client
// certificate. Stateless; any thread.
#pragma once

#include <QString>

#include "functional_programming_utils/result.h"

namespace orvato {

// url as libpq will be handed it, or why it is refused: not a libpq URI or
// key=value string, or one that carries a password (user:pass@, password=,
// sslpassword=). The text of the error never repeats the url.
Result<QString> checkFleetUrl(const QString &url);

} // namespace orvato
