#include "fleet/fleet_schema.h"

#include "fleet/fleet_url.h"
#include "utils/program_version.h"

#include <array>

namespace orvato {

namespace {

// Any constant of ours: advisory lock keys are shared by the whole database.
// Taken before the transaction begins, so that the transaction sees the
// catalogue as the previous holder left it.
constexpr const char *kMigrationLock = "SELECT pg_advisory_lock(7265416)";
constexpr const char *kMigrationUnlock = "SELECT pg_advisory_unlock(7265416)";

// Step N brings the fleet from version N-1 to N. Never edit a step that has
// shipped: add one.
constexpr std::array<const char *, 2> kSteps = {
    // 1: sessions with their samples, and the settings files and reports.
    R"sql(
CREATE TABLE sessions (
    session_no bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
    id text PRIMARY KEY,
    serial bigint,
    board_name text,
    start_time timestamptz NOT NULL,
    seconds bigint NOT NULL,
    sample_count bigint NOT NULL,
    addresses integer[] NOT NULL,
    technician text NOT NULL,
    program_version text NOT NULL,
    pushed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX sessions_by_board ON sessions (serial, start_time DESC);
CREATE TABLE samples (
    session_no bigint NOT NULL,
    serial bigint,
    address integer NOT NULL,
    time timestamptz NOT NULL,
    value double precision NOT NULL
) PARTITION BY RANGE (time);
CREATE INDEX samples_by_board ON samples (serial, time);
CREATE TABLE documents (
    id text PRIMARY KEY,
    kind text NOT NULL CHECK (kind IN ('settingsFile', 'report')),
    serial bigint,
    board_type text NOT NULL,
    technician text NOT NULL,
    program_version text NOT NULL,
    time timestamptz NOT NULL,
    file_name text NOT NULL,
    content bytea NOT NULL,
    facts jsonb NOT NULL,
    dump text NOT NULL,
    pushed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX documents_by_board ON documents (serial, time DESC);
)sql",
    // 2: a month's partition of samples made on demand by any technician's
    // role, which may insert but create nothing itself; two pushes asking for
    // one month at once make it once.
    R"sql(
CREATE FUNCTION fleet_samples_month(month date) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $f$
DECLARE
    first date := date_trunc('month', month)::date;
    name text := format('samples_%s', to_char(first, 'YYYYMM'));
BEGIN
    IF to_regclass(format('public.%I', name)) IS NOT NULL THEN RETURN; END IF;
    -- One maker at a time; the one that comes second finds the table made
    -- (its lookup above may still have missed it: the catalogue it read was
    -- taken before the lock).
    PERFORM pg_advisory_xact_lock(7265417);
    BEGIN
        EXECUTE format('CREATE TABLE public.%I PARTITION OF public.samples FOR VALUES FROM (%L) TO (%L)',
                       name, first, (first + interval '1 month')::date);
    EXCEPTION WHEN duplicate_table OR unique_violation THEN
        NULL;
    END;
END
$f$;
CREATE INDEX documents_visits ON documents (serial, time DESC) WHERE dump <> '';
)sql",
};

Result<int> readVersion(PgConnection &db) {
    auto exists = db.exec("SELECT to_regclass('public.schema_version') IS NOT NULL");
    if (exists.is_err()) return Result<int>::err(exists.error());
    if (exists.value().text(0, 0) != QLatin1String("t")) return Result<int>::ok(0);
    auto version = db.exec("SELECT coalesce(max(version), 0) FROM schema_version");
    if (version.is_err()) return Result<int>::err(version.error());
    return Result<int>::ok(int(version.value().number(0, 0)));
}

Result<Unit> refuseNewer(int version) {
    if (version <= fleetSchemaKnown()) return Result<Unit>::ok(Unit{});
    return Result<Unit>::err(QStringLiteral("The fleet's schema is version %1; this program knows up to %2: update Orvato.")
                                 .arg(version)
                                 .arg(fleetSchemaKnown()));
}

} // namespace

int fleetSchemaKnown() { return int(kSteps.size()); }

Result<int> fleetSchemaVersion(PgConnection &db) { return readVersion(db); }

Result<int> migrateFleet(PgConnection &db, int target) {
    if (target <= 0 || target > fleetSchemaKnown()) target = fleetSchemaKnown();
    int reached = 0;
    if (auto locked = db.exec(kMigrationLock); locked.is_err()) return Result<int>::err(locked.error());
    auto done = db.transaction([&]() -> Result<Unit> {
        // Read under the lock: another program may have just upgraded it.
        auto version = readVersion(db);
        if (version.is_err()) return Result<Unit>::err(version.error());
        if (auto newer = refuseNewer(version.value()); newer.is_err()) return newer;
        if (version.value() == 0) {
            auto made = db.exec("CREATE TABLE schema_version (version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now(), "
                                "program_version text NOT NULL)");
            if (made.is_err()) return Result<Unit>::err(made.error());
        }
        reached = version.value();
        for (int step = version.value() + 1; step <= target; ++step) {
            if (auto applied = db.script(kSteps[size_t(step - 1)]); applied.is_err())
                return Result<Unit>::err(QStringLiteral("the fleet's schema could not be brought to version %1: %2").arg(step).arg(applied.error()));
            auto noted = db.exec("INSERT INTO schema_version (version, program_version) VALUES ($1, $2)",
                                 {PgParam::number(step), PgParam::text(programVersion())});
            if (noted.is_err()) return Result<Unit>::err(noted.error());
            reached = step;
        }
        return Result<Unit>::ok(Unit{});
    });
    // A broken link has released the lock with the session.
    if (db.isAlive()) (void)db.exec(kMigrationUnlock);
    if (done.is_err()) {
        // A technician's role may not create tables: say who can.
        if (done.error().contains(QLatin1String("permission denied")))
            return Result<int>::err(QStringLiteral("the fleet's tables can be made or upgraded only by their owner's role (orvato-cli fleet init): ") + done.error());
        return Result<int>::err(done.error());
    }
    return Result<int>::ok(reached);
}

Result<Unit> requireFleetSchema(PgConnection &db) {
    auto version = readVersion(db);
    if (version.is_err()) return Result<Unit>::err(version.error());
    if (auto newer = refuseNewer(version.value()); newer.is_err()) return newer;
    if (version.value() == fleetSchemaKnown()) return Result<Unit>::ok(Unit{});
    auto migrated = migrateFleet(db);
    if (migrated.is_err()) return Result<Unit>::err(migrated.error());
    return Result<Unit>::ok(Unit{});
}

} // namespace orvato
