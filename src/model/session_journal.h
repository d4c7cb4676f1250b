// The journal a recording keeps beside its session file, one line each:
//   "s START NAME"                the first line while the session file is not yet
//                                 written: the start in ms and the board name as a
//                                 JSON text (null without one), percent-encoded so
//                                 it holds no space or line break
//   "ADDRESS INDEX VALUE TIME"    a sample and its position in its list
//   "d SECONDS"                   the duration
//   "l INDEX TEST"                a load-step test and its position in the
//                                 session's list of them, TEST as loadStepJson
//                                 writes it (readers before it skip the line)
// Every line ends with a line break. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include "model/session.h"

namespace orvato {

QByteArray journalStartLine(qint64 timeMillis, const std::optional<QString> &boardName);
QByteArray journalSampleLine(int address, qsizetype index, const Sample &sample);
QByteArray journalDurationLine(qint64 durationSecs);
QByteArray journalLoadStepLine(qsizetype index, const SessionLoadStep &step);
// The journal that stands for the whole session: its start line, every sample,
// every load-step test, its duration.
QByteArray journalOf(const Session &session);

// The journal's samples and load-step tests the session lacks, appended, and its
// last duration. A sample or test line whose position the list already holds
// is skipped, as is one whose test does not read, and any line
// that is not a sample or a duration (the start line among them); reading
// stops at a last line without its line break.
void foldJournal(Session &session, QByteArrayView journal);
// The session a journal holds on its own: its start line, then what foldJournal
// takes from the rest. nullopt when the first line is no start line.
std::optional<Session> sessionFromJournal(QByteArrayView journal);

} // namespace orvato
