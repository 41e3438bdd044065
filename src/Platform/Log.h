#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The one logging call: the system log, and a time-stamped line appended to the log file.
namespace Log {

void info(const QString& message);
// The log file: "Tavrin.log" ("Tavrin-Test.log" in the test build) in the state folder; empty
// once writeNoFile() was called.
QString url();
// From now on messages go to the system log alone. The simulated desktop is nobody's session:
// its runs must not leave a log among the user's files.
void writeNoFile();
// The log file in `folder`; outside the test build a log of the former name is taken over.
QString locate(const QString& folder, bool testBuild);
// Makes `path` the log's own, once, before anything is written there: anything at it that is no
// regular file of the user's own with this one name (a link, a named pipe, a folder, a device, a
// file of another user, a hard link) is set aside beside it with a line on standard error, and
// the log starts afresh. False when that could not be done: the log then goes to the system log
// alone.
bool claim(const QString& path);
// Waits until every line logged so far is in the file.
void flush();

// Where the file's size limit lies: a file larger than this is started afresh.
inline constexpr qint64 sizeLimit = 256000;

// Appends one line to `path`, starting the file afresh when it has passed the size limit, or when
// something that is no regular file of the user's own has come to stand there, which is set aside
// as `claim` sets it aside. Where the line cannot be written (a folder that cannot be written, a
// full disk, something there that cannot be moved), standard error says so once for the whole
// stretch of failures, and once for a full disk however many short lines still fit now and then,
// and the first line written after them comes after one telling how many are missing.
void append(const QString& path, const QByteArray& line);
// The line for a message at a time: ISO 8601 in UTC, a blank, the message as one line, a line
// feed.
QByteArray line(const QDateTime& time, const QString& message);
// The message as one line: each line break, with the blanks around it, becomes " ⏎ ", so that
// a library's error of several lines stays one entry of the log and cannot pass for others.
QString oneLine(const QString& message);

} // namespace Log

namespace Variant {
// The test build: its bundle identifier ends in ".test".
bool isTest();
} // namespace Variant
