/*
 * A self-removing temporary folder for tests. Names are resolved relative to it. write() creates
 * parent folders and reports any failure as a non-fatal gtest failure. make_context points a
 * Brazilian-format Context at it.
 */
#include "temp_folder.h"

#include "local_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TempFolder::TempFolder()
{
    dir_.setAutoRemove(true);
}

QString TempFolder::path(const QString& relative) const
{
    // path("a/b.txt") gives "<dir>/a/b.txt". An empty name gives "<dir>/".
    return dir_.path() + u'/' + relative;
}

QByteArray TempFolder::read(const QString& relative) const
{
    QFile f(path(relative));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void TempFolder::write(const QString& relative, const QByteArray& bytes) const
{
    const QString p = path(relative);
    // Creates the parent folders, so nested names like "x/y/z.txt" work.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A fixture that was not written would make the test check something else: it fails here.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        ADD_FAILURE() << "cannot write the fixture " << p.toStdString() << ": "
                      << f.errorString().toStdString();
}

bool TempFolder::exists(const QString& relative) const
{
    return QFileInfo::exists(path(relative));
}

void TempFolder::write_config(const QString& empresa, const QString& ip, const QString& id,
                              const QString& chave) const
{
    // Arguments are reordered to match write_config_ini. path() ends in '/', which the function
    // needs because it appends "config.ini" directly.
    if (!write_config_ini(path(), ip, empresa, id, chave)) ADD_FAILURE() << "cannot write config.ini";
}

Context make_context(const TempFolder& folder, Messages* messages)
{
    Context c;
    c.data_folder = folder.path();
    c.regional = Regional::brazil();
    c.messages = messages;
    return c;
}
