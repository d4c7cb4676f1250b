// The fleet's tables, created and brought up to date by the program. Each
// version is one step of SQL; schema_version holds a row per step applied
// (appended, never changed). Steps run in one transaction under an advisory
// lock, so two programs upgrading one fleet at once apply each step once.
// Any thread (over the caller's connection).
#pragma once

#include "fleet/pg_connection.h"

namespace orvato {

// The newest schema this program knows.
int fleetSchemaKnown();

// The fleet's schema version: 0 for a database without our tables.
Result<int> fleetSchemaVersion(PgConnection &db);

// The fleet brought to version target (fleetSchemaKnown() unless an older one
// is asked for); a fleet newer than this program is refused, never touched.
// The version it is at afterwards.
Result<int> migrateFleet(PgConnection &db, int target = 0);

// The fleet ready for use: at the known version, migrated when it is older
// (which needs the owner's role); refused when newer.
Result<Unit> requireFleetSchema(PgConnection &db);

} // namespace orvato
