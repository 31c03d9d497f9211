#pragma once
// The schema table of the unit whose image is open, for the states that edit or program it.
#include <QString>

class DiscoverKLNs;
class QLoggingCategory;

// Installs the schema table of the settings version stored in the open image; the discovery
// (when there is one) records the version. Version 1 too: the table in force may be that of
// a unit logged in to before. False, logged on `category` with `prefix`, when the
// schema library or the version's table is missing.
bool installStoredVersionSchema(DiscoverKLNs *discover, const QLoggingCategory &category, const QString &prefix);
