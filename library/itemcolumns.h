#pragma once
#include <QString>

// The columns of an item row that tie it to its operation and to its library row.
namespace ItemColumns {
inline const QString Counter = QStringLiteral("S_COUNTER");  // the row's key
inline const QString Owner = QStringLiteral("S_ID");         // its operation
inline const QString Number = QStringLiteral("S_NUMBER");    // its place in the operation's list
inline const QString Link = QStringLiteral("T_LINK");        // the library row it was taken from
inline const QString UseLink = QStringLiteral("T_USE_LINK"); // whether it follows that row
} // namespace ItemColumns
