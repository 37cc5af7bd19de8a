#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace report {

// The whole content of a regular file of at most maxSize bytes. Folders, devices, pipes
// and sockets are refused without waiting: opening a pipe blocks until someone writes,
// and a device such as /dev/zero never ends. On failure returns nothing and sets error
// to why, without the file name.
std::optional<QByteArray> readRegularFile(const QString &fileName, qint64 maxSize, QString *error);

} // namespace report
