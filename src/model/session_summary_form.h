// What the archive lists of a file in the store's own form, read from the
// file's first and last bytes alone, so the time does not grow with the
// samples. Pure; any thread.
#pragma once

#include <QByteArray>

#include <optional>

#include "model/session.h"

namespace orvato {

// The store's own form: {"time":T,"samples":{...},"boardName":N,"durationSecs":D}.
// head holds the file's first bytes, tail its last; nullopt for anything else.
// The summary's path is left empty.
std::optional<SessionSummary> summaryOfOwnForm(const QByteArray &head, const QByteArray &tail);

} // namespace orvato
