/*
 * Lets libpq itself parse the fleet's URL, without connecting, and refuses one that does not parse
 * or that carries a password.
 */
#include "fleet/fleet_url.h"

#include <libpq-fe.h>

#include <QtGlobal>

namespace orvato {

Result<QString> checkFleetUrl(const QString &url) {
    const QByteArray text = url.toUtf8();
    char *why = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.constData(), &why);
    // libpq's own message may quote the text, which could hold a password.
    if (why) PQfreemem(why);
    if (!options) return Result<QString>::err(QStringLiteral("FLEET_URL is not a PostgreSQL connection URI (postgresql://user@host:port/database?sslmode=verify-full)"));
    bool hasPassword = false;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const QByteArray keyword(o->keyword);
        if ((keyword == "password" || keyword == "sslpassword") && o->val && *o->val) hasPassword = true;
    }
    PQconninfoFree(options);
    if (hasPassword)
        return Result<QString>::err(QStringLiteral("FLEET_URL holds a password, which would end up in files and process lists: "
                                                   "take it out and give it through ~/.pgpass, PGPASSFILE or PGPASSWORD"));
    return Result<QString>::ok(url);
}

} // namespace orvato
