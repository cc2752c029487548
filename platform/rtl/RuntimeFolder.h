#pragma once
// The private folder where the programs keep their run-time files (conversation sockets, the database engine's
// lock and temporary files): $XDG_RUNTIME_DIR/qorvex when that folder is ours, else /tmp/qorvex-<uid>.
#include <QByteArray>
#include <QString>

// The folder's path (not created).
QByteArray RuntimeBaseFolder();
// Creates the folder with mode 0700, or checks an existing one: a real folder of this user, narrowed to 0700 if
// it was wider. An empty string when it is private; otherwise why it is not.
QString MakePrivateFolder(const QByteArray &Path);
