#pragma once
#include <QStringList>

namespace verodan::dbtool {

// verodan-db tools import|export ...: tool data files in and out of a workspace's
// libraries. args are the arguments after "tools". Returns the exit code: 0 done,
// 1 failed or refused rows (nothing written), 2 a command line not understood.
int toolsCommand(const QStringList &args);

extern const char toolsUsage[];

} // namespace verodan::dbtool
