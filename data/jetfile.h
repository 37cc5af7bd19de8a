#pragma once
#include <QString>

// Database files of the old installations are Jet (Access) files under the same
// names; they need converting before the program can open them.
//
// True when fileName starts with the signature of a Jet 3/4 or ACE database.
bool isJetDatabaseFile(const QString &fileName);

// What the program says when it finds such a file where it expects one of its own.
QString jetDatabaseMessage(const QString &fileName);
